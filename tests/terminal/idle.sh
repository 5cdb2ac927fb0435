# Waiting costs nothing: while the program waits for a key it uses well under 1% of a
# core, and the non-blocking key look of busy stretches makes no system call while no
# input byte has arrived.
. "$(dirname "$0")/tmux_helpers.bash"

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

start 80 25 TERM=$TERM256
wait_for "VLMSETUP key test"
pid=$(program_pid)
sleep 0.5
t0=$(ticks "$pid")
sleep 3
t1=$(ticks "$pid")
hz=$(getconf CLK_TCK)
used=$((t1 - t0))
# Percent of one core, in hundredths.
centi=$((used * 10000 / (3 * hz)))
echo "idle: $used clock ticks in 3 s ($((centi / 100)).$(printf '%02d' $((centi % 100)))% of a core)"
[ "$centi" -lt 100 ] || fail "the program used $used ticks of CPU while waiting for a key"
T send-keys -t main q
wait_exit >/dev/null

# A look that finds no input: one flag test, no read.
STAGE=peek start 80 25 TERM=$TERM256
wait_for "peek ns=" 60
figure=$(pane | sed -n 's/.*peek ns=\([0-9.]*\).*/\1/p')
echo "idle: a non-blocking key look costs $figure ns"
# One read(2) per look measured about 1.2 us here (sanitizer build), the flag test about 0.1 us.
awk -v ns="$figure" 'BEGIN { exit !(ns < 400) }' || fail "a key look costs $figure ns"
T send-keys -t main q
wait_exit >/dev/null
