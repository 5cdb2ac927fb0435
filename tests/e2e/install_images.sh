#!/usr/bin/env bash
# Installations of the demo from floppy images, as `scripts/demo.sh --images` runs it: the
# disks built by `vlmpack build --images 1440`, inserted out of order, every file exact; a
# drive that mixes images and folders; an image that is no floppy image is a disk that
# cannot be read; and the folders the images are laid out in are gone at every end (normal,
# abort, the critical-error handler's Abort, a fatal error).
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
# The demo test's set-up and helpers: the disks, the Windows files, the dialogue, the checks.
. "$(dirname "${BASH_SOURCE[0]}")/install_demo.sh"
export PATH="$PATH:/usr/sbin:/sbin"
for tool in mkfs.fat mcopy; do
    command -v $tool >/dev/null || { echo "skipped: $tool not installed"; exit 77; }
done
"$pack" build --images 1440 "$manifest" "$WORK/images" >"$WORK/images.log" 2>&1 ||
    { cat "$WORK/images.log"; exit 1; }
mkdir -p "$WORK/tmp"

# run_images NAME DISK...: as run, with A: on the given disks (image or folder paths) and
# the working directory outside every drive, so that A: is the current drive; C: is a disk
# of size_c bytes when that is set.
run_images() {
    local name=$1 a="" d
    shift
    for d; do a+=${a:+:}$d; done
    c=$WORK/c
    rm -rf "$c"
    mkdir -p "$c/WINDOWS" "$c/TEMP"
    cp -p "$WORK/orig"/* "$c/WINDOWS/"
    (
        [ -n "${size_c:-}" ] && export VLMSETUP_DRIVE_SIZE_C=$size_c
        cd "$WORK/tmp" && TMPDIR="$WORK/tmp" VLMSETUP_DRIVE_A="$a" VLMSETUP_DRIVE_C="$c" \
            PATH="$c/WINDOWS:$PATH" TEMP="$c/TEMP" VLMSETUP_SCRIPT="$WORK/$name.script" \
            VLMSETUP_SCREEN_LOG="$WORK/$name.screens" "$setup" >"$WORK/$name.out" 2>"$WORK/$name.err"
    )
    status=$?
}

nothing_left() {
    [ -z "$(ls -A "$WORK/tmp")" ] || case_failed "left in TMPDIR: $(ls -A "$WORK/tmp")"
}

img=$WORK/images
# ---------------------------------------------------------------------------------------
case_images() {
    case=images
    {
        dialogue a yyyyyyyyy
        demo_next_disk 3
        demo_next_disk 2
        demo_complete "$(kb $full_mask "$WORK/disks")"
    } >"$WORK/$case.script"
    run_images $case "$img/disk1.img" "$img/disk2.img" "$img/disk3.img"
    expect_status 0 || return
    clean_stderr
    completed
    tree $full_mask "$c"
    windows --progman --autoopen-no --bmp "$bmp" --ico "$bmp"
    no_local_copy
    nothing_left
}

# Disk 2 a folder between two images; the images were never changed.
case_mixed() {
    case=mixed
    sha256sum "$img"/*.img >"$WORK/images.sum"
    {
        dialogue s nnynnnnnn
        demo_next_disk 3 "disk 1 done"
        demo_next_disk 2 "disk 3 not needed"
        demo_complete "$(kb $small_mask "$WORK/disks")"
    } >"$WORK/$case.script"
    run_images $case "$img/disk1.img" "$WORK/disks/disk2" "$img/disk3.img"
    expect_status 0 || return
    clean_stderr
    completed
    tree $small_mask "$c"
    no_local_copy
    nothing_left
    sha256sum -c --quiet "$WORK/images.sum" || case_failed "an image was changed"
}

# The second disk is a file that is no floppy image: the critical-error question, answered
# Abort, ends the run; nothing of disk 1's image is left.
case_badimage() {
    case=badimage
    printf 'not a floppy image\n' >"$WORK/bad.img"
    {
        dialogue s nnynnnnnn
        demo_next_disk 2
        echo "expect-at 1 42 Disk Error : Abort  Retry  Ignore ?"
        echo "snapshot disk error"
        echo "key a"
    } >"$WORK/$case.script"
    run_images $case "$img/disk1.img" "$WORK/bad.img"
    expect_status 1 || return
    clean_stderr
    grep -qF "Installation aborted at user request" "$WORK/$case.out" || case_failed "no abort text"
    nothing_left
}

# Escape and Yes at the prompt for the next disk: the abort removes the laid-out files.
case_abortimage() {
    case=abortimage
    {
        dialogue s nnynnnnnn
        echo "expect Insert next disk"
        echo "key Esc"
        echo "expect want to exit ?"
        echo "key y"
    } >"$WORK/$case.script"
    run_images $case "$img/disk1.img" "$img/disk2.img"
    expect_status 1 || return
    clean_stderr
    abort_texts
    nothing_left
}

# A fatal error (the full C: of 12000 bytes) ends the run: nothing of the images is left.
case_fatalimage() {
    case=fatalimage
    {
        dialogue a yyyyyyyyy space
        echo "expect Fatal Error - Press Escape to Exit to System"
        echo "key Esc"
    } >"$WORK/$case.script"
    size_c=12000 run_images $case "$img/disk1.img" "$img/disk2.img" "$img/disk3.img"
    expect_status 1 || return
    clean_stderr
    nothing_left
}

# Images whose member names and an archive's own name have bytes from 0x80 up (the names of
# the hand-made disks of the demo test), installed out of order, every file exact.
case_highimages() {
    local manifest=$WORK/high-images.manifest
    case=highimages
    sed -e "s|^source product|source \"$(sed_text "$src/demo/product")\"|" \
        -e 's|^  member readme/known.txt$|  member readme/known.txt README\\ÉTÉ.TXT|' \
        -e 's|^  member include/stdio.h$|  member include/stdio.h INCLUDE\\ESPAÑOL\\LÉAME.H|' \
        -e 's|^  member source/rtl/strlen.c$|  member source/rtl/strlen.c SOURCE\\RTL\\STRLÄNGE.C|' \
        "$src/demo/disks.manifest" >"$manifest"
    rm -rf "$WORK/highimg"
    "$pack" build --images 1440 "$manifest" "$WORK/highimg" >"$WORK/highimg.log" 2>&1 ||
        { case_failed "build: $(cat "$WORK/highimg.log")"; return; }
    LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1 mren -i "$WORK/highimg/disk2.img" ::RTLSRC2.VLM \
        "::RTLSRÇ2.VLM" || { case_failed "mren"; return; }
    LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1 mdir -b -i "$WORK/highimg/disk2.img" :: | grep -q "RTLSRÇ2.VLM" ||
        case_failed "the image has no RTLSRÇ2.VLM"
    {
        dialogue a yyyyyyyyy
        demo_next_disk 3
        demo_next_disk 2
        demo_complete "$(kb $full_mask "$WORK/highimg")"
    } >"$WORK/$case.script"
    run_images $case "$WORK/highimg/disk1.img" "$WORK/highimg/disk2.img" "$WORK/highimg/disk3.img"
    expect_status 0 || return
    clean_stderr
    completed
    tree $full_mask "$c"
    no_local_copy
    nothing_left
    local f
    for f in "README/ÉTÉ.TXT" "INCLUDE/ESPAÑOL/LÉAME.H" "SOURCE/RTL/STRLÄNGE.C"; do
        [ -f "$c/velmora/$f" ] || case_failed "no C:\\VELMORA\\$f"
    done
}

for case in images mixed badimage abortimage fatalimage highimages; do
    "case_$case"
done
exit $failed
