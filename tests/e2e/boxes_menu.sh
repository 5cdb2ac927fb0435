# The menu on the real binary: dim title lines, the 0x7C bar, wrapping, key letters in
# either case, a drag with the left button held, and a click outside cancelling.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_stages
run() { run_stage menu; }
expect_chosen() {
    run
    status=$?
    [ "$status" = 0 ] || fail "$1: exit status $status"
    grep -q "Menu chose $2" "$WORK/out" || fail "$1: not \"$2\""
}

# Six items at row 4, column 10 (8 rows by 19 columns): a title, a separator, then Red,
# Green, Blue and Grey on rows 7 to 10; the bar runs from column 11 to 27.
cat >"$WORK/script" <<'SCRIPT'
expect-at 5 12 Choose a colour
expect-attr 5 12 17
expect-attr 6 12 17
expect-at 7 12 Red
expect-attr 7 11 7C
expect-attr 7 12 70
expect-attr 7 27 7C
expect-attr 8 13 1F
expect-attr 8 12 70
expect-attr 12 11 07
expect-attr 5 29 07
key Up
expect-attr 10 13 7C
expect-attr 7 13 1F
key Down
expect-attr 7 13 7C
key g
SCRIPT
expect_chosen "key letter" Green

cat >"$WORK/script" <<'SCRIPT'
key y
SCRIPT
expect_chosen "lower-case key letter" Grey

cat >"$WORK/script" <<'SCRIPT'
key Down
key Down
key Enter
SCRIPT
expect_chosen "Enter" Blue

cat >"$WORK/script" <<'SCRIPT'
# a press on the dim separator is ignored; dragging on moves the bar; the release chooses
# nothing
press 6 15
move 9 15
expect-attr 9 13 7C
release 9 15
expect-attr 9 13 7C
key Enter
SCRIPT
expect_chosen "drag" Blue

cat >"$WORK/script" <<'SCRIPT'
click 8 20
SCRIPT
expect_chosen "click" Green

cat >"$WORK/script" <<'SCRIPT'
click 20 60
SCRIPT
expect_chosen "click outside" "nothing (cancelled)"

cat >"$WORK/script" <<'SCRIPT'
key Esc
SCRIPT
expect_chosen "Escape" "nothing (cancelled)"
echo "ok"
