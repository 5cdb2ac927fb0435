# A program started in a session of its own (setsid) has no controlling terminal, but its
# standard input and output are the pane's terminal: it runs there, keys and Ctrl-C arrive,
# the growth of a terminal that was too small is seen (no SIGWINCH comes without a
# controlling terminal), and the terminal is given back as found.
. "$(dirname "$0")/tmux_helpers.bash"
command -v setsid >/dev/null || { echo "skipped: setsid is not installed"; exit 77; }

LAUNCH=setsid start 70 20 TERM=$TERM256
wait_for "Please enlarge the terminal to at least 80 x 25"
pid=$(program_pid)
# Field 7 of the process's stat is its controlling terminal: none.
[ "$(sed 's/.*) //' "/proc/$pid/stat" | cut -d' ' -f5)" = 0 ] ||
    fail "the program has a controlling terminal"
T resize-window -t main -x 80 -y 25
wait_for "VLMSETUP key test"
T send-keys -t main Up
expect_last "key 4800"
T send-keys -t main C-c
expect_last "break"
T send-keys -t main q
[ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$WORK/status")"
cmp -s "$WORK/before" "$WORK/after" ||
    fail "stty -g before $(cat "$WORK/before") after $(cat "$WORK/after")"
wait_for "AFTER-EXIT"
pane | grep -qF "VLMSETUP key test" && fail "the alternate screen was not left"
echo "own_session: run in the terminal of its standard input and output without a controlling terminal"
