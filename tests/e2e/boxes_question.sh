# The question box on the real binary: arrows, the exit question and its Escape, a click
# on a button, and a yes to the exit question ending the run with the abort texts.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_stages
run() { run_stage question; }

# The box at row 5, column 20: YES on row 9 from column 30, NO from column 40.
cat >"$WORK/script" <<'SCRIPT'
expect-at 6 24 Do you want to run
expect-at 9 30 YES
expect-attr 9 30 7B
expect-attr 9 40 43
# the shadow below the box and right of it
expect-attr 12 21 07
expect-attr 6 54 07
key Right
expect-attr 9 30 43
expect-attr 9 40 7B
key Esc
expect-at 16 22 Are you sure you
expect-at 17 23 want to exit ?
# Escape inside the exit question changes nothing
key Esc
expect-at 16 22 Are you sure you
key n
expect-attr 9 40 7B
expect-attr 22 20 07
click 9 31
SCRIPT
run
status=$?
[ "$status" = 0 ] || fail "click on YES: exit status $status"
grep -q "VLMSETUP complete." "$WORK/out" || fail "no completion text"
grep -q "Question answered Yes" "$WORK/out" || fail "the click on YES was not a yes"

cat >"$WORK/script" <<'SCRIPT'
key Right
key Enter
SCRIPT
run
status=$?
[ "$status" = 0 ] || fail "Enter on NO: exit status $status"
grep -q "Question answered No" "$WORK/out" || fail "Enter after Right was not a no"

cat >"$WORK/script" <<'SCRIPT'
key Esc
expect want to exit ?
key y
SCRIPT
run
status=$?
[ "$status" = 1 ] || fail "yes to the exit question: exit status $status"
grep -q "NB VLMSETUP may have created some unwanted subdirectories and.or files" "$WORK/out" ||
    fail "first abort text missing"
grep -q "Installation aborted at user request" "$WORK/out" || fail "last abort text missing"
grep -q "VLMSETUP complete" "$WORK/out" && fail "completion text after an abort"
grep -q "Question answered" "$WORK/out" && fail "the stage went on after the abort"
echo "ok"
