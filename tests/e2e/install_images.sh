#!/usr/bin/env bash
# Installations of the demo from floppy images, as `scripts/demo.sh --images` runs it: the
# disks built by `vlmpack build --images 1440`, inserted out of order, every file exact; a
# drive that mixes images and folders; an image that is no floppy image is a disk that
# cannot be read; and the folders the images are laid out in are gone at every end (normal,
# abort, the critical-error handler's Abort, a fatal error).
. "$(dirname "${BASH_SOURCE[0]}")/install_demo.sh"
export PATH="$PATH:/usr/sbin:/sbin"
for tool in mkfs.fat mcopy; do
    command -v $tool >/dev/null || { echo "skipped: $tool not installed"; exit 77; }
done
"$pack" build --images 1440 "$manifest" "$work/images" >"$work/images.log" 2>&1 ||
    { cat "$work/images.log"; exit 1; }
mkdir -p "$work/tmp"

# run_images NAME DISK...: as run, with A: on the given disks (image or folder paths) and
# the working directory outside every drive, so that A: is the current drive; C: is a disk
# of size_c bytes when that is set.
run_images() {
    local name=$1 a="" d
    shift
    for d; do a+=${a:+:}$d; done
    c=$work/c
    rm -rf "$c"
    mkdir -p "$c/WINDOWS" "$c/TEMP"
    cp -p "$work/orig"/* "$c/WINDOWS/"
    (
        [ -n "${size_c:-}" ] && export VLMSETUP_DRIVE_SIZE_C=$size_c
        cd "$work/tmp" && TMPDIR="$work/tmp" VLMSETUP_DRIVE_A="$a" VLMSETUP_DRIVE_C="$c" \
            PATH="$c/WINDOWS:$PATH" TEMP="$c/TEMP" VLMSETUP_SCRIPT="$work/$name.script" \
            VLMSETUP_SCREEN_LOG="$work/$name.screens" "$bin" >"$work/$name.out" 2>"$work/$name.err"
    )
    status=$?
}

nothing_left() {
    [ -z "$(ls -A "$work/tmp")" ] || failed "left in TMPDIR: $(ls -A "$work/tmp")"
}

img=$work/images
# ---------------------------------------------------------------------------------------
case_images() {
    case=images
    {
        dialogue a yyyyyyyyy
        next_disk 3
        next_disk 2
        complete "$(kb $full_mask "$work/disks")"
    } >"$work/$case.script"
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
    sha256sum "$img"/*.img >"$work/images.sum"
    {
        dialogue s nnynnnnnn
        next_disk 3 "disk 1 done"
        next_disk 2 "disk 3 not needed"
        complete "$(kb $small_mask "$work/disks")"
    } >"$work/$case.script"
    run_images $case "$img/disk1.img" "$work/disks/disk2" "$img/disk3.img"
    expect_status 0 || return
    clean_stderr
    completed
    tree $small_mask "$c"
    no_local_copy
    nothing_left
    sha256sum -c --quiet "$work/images.sum" || failed "an image was changed"
}

# The second disk is a file that is no floppy image: the critical-error question, answered
# Abort, ends the run; nothing of disk 1's image is left.
case_badimage() {
    case=badimage
    printf 'not a floppy image\n' >"$work/bad.img"
    {
        dialogue s nnynnnnnn
        next_disk 2
        echo "expect-at 1 42 Disk Error : Abort  Retry  Ignore ?"
        echo "snapshot disk error"
        echo "key a"
    } >"$work/$case.script"
    run_images $case "$img/disk1.img" "$work/bad.img"
    expect_status 1 || return
    clean_stderr
    grep -qF "Installation aborted at user request" "$work/$case.out" || failed "no abort text"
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
    } >"$work/$case.script"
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
        dialogue a yyyyyyyyy | insert_after "key y" "expect Insufficient free disk space
expect Reselect ?
key n"
        echo "expect Fatal Error - Press Escape to Exit to System"
        echo "key Esc"
    } >"$work/$case.script"
    size_c=12000 run_images $case "$img/disk1.img" "$img/disk2.img" "$img/disk3.img"
    expect_status 1 || return
    clean_stderr
    nothing_left
}

# Images whose member names and an archive's own name have bytes from 0x80 up (the names of
# the hand-made disks of the demo test), installed out of order, every file exact.
case_highimages() {
    local manifest=$work/high-images.manifest
    case=highimages
    sed -e "s|^source product|source \"$(sed_text "$src/demo/product")\"|" \
        -e 's|^  member readme/known.txt$|  member readme/known.txt README\\ÉTÉ.TXT|' \
        -e 's|^  member include/stdio.h$|  member include/stdio.h INCLUDE\\ESPAÑOL\\LÉAME.H|' \
        -e 's|^  member source/rtl/strlen.c$|  member source/rtl/strlen.c SOURCE\\RTL\\STRLÄNGE.C|' \
        "$src/demo/disks.manifest" >"$manifest"
    rm -rf "$work/highimg"
    "$pack" build --images 1440 "$manifest" "$work/highimg" >"$work/highimg.log" 2>&1 ||
        { failed "build: $(cat "$work/highimg.log")"; return; }
    LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1 mren -i "$work/highimg/disk2.img" ::RTLSRC2.VLM \
        "::RTLSRÇ2.VLM" || { failed "mren"; return; }
    LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1 mdir -b -i "$work/highimg/disk2.img" :: | grep -q "RTLSRÇ2.VLM" ||
        failed "the image has no RTLSRÇ2.VLM"
    {
        dialogue a yyyyyyyyy
        next_disk 3
        next_disk 2
        complete "$(kb $full_mask "$work/highimg")"
    } >"$work/$case.script"
    run_images $case "$work/highimg/disk1.img" "$work/highimg/disk2.img" "$work/highimg/disk3.img"
    expect_status 0 || return
    clean_stderr
    completed
    tree $full_mask "$c"
    no_local_copy
    nothing_left
    local f
    for f in "README/ÉTÉ.TXT" "INCLUDE/ESPAÑOL/LÉAME.H" "SOURCE/RTL/STRLÄNGE.C"; do
        [ -f "$c/velmora/$f" ] || failed "no C:\\VELMORA\\$f"
    done
}

for case in images mixed badimage abortimage fatalimage highimages; do
    "case_$case"
done
exit $fail
