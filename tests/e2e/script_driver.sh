# The script driver runs the real program (with the test stages): key, type, mouse and break lines reach the
# program, expectations pass, the final console text goes to standard output.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_stages

cat >"$WORK/script" <<'SCRIPT'
# the known screen of the key test stage
expect VLMSETUP key test
expect-at 0 2 VLMSETUP key test
expect-attr 0 0 1F
expect-at 2 2 ╔═══
expect-at 11 0 ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ ⌂░▒▓█√■─│┌
expect-at 24 70 mode 3
expect-attr 24 0 70

key Enter
expect-at 13 6 key 1C0D
key C-Left
expect-at 13 6 key 7300
key F10
expect-at 13 6 key 4400
key é
expect-at 13 6 key 0082
key  
expect-at 13 6 key 3920
type xyz
expect-at 20 0 key 2D78
expect-at 21 0 key 1579
expect-at 22 0 key 2C7A
key Break
expect-at 13 6 break
click 3 10
expect-at 21 0 mouse b=1 x=80 y=24
expect-at 22 0 mouse b=0 x=80 y=24
expect handler x=80 y=24
press 5 20 right
expect-at 13 6 mouse b=2 x=160 y=40
move 6 21
expect-at 13 6 mouse b=2 x=168 y=48
release 6 21 right
expect-at 13 6 mouse b=0 x=168 y=48
# F12 is the disk-change key (here, where no disk is asked for, it only beeps) and is not passed on
key F12
key Esc
expect-at 13 6 key 011B
key q
SCRIPT

VLMSETUP_TEST_STAGE=keys VLMSETUP_SCRIPT="$WORK/script" "$stages" >"$WORK/out" 2>"$WORK/err"
status=$?
[ "$status" = 0 ] || fail "exit status $status"
grep -q "8600" "$WORK/out" && fail "F12 reached the program"
[ -s "$WORK/out" ] || fail "no final console text on standard output"
grep -q 'line' "$WORK/err" && fail "unexpected messages"

# NO_COLOR makes the video mode 7.
printf 'expect-at 24 70 mode 7\nkey q\n' >"$WORK/mono"
NO_COLOR=1 VLMSETUP_TEST_STAGE=keys VLMSETUP_SCRIPT="$WORK/mono" "$stages" >/dev/null 2>"$WORK/err" ||
    fail "NO_COLOR: not mode 7"

# Expectations after the program's last wait are checked against the final screen.
printf 'key q\nexpect Nothing like this\n' >"$WORK/late"
VLMSETUP_TEST_STAGE=keys VLMSETUP_SCRIPT="$WORK/late" "$stages" >/dev/null 2>"$WORK/err"
[ $? = 2 ] || fail "a late expectation that fails does not end with status 2"
echo "script_driver: input reached the program, expectations passed"
