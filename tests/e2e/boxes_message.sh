# The message window and the plain wait: Escape, no to the exit question, and a key that is
# already waiting is read by the same wait; with nothing waiting the wait ends as Escape.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_stages
run() { run_stage message; }

# "This is a test message.\n\tPress any key or click." at row 3, column 5: 4 rows by 35.
cat >"$WORK/script" <<'SCRIPT'
expect-at 3 5 ╔═══
expect-at 4 7 This is a test message.
expect-at 5 15 Press any key or click.
expect-at 6 39 ╝
expect-attr 7 6 07
expect-attr 4 40 07
key Esc
expect want to exit ?
key n
now key x
SCRIPT
run
status=$?
[ "$status" = 0 ] || fail "exit status $status"
grep -q "Wait ended with code 120" "$WORK/out" || fail "the waiting key was not read"

cat >"$WORK/script" <<'SCRIPT'
key Esc
key N
SCRIPT
run
status=$?
[ "$status" = 0 ] || fail "exit status $status"
grep -q "Wait ended with code 3" "$WORK/out" || fail "Escape then no did not end the wait"

cat >"$WORK/script" <<'SCRIPT'
move 10 10

click 1 12
SCRIPT
run
grep -q "Wait ended with code -12" "$WORK/out" || fail "a press on row 1 is minus its column"
echo "ok"
