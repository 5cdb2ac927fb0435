# The warning window: its title and text, any key dismisses it, and Escape with a no to the
# exit question dismisses it too.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_stages
run() { run_stage warning; }

cat >"$WORK/script" <<'SCRIPT'
expect-at 20 20 [Warning - Press any key to continue]
expect-at 21 3 Test warning number 1
expect-attr 21 3 4F
key x
SCRIPT
run
status=$?
[ "$status" = 0 ] || fail "exit status $status"
grep -q "Warning dismissed" "$WORK/out" || fail "not dismissed by a key"

cat >"$WORK/script" <<'SCRIPT'
key Esc
expect want to exit ?
key n
SCRIPT
run
status=$?
[ "$status" = 0 ] || fail "exit status $status"
grep -q "Warning dismissed" "$WORK/out" || fail "not dismissed by Escape and no"
echo "ok"
