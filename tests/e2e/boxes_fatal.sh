# The fatal-error window waits for Escape only, then ends the run with status 1 after the
# screen restore, without the abort texts; the error's texts are written again after the
# restore, so that the reason outlasts the window.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_stages

cat >"$WORK/script" <<'SCRIPT'
expect-at 20 2 ┌
expect-at 20 16 [Fatal Error - Press Escape to Exit to System]
expect-attr 20 16 4F
expect-at 21 3 Test fatal error - detail
expect-at 22 76 ┘
key a
key Enter
key y
click 21 10
click 5 5 right
expect-at 21 3 Test fatal error - detail
key Esc
SCRIPT
run_stage fatal
status=$?
[ "$status" = 1 ] || fail "exit status $status"
grep -q "Thank you for supporting our products." "$WORK/out" || fail "no restore text"
grep -q "aborted" "$WORK/out" && fail "abort text on the fatal path"
grep -q "complete" "$WORK/out" && fail "completion text on the fatal path"
sed -n '/Thank you for supporting our products./,$p' "$WORK/out" | tr '\n' '|' |
    grep -qF "|FATAL ERROR :||Test fatal error - detail|" ||
    fail "the error's texts are not written after the restore: $(cat "$WORK/out")"

# Without an Escape the run never ends by itself: the script runs out (status 2).
cat >"$WORK/script" <<'SCRIPT'
key a
key q
SCRIPT
VLMSETUP_TEST_STAGE=fatal VLMSETUP_SCRIPT="$WORK/script" "$stages" >"$WORK/out" 2>"$WORK/err"
status=$?
[ "$status" = 2 ] || fail "other keys ended the fatal error: exit status $status"
echo "ok"
