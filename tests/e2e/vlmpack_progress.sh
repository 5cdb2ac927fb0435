#!/usr/bin/env bash
# The progress display of build, test and extract: on a terminal (a pseudo-terminal made by
# script(1)), one line on standard error rewritten in place with what is being worked on,
# the bytes done of all there is and the rate, and taken away at the end; nothing of it when
# standard error is not a terminal or with --quiet.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmpack
command -v script >/dev/null || { echo "script (util-linux) not installed"; exit 77; }
cd "$WORK" || exit 1
mkdir src
seq 1 600000 >src/big.txt
printf 'source src\ndisk 1\narchive BIG.VLM number 1 mask 0x4\n  member big.txt BIG.TXT\n' >m.manifest

# on_terminal NAME COMMAND: COMMAND with standard output and error on a terminal, all it
# wrote in NAME.tty.
on_terminal() {
    local name=$1
    shift
    script -qec "$*" /dev/null </dev/null >"$name.tty" 2>&1
}
# The progress lines of a capture: what stands between carriage returns.
lines() { tr '\r' '\n' <"$1" | grep -a '^vlmpack: '"$2"; }
pattern='  [0-9.]+ (bytes|KB|MB) of [0-9.]+ (KB|MB)(  [0-9.]+ (bytes|KB|MB)/s)? *$'

on_terminal build "'$bin' build --allow-incomplete m.manifest out 2>/dev/null; '$bin' build --force --allow-incomplete m.manifest out"
check '[ $(lines build.tty "building out/disk1/BIG.VLM" | grep -Ec "$pattern") -ge 1 ]'
check '[ $(lines build.tty "testing out/disk1/BIG.VLM" | grep -Ec "$pattern") -ge 1 ]'
check 'lines build.tty "" | grep -Eq "/s *$"'
# What the terminal shows at the end (each carriage return going back to the start of the
# line): the normal output on lines of its own, and nothing left of the progress display.
screen() {
    python3 -c '
import sys
for line in open(sys.argv[1], "rb").read().decode("utf-8", "replace").split("\n"):
    cells = []
    col = 0
    for ch in line:
        if ch == "\r":
            col = 0
            continue
        if col < len(cells): cells[col] = ch
        else: cells.append(ch)
        col += 1
    print("".join(cells).rstrip())' "$1"
}
if command -v python3 >/dev/null; then
    screen build.tty >build.screen
    check 'grep -Eqx "out/disk1/BIG.VLM: 1 member, [0-9]+ bytes" build.screen'
    check 'grep -qx "out: 1 disk, 1 archive, no images" build.screen'
    check '! grep -q "building\|testing" build.screen'
fi
on_terminal test "'$bin' test out/disk1/BIG.VLM"
check '[ $(lines test.tty "testing out/disk1/BIG.VLM" | grep -Ec "$pattern") -ge 1 ]'
on_terminal extract "'$bin' extract out/disk1/BIG.VLM x"
check '[ $(lines extract.tty "expanding out/disk1/BIG.VLM" | grep -Ec "$pattern") -ge 1 ]'
check 'cmp -s x/BIG.TXT src/big.txt'
if command -v python3 >/dev/null; then
    screen test.tty >test.screen
    screen extract.tty >extract.screen
    check '! grep -q "testing\|expanding" test.screen extract.screen'
    check 'grep -qx "1 member, all sound" test.screen && grep -qx "x/BIG.TXT" extract.screen'
fi

# Standard error not a terminal, or --quiet: not a byte of it.
on_terminal file "'$bin' test out/disk1/BIG.VLM 2>err.txt; '$bin' build --force --allow-incomplete m.manifest out 2>>err.txt"
check '! grep -aq "$(printf "\r")" err.txt && ! grep -aq "testing\|building" err.txt file.tty'
on_terminal quiet "'$bin' -q test out/disk1/BIG.VLM; '$bin' build -q --force --allow-incomplete m.manifest out 2>/dev/null; '$bin' extract --quiet --force out/disk1/BIG.VLM x"
check '! grep -aq "testing\|building\|expanding" quiet.tty'
[ $failed = 0 ] || { cat -v build.tty | head -20; }
exit $failed
