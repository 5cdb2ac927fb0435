#!/usr/bin/env bash
# Installations of the demo from every kind of disk image the drives read, the disks made
# by other tools from the disk folders: raw floppies of every PC size (mformat and mcopy,
# 160 KB to 2.88 MB and DMF's 1.68 MB), the 1.44 MB disks converted by dsktrans to IMD,
# TeleDisk and CopyQM, and a hard-disk image with a partition table holding the three disks
# as its partitions (the first as the default partition, the others as IMAGE@N). Each
# installation gives the tree of an installation from the folders, reads the images in
# place (nothing under TMPDIR) and leaves them as they were.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
. "$(dirname "${BASH_SOURCE[0]}")/install_demo.sh"
export PATH="$PATH:/usr/sbin:/sbin"
for tool in mformat mcopy mkfs.fat dsktrans python3; do
    command -v $tool >/dev/null || { echo "skipped: $tool not installed"; exit 77; }
done
export MTOOLS_SKIP_CHECK=1
mkdir -p "$WORK/tmp" "$WORK/kinds"

# floppy NAME MFORMAT_ARGS...: the three disks as raw images NAME-1.img, NAME-2.img, ...
floppy() {
    local name=$1 d
    shift
    for d in 1 2 3; do
        mformat -C -i "$WORK/kinds/$name-$d.img" "$@" -v "DISK $d" :: || return 1
        mcopy -m -i "$WORK/kinds/$name-$d.img" "$WORK/disks/disk$d"/* :: || return 1
    done
}

# install_from CASE DISK...: the full installation with A: on the disks, disk 1 first.
install_from() {
    local a="" d
    case=$1
    shift
    for d; do a+=${a:+:}$d; done
    {
        dialogue a yyyyyyyyy
        demo_next_disk 2
        demo_next_disk 3
        demo_complete "$(kb $full_mask "$WORK/disks")"
    } >"$WORK/$case.script"
    c=$WORK/c
    rm -rf "$c"
    mkdir -p "$c/WINDOWS" "$c/TEMP"
    cp -p "$WORK/orig"/* "$c/WINDOWS/"
    sha256sum "$WORK/kinds"/* >"$WORK/kinds.sum"
    (
        cd "$WORK/tmp" && TMPDIR="$WORK/tmp" VLMSETUP_DRIVE_A="$a" VLMSETUP_DRIVE_C="$c" \
            PATH="$c/WINDOWS:$PATH" TEMP="$c/TEMP" VLMSETUP_SCRIPT="$WORK/$case.script" \
            VLMSETUP_SCREEN_LOG="$WORK/$case.screens" "$setup" >"$WORK/$case.out" 2>"$WORK/$case.err"
    )
    status=$?
    expect_status 0 || return
    clean_stderr
    completed
    tree $full_mask "$c"
    windows --progman --autoopen-no --bmp "$bmp" --ico "$bmp"
    no_local_copy
    [ -z "$(ls -A "$WORK/tmp")" ] || case_failed "written under TMPDIR: $(ls -A "$WORK/tmp")"
    sha256sum -c --quiet "$WORK/kinds.sum" || case_failed "an image was changed"
}

for kb in 160 180 320 360 720 1200 1440 2880; do
    floppy "raw$kb" -f $kb || { case=raw$kb; case_failed "the images could not be made"; continue; }
    install_from "raw$kb" "$WORK/kinds/raw$kb-1.img" "$WORK/kinds/raw$kb-2.img" "$WORK/kinds/raw$kb-3.img"
done
# DMF: 21 sectors a track, clusters of 2 KB (a root directory of two sectors: the disks hold
# more files than DMF's usual sixteen entries).
if floppy dmf -t 80 -h 2 -n 21 -c 4 -r 2; then
    install_from dmf "$WORK/kinds/dmf-1.img" "$WORK/kinds/dmf-2.img" "$WORK/kinds/dmf-3.img"
else
    case=dmf
    case_failed "the images could not be made"
fi

# The 1.44 MB disks in the preservation formats, under names that say nothing of the kind.
for type in imd tele copyqm; do
    for d in 1 2 3; do
        dsktrans -otype $type "$WORK/kinds/raw1440-$d.img" "$WORK/kinds/$type-$d.dsk" >/dev/null 2>&1 ||
            { case=$type; case_failed "dsktrans -otype $type"; }
    done
    install_from "$type" "$WORK/kinds/$type-1.dsk" "$WORK/kinds/$type-2.dsk" "$WORK/kinds/$type-3.dsk"
done

# A hard-disk image: partition 1 Linux (never formatted), 2 to 4 a FAT16, FAT12 and FAT16
# volume holding disks 1, 2 and 3. Disk 1 is the default partition, the first FAT one.
hdd=$WORK/kinds/hdd.img
python3 - "$hdd" <<'PY' || { case=hdd; case_failed "the partition table"; }
import struct, sys
parts = [(0x83, 2048, 4096), (0x06, 8192, 32768), (0x01, 40960, 8192), (0x06, 49152, 32768)]
table = b"".join(struct.pack("<B3sB3sII", 0x80 if i == 1 else 0, b"\xfe\xff\xff", t,
                             b"\xfe\xff\xff", first, count)
                 for i, (t, first, count) in enumerate(parts))
with open(sys.argv[1], "wb") as f:
    f.write(b"\0" * 446 + table + b"\x55\xaa")
    f.truncate(81920 * 512)
PY
mkfs.fat --offset=8192 -F 16 -h 8192 -n "DISK 1" "$hdd" 16384 >/dev/null &&
    mkfs.fat --offset=40960 -F 12 -h 40960 -n "DISK 2" "$hdd" 4096 >/dev/null &&
    mkfs.fat --offset=49152 -F 16 -h 49152 -n "DISK 3" "$hdd" 16384 >/dev/null ||
    { case=hdd; case_failed "mkfs.fat"; }
for part in 8192:1 40960:2 49152:3; do
    mcopy -m -i "$hdd@@$((${part%:*} * 512))" "$WORK/disks/disk${part#*:}"/* :: ||
        { case=hdd; case_failed "mcopy"; }
done
install_from hdd "$hdd" "$hdd@3" "$hdd@4"

[ $failed = 0 ] && echo "install_image_kinds: every kind of image installs the tree the folders do"
exit $failed
