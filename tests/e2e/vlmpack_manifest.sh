#!/usr/bin/env bash
# MANIFEST.md read as a new user reads it, to make a two-disk product from it alone:
#   - its table of the installer's archive table is the installer's own (every cell, counted
#     from `vlmsetup /?` by the installer's counting rule), and its example holds exactly
#     that many archives of each cell;
#   - the example, as it stands in the document, builds without a word on standard error,
#     passes `vlmpack test`, and the installer with every option chosen asks for disk 2 once
#     and runs to the end, installing every member where it belongs;
#   - a manifest shaped like the document's earlier example (masks 0x6 and 0x1) is refused
#     with every missing archive named and leaves nothing; --allow-incomplete builds it.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmsetup
need_vlmpack
command -v python3 >/dev/null || { echo "python3 missing"; exit 77; }
case $WORK in *:*) echo "skipped: the work directory holds a ':'"; exit 77 ;; esac
. "$(dirname "${BASH_SOURCE[0]}")/lib/demo_keys.bash"
src=${VLM_SOURCE_DIR:?}
doc=$src/tools/vlmpack/MANIFEST.md
setup=$VLMSETUP_BIN
check_install() { python3 "$(dirname "$0")/install_helpers/install_check.py" "$@"; }
# Every option, all five models, on an 80386 (bits 0 to 9, 11 to 14 and 15 to 19).
full_mask=$((0xFFBFF))

# The example, between its two markers, and a host file for every member it names.
mkdir -p "$WORK/product"
awk '/^<!-- example -->$/ {on = 1; next} /^<!-- end of example -->$/ {on = 0} on && !/^```/' \
    "$doc" >"$WORK/product/example.manifest"
check '[ $(grep -c "^archive " "$WORK/product/example.manifest") = 58 ]'
for host in $(awk '$1 == "member" {print $2}' "$WORK/product/example.manifest"); do
    mkdir -p "$WORK/product/files/$(dirname "$host")"
    printf 'This is %s of the example.\r\n' "$host" >"$WORK/product/files/$host"
done

# The document's cells, the example's (bit 0 counts in its cell) and the installer's.
grep -E '^\| `0x[0-9A-F]{8}` \| [0-9]+ \|' "$doc" |
    awk -F'|' '{gsub(/[ `]/, "", $2); gsub(/ /, "", $3); print $2, $3}' | sort >"$WORK/doc.cells"
awk '$1 == "archive" {for (i = 2; i < NF; i++) if ($i == "mask") print $(i + 1)}' \
    "$WORK/product/example.manifest" |
    python3 -c '
import collections, sys
cells = collections.Counter(int(m, 16) & ~1 for m in sys.stdin.read().split())
for mask, n in cells.items(): print("0x%08X %d" % (mask, n))' | sort >"$WORK/example.cells"
(cd "$WORK" && env -u VLMSETUP_SCRIPT "$VLMSETUP_BIN" /? </dev/null) | python3 -c '
import re, sys
rows = [[int(a) for a in re.findall(r"-?\d+:(-?\d+)", line)]
        for line in sys.stdin.read().splitlines() if line.startswith("Line ")]
assert len(rows) == 12 and all(len(r) == 6 for r in rows), rows
bit = lambda b: 1 << b
cells = {}
def add(mask, n):
    if n > 0: cells[mask] = cells.get(mask, 0) + n
for c in range(6): add(bit(c + 1), rows[0][c])
for r in range(1, 6):
    add(bit(r + 6), rows[r][0])
    for c in range(1, 6): add(bit(r + 6) | bit(c + 1), rows[r][c])
dos16, debugger, cpu286, cpu386 = bit(2), bit(8), bit(13), bit(14)
add(dos16 | cpu286, rows[6][0]); add(dos16 | cpu386, rows[6][1])
add(debugger | cpu286, rows[6][2]); add(debugger | cpu386, rows[6][3])
for m in range(5):
    for c in range(6): add(bit(15 + m) | bit(c + 1), rows[7 + m][c])
for mask, n in cells.items(): print("0x%08X %d" % (mask, n))' | sort >"$WORK/installer.cells"
check '[ $(wc -l <"$WORK/installer.cells") = 35 ] && cmp -s "$WORK/doc.cells" "$WORK/installer.cells"'
check 'cmp -s "$WORK/example.cells" "$WORK/installer.cells"'
check '[ $(awk "{s += \$2} END {print s}" "$WORK/doc.cells") = 58 ]'
cmp -s "$WORK/doc.cells" "$WORK/installer.cells" || diff "$WORK/doc.cells" "$WORK/installer.cells"

# The example builds and checks.
manifest=$WORK/product/example.manifest
disks=$WORK/disks
"$bin" build "$manifest" "$disks" >"$WORK/out" 2>"$WORK/err"; status=$?
check '[ $status = 0 ] && [ ! -s "$WORK/err" ]'
check 'grep -q "^$disks: 2 disks, 59 archives, no images$" "$WORK/out"'
"$bin" test "$disks/disk1" "$disks/disk2" >"$WORK/out" 2>&1; status=$?
check '[ $status = 0 ] && grep -q "^2 disks, 59 archives, all sound$" "$WORK/out"'
[ $failed = 0 ] || { cat "$WORK/err" "$WORK/out"; exit 1; }

