# The terminal is given back exactly as found on every way out: the normal end (the final
# text stays on the normal screen), SIGTERM, SIGHUP and a crash; Ctrl-C never ends the run.
. "$(dirname "$0")/tmux_helpers.bash"

same_stty() {
    cmp -s "$WORK/before" "$WORK/after" ||
        fail "$1: stty -g before $(cat "$WORK/before") after $(cat "$WORK/after")"
}

restart() {
    start 80 25 TERM=$TERM256
    wait_for "VLMSETUP key test"
}

# Normal end: status 0, the final text on the normal screen, the shell's line settings back.
restart
T send-keys -t main C-c
expect_last "break"
T send-keys -t main q
[ "$(wait_exit)" = 0 ] || fail "normal end: exit status $(cat "$WORK/status")"
same_stty "normal end"
wait_for "AFTER-EXIT"
# The program's final console text stays above the shell's next output.
[ -n "$(pane | sed '/AFTER-EXIT/,$d' | tr -d ' \n')" ] || fail "the final text is not on the normal screen"
pane | grep -qF "VLMSETUP key test" && fail "the alternate screen was not left"

# Stopped from outside (SIGTSTP) under a shell with job control: the shell gets its
# terminal settings and screen back; `fg` continues the program, which takes the terminal
# again and redraws the page.
stop_server || exit 1
rm -f "$WORK/before" "$WORK/after" "$WORK/status" "$WORK/pid"
cat >"$WORK/stop.sh" <<SCRIPT
set -m
stty -g >"$WORK/before"
sh -c 'echo \$\$ >"$WORK/pid"; exec env TERM=$TERM256 VLMSETUP_TEST_STAGE=keys "$VLMSETUP_STAGES_BIN"'
echo \$? >"$WORK/status"
stty -g >"$WORK/after"
echo STOPPED
sleep 1
fg >/dev/null
echo \$? >"$WORK/fg-status"
stty -g >"$WORK/after-fg"
sleep 600
SCRIPT
T new-session -d -s main -x 80 -y 25 bash "$WORK/stop.sh"
wait_for "VLMSETUP key test"
kill -s TSTP "$(program_pid)"
[ "$(wait_exit)" = 148 ] || fail "stop: status $(cat "$WORK/status")"
same_stty "stopped"
wait_for "STOPPED"
pane | grep -qF "VLMSETUP key test" && fail "stopped: the alternate screen was not left"
wait_for "VLMSETUP key test"
T send-keys -t main Up
expect_last "key 4800"
T send-keys -t main q
i=0
while [ ! -s "$WORK/after-fg" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
[ "$(cat "$WORK/fg-status" 2>/dev/null)" = 0 ] || fail "after fg: status $(cat "$WORK/fg-status")"
cmp -s "$WORK/before" "$WORK/after-fg" || fail "after fg: terminal settings differ"

# SIGTERM and SIGHUP end the run with status 1 (no terminate handler is set).
for sig in TERM HUP; do
    restart
    kill -s "$sig" "$(program_pid)"
    [ "$(wait_exit)" = 1 ] || fail "SIG$sig: exit status $(cat "$WORK/status")"
    same_stty "SIG$sig"
    wait_for "AFTER-EXIT"
    pane | grep -qF "VLMSETUP key test" && fail "SIG$sig: the alternate screen was not left"
done

# A crash (abort) gives the terminal back and still dies of its signal.
restart
T send-keys -t main '!'
status=$(wait_exit)
[ "$status" -gt 128 ] || fail "crash: exit status $status"
same_stty "crash"

# A fault of the processor (a write to address 8): the terminal is back, the process dies
# of the fault (or of the sanitizer's report of it).
restart
T send-keys -t main '*'
status=$(wait_exit)
[ "$status" != 0 ] || fail "fault: exit status 0"
same_stty "fault"

echo "restore: terminal settings identical after normal end, SIGTERM, SIGHUP, an abort, a fault and a stop"
