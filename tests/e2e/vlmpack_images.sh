#!/usr/bin/env bash
# vlmpack build --images: each disk also as a FAT12 floppy image of the size asked for, with
# the disk's files (bytes and times) and a volume label, written by vlmpack's own FAT writer:
# fsck.fat finds nothing to mend and mtools reads every file; no other program is run (a
# PATH without mkfs.fat and mcopy makes the same images byte for byte, and so does a second
# build); a disk that does not fit is named with the room it needs and the room there is. list, test and extract read images as well;
# a label is shown as names are, a damaged image is named with the reader's reason, and
# damage confined to some archives leaves the others readable.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmpack
export PATH="$PATH:/usr/sbin:/sbin"
for tool in fsck.fat mcopy mdir mlabel python3; do
    command -v $tool >/dev/null || { echo "$tool not installed"; exit 77; }
done
export MTOOLS_SKIP_CHECK=1
src=${VLM_SOURCE_DIR:?}/demo

for size in 1440 720 1200 2880; do
    out="$WORK/out$size"
    "$bin" build --images $size "$src/disks.manifest" "$out" >"$WORK/out" 2>"$WORK/err"; status=$?
    check '[ $status = 0 ] && [ ! -s "$WORK/err" ]'
    for d in 1 2 3; do
        img="$out/disk$d.img"
        check '[ $(stat -c %s "$img") = $((size * 1024)) ]'
        check 'grep -q "^$img: $size KB image of disk $d, " "$WORK/out"'
        check 'mlabel -i "$img" -s :: | grep -q "DISK $d"'
        check 'fsck.fat -n "$img" >"$WORK/fsck" 2>&1 && [ $(wc -l <"$WORK/fsck") -le 2 ] # $img'
        # Every file of the disk, byte for byte and with its time, and nothing else.
        rm -rf "$WORK/back"; mkdir "$WORK/back"
        check 'mcopy -i "$img" -m -n "::*" "$WORK/back/"'
        check '[ $(ls "$WORK/back" | wc -l) = $(ls "$out/disk$d" | wc -l) ]'
        for f in "$out/disk$d"/*; do
            name=$(basename "$f")
            back=$(ls "$WORK/back" | grep -ix "$name")
            check 'cmp -s "$f" "$WORK/back/$back"'
            check '[ $(stat -c %Y "$f") -le $(($(stat -c %Y "$WORK/back/$back") + 1)) ]'
            check '[ $(stat -c %Y "$f") -ge $(($(stat -c %Y "$WORK/back/$back") - 1)) ]'
        done
    done
done

# The same images with no mkfs.fat or mcopy to be found, and again, with the times fixed.
for run in tools none again; do
    (
        export SOURCE_DATE_EPOCH=739000000
        [ $run = tools ] || export PATH=/nonexistent
        "$bin" build --images 1440 "$src/disks.manifest" "$WORK/same-$run" >/dev/null 2>"$WORK/err"
    ) || check false
done
# No program is started to make them (the trace holds vlmpack's own start alone).
if command -v strace >/dev/null && strace -f -qq -o /dev/null true 2>/dev/null; then
    ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=execve -o "$WORK/exec.trace" \
        "$bin" build --images 1440 "$src/disks.manifest" "$WORK/traced" >/dev/null 2>&1 || check false
    check '[ $(grep -c "execve(" "$WORK/exec.trace") = 1 ]'
fi
for d in 1 2 3; do
    check 'cmp -s "$WORK/same-tools/disk$d.img" "$WORK/same-none/disk$d.img"'
    check 'cmp -s "$WORK/same-tools/disk$d.img" "$WORK/same-again/disk$d.img"'
done

# list and test of an image.
img="$WORK/out1440/disk1.img"
"$bin" list "$img" >"$WORK/out" 2>"$WORK/err"; status=$?
check '[ $status = 0 ]'
check 'grep -q "label \"DISK 1\"" "$WORK/out"'
check 'grep -q "^$img:COMMON.VLM: magic 0x01ABBBD6, option mask 0x00000002, archive number 1" "$WORK/out"'
check 'grep -q "^$img:README.Z: magic" "$WORK/out"'
check 'grep -Eq "^README.README.TXT +[0-9]+ 3.00r5" "$WORK/out"'
# One disk alone is not the whole set: what the other disks hold is missing.
"$bin" test "$img" >"$WORK/out" 2>"$WORK/err"; status=$?
check '[ $status = 1 ] && grep -q "^disk 1, $img: 17 archives, [0-9]* bytes free" "$WORK/out"'
check '[ $(grep ^BAD "$WORK/out" | grep -vc "^BAD disk set: the archive table asks for") = 0 ]'
"$bin" test "$WORK/out1440/disk1.img" "$WORK/out720/disk2.img" "$WORK/out1200/disk3.img" \
    >"$WORK/out" 2>"$WORK/err"; status=$?
check '[ $status = 0 ] && grep -q "3 disks, 59 archives, all sound" "$WORK/out"'

# extract of an image: every archive of it, as each archive of the disk directory gives.
"$bin" extract "$img" "$WORK/ximg" >"$WORK/out" 2>"$WORK/err"; status=$?
check '[ $status = 0 ] && [ ! -s "$WORK/err" ]'
for a in "$WORK/out1440/disk1"/*; do
    "$bin" -q extract "$a" "$WORK/xdir" || check false
done
check 'diff -r "$WORK/ximg" "$WORK/xdir" >/dev/null && [ $(find "$WORK/ximg" -type f | wc -l) -gt 20 ]'

# The volume label is bytes of the image: a label of control bytes reaches the terminal as
# their code page 437 characters, as names do, never as controls.
cp "$img" "$WORK/label.img"
python3 - "$WORK/label.img" <<'PY' || check false
import sys
data = bytearray(open(sys.argv[1], "rb").read())
bps = data[11] | data[12] << 8
root = (data[14] | data[15] << 8) * bps + data[16] * (data[22] | data[23] << 8) * bps
for at in range(root, root + 224 * 32, 32):
    if data[at + 11] == 0x08:
        data[at:at + 11] = b"\x1b]0;pwn\x07X\x7fZ"
        break
else:
    sys.exit("no volume label entry")
open(sys.argv[1], "wb").write(data)
PY
"$bin" list "$WORK/label.img" >"$WORK/out" 2>"$WORK/err"; status=$?
check '[ $status = 0 ] && ! grep -q "$(printf "[\x01-\x08\x0b-\x1f\x7f]")" "$WORK/out"'
check 'grep -q "label \"←\]0;pwn•X⌂Z\"" "$WORK/out"'

# The same disk as an IMD image (dsktrans) and as partition 2 of a hard-disk image: list,
# test and extract read them as the raw image.
if command -v dsktrans >/dev/null; then
    dsktrans -otype imd "$img" "$WORK/disk1.imd" >/dev/null 2>&1 || check false
    python3 - "$img" "$WORK/hdd.img" <<'PY' || check false
import struct, sys
floppy = open(sys.argv[1], "rb").read()
table = struct.pack("<B3sB3sII", 0, b"\xfe\xff\xff", 0x83, b"\xfe\xff\xff", 63, 100)
table += struct.pack("<B3sB3sII", 0x80, b"\xfe\xff\xff", 0x01, b"\xfe\xff\xff", 163, len(floppy) // 512)
with open(sys.argv[2], "wb") as f:
    f.write(b"\0" * 446 + table + b"\0" * 32 + b"\x55\xaa")
    f.write(b"\0" * (162 * 512))
    f.write(floppy)
PY
    "$bin" list "$img" | tail -n +2 >"$WORK/raw.list"
    for other in "$WORK/disk1.imd" "$WORK/hdd.img@2"; do
        "$bin" list "$other" >"$WORK/out" 2>"$WORK/err"; status=$?
        check '[ $status = 0 ] && diff <(tail -n +2 "$WORK/out" | sed "s|^$other:|IMG:|") <(sed "s|^$img:|IMG:|" "$WORK/raw.list") >/dev/null # $other'
        "$bin" test "$other" "$WORK/out720/disk2.img" "$WORK/out1200/disk3.img" >"$WORK/out" 2>&1; status=$?
        check '[ $status = 0 ] && grep -q "3 disks, 59 archives, all sound" "$WORK/out" # $other'
        rm -rf "$WORK/xother"
        "$bin" -q extract "$other" "$WORK/xother" || check false
        check 'diff -r "$WORK/ximg" "$WORK/xother" >/dev/null # $other'
    done
    check '"$bin" list "$WORK/disk1.imd" | head -1 | grep -q ": IMD image, FAT12, label \"DISK 1\""'
    check '"$bin" list "$WORK/hdd.img" | head -1 | grep -q ": partition 2 (FAT12) of a hard-disk image, FAT12"'
fi

# An image cut short before the end of its root directory is named with the reader's reason.
head -c 9000 "$img" >"$WORK/short.img"
for verb in list test; do
    "$bin" $verb "$WORK/short.img" >"$WORK/out" 2>"$WORK/err"; status=$?
    check '[ $status = 1 ] && grep -qx "vlmpack: $WORK/short.img is not a distribution archive (no archive header with magic D6 BB AB 01), nor a FAT disk image that can be read (the image is shorter than its allocation tables and root directory)" "$WORK/err" # $verb'
done
# One cut short in its data area reads as far as it goes: the archives it cuts are named
# with the sector that is missing, the others read.
head -c 20000 "$img" >"$WORK/cut.img"
"$bin" list "$WORK/cut.img" >"$WORK/out" 2>"$WORK/err"; status=$?
check '[ $status = 1 ] && grep -q "^$WORK/cut.img:COMMON.VLM: magic 0x01ABBBD6" "$WORK/out"'
check 'grep -Eq "^vlmpack: $WORK/cut.img:README.Z cannot be read: sector [0-9]+ " "$WORK/err"'
"$bin" test "$WORK/cut.img" >"$WORK/out" 2>"$WORK/err"; status=$?
check '[ $status = 1 ] && grep -Eq "^BAD $WORK/cut.img:README.Z: cannot be read: sector [0-9]+ " "$WORK/out"'
check '! grep -q "^BAD $WORK/cut.img:COMMON.VLM" "$WORK/out"'

# A disk whose files do not fit: incompressible bytes, more than a 360 KB floppy holds.
mkdir -p "$WORK/big"
head -c 400000 /dev/urandom >"$WORK/big/noise.bin"
printf 'small\n' >"$WORK/big/small.txt"
cat >"$WORK/big.manifest" <<'MANIFEST'
source big
disk 1
archive SMALL.VLM number 1 mask 2
  member small.txt SMALL.TXT
disk 2
archive NOISE.VLM number 2 mask 4
  member noise.bin NOISE.BIN
MANIFEST
"$bin" build --images 360 --allow-incomplete "$WORK/big.manifest" "$WORK/bigout" >"$WORK/out" 2>"$WORK/err"; status=$?
check '[ $status = 1 ]'
check 'grep -Eq "^vlmpack: disk 2 does not fit on a 360 KB image: its files need 40[0-9]{4} bytes, the image has room for 3[0-9]{5}$" "$WORK/err"'
check '[ $(grep -c "does not fit" "$WORK/err") = 1 ]'
# The set is put in place only whole: nothing of it is left.
check '[ ! -e "$WORK/bigout" ] && [ -z "$(ls -A "$WORK" | grep vlmpack)" ]'

# An output directory whose name begins with '-' (given after '--') is never read by the tools
# as an option (the parse option may stand beside --images).
(cd "$WORK" && "$bin" build --images 1440 --fast --allow-incomplete -- big.manifest -dash >"$WORK/out" 2>"$WORK/err"); status=$?
check '[ $status = 0 ] && [ -f "$WORK/-dash/disk2.img" ]'
check 'mcopy -i "$WORK/-dash/disk2.img" ::NOISE.VLM - | cmp -s - "$WORK/-dash/disk2/NOISE.VLM"'

# A size that is no floppy.
"$bin" build --images 1000 "$WORK/big.manifest" "$WORK/bad" >"$WORK/out" 2>"$WORK/err"; status=$?
check '[ $status = 2 ] && grep -q "1000 is no floppy image size" "$WORK/err"'
exit $failed