# Installed unattended with every option, all models and the Windows tools: the two disks,
# then Escape at the completion prompt.
c=$WORK/c
mkdir -p "$c/WINDOWS" "$c/TEMP"
cp "$src/demo/windows/WIN.INI" "$src/demo/windows/PROGMAN.INI" "$src/demo/windows/WMT.INI" "$c/WINDOWS/"
# The screen is kept before every key, and the completion text is expected before the last.
demo_install_keys | awk '$0 == "disk 3" {skip = 1; next} skip && $0 == "key Enter" {skip = 0; next} {print}' |
    sed -e '/^key\|^type/i snapshot' -e '$i expect Installation complete. Press' >"$WORK/install.script"
check 'grep -q "^disk 2$" "$WORK/install.script" && ! grep -q "^disk 3$" "$WORK/install.script"'
for name in $(compgen -e); do
    case "$name" in VLMSETUP_*) unset "$name" ;; esac
done
unset TMP INIT NO_COLOR
(
    cd "$disks/disk1" &&
        VLMSETUP_DRIVE_A="$disks/disk1:$disks/disk2" VLMSETUP_DRIVE_C="$c" PATH="$c/WINDOWS:$PATH" \
            TEMP="$c/TEMP" VLMSETUP_SCRIPT="$WORK/install.script" VLMSETUP_SCREEN_LOG="$WORK/screens" \
            "$setup" >"$WORK/out" 2>"$WORK/err"
)
status=$?
check '[ $status = 0 ] && [ ! -s "$WORK/err" ] && grep -qF "VLMSETUP complete." "$WORK/out"'
check 'grep -q "Installation complete. Press" "$WORK/screens"'
check '[ $(grep -c "already been installed" "$WORK/screens") = 0 ]'
check 'check_install tree "$manifest" "$full_mask" "$c"'
[ $failed = 0 ] || { cat "$WORK/err"; tail -40 "$WORK/screens"; exit 1; }

# The earlier example's shape: refused, every missing cell named, nothing left.
mkdir -p "$WORK/old/files/bin" "$WORK/old/files/windows"
printf 'x\n' >"$WORK/old/files/bin/vc.exe"
printf 'x\n' >"$WORK/old/files/windows/vc.ini"
cat >"$WORK/old/old.manifest" <<'MANIFEST'
source files
disk 1
archive base.vlm number 1 mask 0x00000006
  member bin/vc.exe
disk 2
archive windows.vlm number 2 mask 0x00000001
  member windows/vc.ini VC.INI
MANIFEST
"$bin" build "$WORK/old/old.manifest" "$WORK/old/out" >"$WORK/out" 2>"$WORK/err"; status=$?
check '[ $status = 1 ] && [ ! -e "$WORK/old/out" ] && [ -z "$(ls -A "$WORK/old" | grep -v "^files$\|^old.manifest$")" ]'
check '[ ! -s "$WORK/out" ]'
while read -r mask n; do
    s=; [ "$n" = 1 ] || s=s
    check 'grep -qx "vlmpack: disk set: the archive table asks for $n archive$s of option mask $mask, no disk holds any" "$WORK/err"'
done <"$WORK/doc.cells"
check '[ $(grep -c "no disk holds any" "$WORK/err") = 35 ]'
check 'grep -qx "vlmpack: $WORK/old/out/disk1/base.vlm: archive 1 of option mask 0x00000006 is never asked for by the archive table (it asks for 0 of that mask, the disks hold 1)" "$WORK/err"'
check 'grep -qx "vlmpack: $WORK/old/out/disk2/windows.vlm: archive 2 of option mask 0x00000001 (counted as 0x00000000) is never asked for by the archive table (it asks for 0 of that mask, the disks hold 1)" "$WORK/err"'
check 'grep -q "no readme archive (readme.z) on the first disk" "$WORK/err"'
check 'grep -qx "vlmpack: the installer cannot finish this disk set (39 problems; --allow-incomplete builds it all the same)" "$WORK/err"'
check '[ "$(tail -n 1 "$WORK/err")" = "vlmpack: nothing was written: $WORK/old/out is as it was" ]'
"$bin" build --allow-incomplete "$WORK/old/old.manifest" "$WORK/old/out" >"$WORK/out" 2>"$WORK/err"; status=$?
check '[ $status = 0 ] && [ -f "$WORK/old/out/disk1/base.vlm" ] && [ -f "$WORK/old/out/disk2/windows.vlm" ]'
check '[ $(grep -c "^vlmpack: warning: " "$WORK/err") = 39 ] && [ $(grep -vc "^vlmpack: warning: " "$WORK/err") = 0 ]'
[ $failed = 0 ] || cat "$WORK/err"
exit $failed
