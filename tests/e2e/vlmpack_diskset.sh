#!/usr/bin/env bash
# vlmpack test of a whole disk set: the demo disks pass; a deliberately broken copy of them
# gets one line for each problem, and exit status 1.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmpack
src=${VLM_SOURCE_DIR:?}/demo
patch() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }

"$bin" build "$src/disks.manifest" "$WORK/set" >/dev/null || fail "vlmpack build"
set="$WORK/set"
"$bin" test "$set/disk1" "$set/disk2" "$set/disk3" >"$WORK/out" 2>"$WORK/err"; status=$?
check '[ $status = 0 ] && grep -q "^3 disks, 59 archives, all sound$" "$WORK/out"'
check 'grep -Eq "^disk 2, $set/disk2: 23 archives, [0-9]+ bytes free$" "$WORK/out"'

# An archive of problems: a mask the table never asks for, a newer version stamp, a member
# name that is no DOS name and one that is unsafe (both built as names of the same header
# sum, then patched); and one whose number lies beyond the set of archives met.
mkdir -p "$WORK/src"
printf 'x\n' >"$WORK/src/x.txt"
cat >"$WORK/extra.manifest" <<'MANIFEST'
source src
version 23300
time 1992-01-01
disk 1
archive EXTRA.VLM number 93 mask 0x00001000
  member x.txt GOOD.TXT version 23301
  member x.txt XY.TXT version 23301
  member x.txt $8\EVIL.TXT version 23301
archive NUMBER.VLM number 94 mask 0x00000002
  member x.txt NUMBER.TXT
MANIFEST
"$bin" build --allow-incomplete "$WORK/extra.manifest" "$WORK/extra" >/dev/null || fail "build of the extra archives"
extra="$WORK/extra/disk1/EXTRA.VLM"
rec1=$(od -An -tu4 -j 18 -N 4 "$extra" | tr -d ' ')
rec2=$(od -An -tu4 -j $((10 + rec1 + 8)) -N 4 "$extra" | tr -d ' ')
patch "$extra" $((10 + rec1 + 18)) 'X.Y'
patch "$extra" $((10 + rec1 + rec2 + 18)) '..'
patch "$WORK/extra/disk1/NUMBER.VLM" 8 '\x78'   # number 120

# The broken set: an archive the table asks for removed, one held twice, the readme archive
# on the second disk, a third disk too full for a floppy, a damaged block, and a fourth
# "disk" that is no image.
rm "$set/disk2/EXT286.VLM"
cp "$set/disk2/DEBUG.VLM" "$set/disk3/DEBUGX.VLM"
mv "$set/disk1/readme.z" "$set/disk2/"
cp "$extra" "$WORK/extra/disk1/NUMBER.VLM" "$set/disk3/"
truncate -s 1500000 "$set/disk3/FILLER.BIN"
patch "$set/disk3/HELPWMT.VLM" 60 '\x55\x66\x77'
printf 'no floppy at all' >"$WORK/bad.img"

"$bin" test "$set/disk1" "$set/disk2" "$set/disk3" "$WORK/bad.img" >"$WORK/out" 2>"$WORK/err"
status=$?
check '[ $status = 1 ]'
expect() { check "grep -qF -- \"BAD $1\" \"\$WORK/out\""; }
expect "$WORK/bad.img: neither a disk directory nor a readable FAT disk image"
check 'grep -Eq "^BAD $set/disk3: its files need 15[0-9]{5} bytes, a 1440 KB floppy has room for 1457664$" "$WORK/out"'
expect "$set/disk2/readme.z: the installer reads the readme archive from the first disk"
expect "$set/disk3/DEBUGX.VLM: archive number 40 is held twice (also by $set/disk2/DEBUG.VLM)"
expect "disk set: the archive table asks for 1 archive of option mask 0x00000020, no disk holds any"
expect "$set/disk3/EXTRA.VLM: archive 93 of option mask 0x00001000 is never asked for by the archive table (it asks for 0 of that mask, the disks hold 1)"
expect "$set/disk3/NUMBER.VLM: archive 120 of option mask 0x00000002 is never asked for by the archive table (it asks for 1 of that mask, the disks hold 2)"
expect "$set/disk3/EXTRA.VLM: X.YTXT: not a DOS name"
expect "$set/disk3/EXTRA.VLM: ..\\EVIL.TXT: refused: unsafe name"
expect "$set/disk3/EXTRA.VLM: GOOD.TXT: version stamp 23301 (3.01r5) differs from 23300 (3.00r5) of $set/disk1/"
expect "$set/disk3/HELPWMT.VLM: "
check '[ $(grep -c "^BAD $set/disk3/HELPWMT.VLM: .*: wrong block sum or final sum" "$WORK/out") = 1 ]'
check '[ $(grep -c ^BAD "$WORK/out") = 11 ] && grep -q "^11 problems$" "$WORK/out"'
[ $failed = 0 ] || cat "$WORK/out"
exit $failed
