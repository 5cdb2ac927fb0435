#!/usr/bin/env bash
# Installations of the demo into a hard-disk image as C: (VLMSETUP_DRIVE_C=hdd.img), as
# `scripts/demo.sh --hdd` runs it: a 32 MB image with an MBR and one FAT16 partition holding
# WINDOWS (WIN.INI, PROGMAN.INI, WMT.INI) and TEMP, made by mpartition, mformat and mcopy.
#   full       every option, the Windows tools, disks 1 to 3, into hdd.img@1: fsck.fat finds
#              the volume clean, the files mtools copies out are the installed tree and the
#              Windows files as on a folder C:, the installed total counts the volume's
#              512-byte clusters, and DOSBox (imgmount) lists the same names and sizes and
#              reads the same bytes; nothing beside the image, nothing under TMPDIR
#   abort      Escape and Yes at the prompt for the next disk: the image byte for byte as
#              it was, no work copy left
#   stop       SIGTERM, SIGHUP and SIGINT at the exit question during the copy to C:\TEMP:
#              the same; while the question stands, the half-made copy is in TEMP of the
#              image's work copy, and the image is as it was
#   vde        INIT=C:\CFG and a VDE.CFG there and in \VELMORA\BIN of the image: a
#              complete run removes both from the image, and nothing else there
#   fulldisk   a 30 KB superfloppy image as C:: the space question from the volume's free
#              room, then "Full disk?": the image as it was
#   refused    an image file that is read-only, and one that another run holds locked: the
#              critical-error question names the image and the reason; Abort leaves it so
#   kill       SIGKILL at 20 points of an installation (writes of the work copy, its
#              making, the rename that puts it in place, the sync after it): each leaves the
#              image byte for byte as it was, or the complete result (a volume fsck.fat
#              finds clean whose files mtools copies out are those of a complete run: with
#              several jobs members are written at once, so where their clusters lie may
#              differ from run to run); the run after a kill copes with the work copy it
#              left and completes
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
# The demo test's set-up and helpers: the disks, the Windows files, the dialogue, the checks.
. "$(dirname "${BASH_SOURCE[0]}")/install_demo.sh"
export PATH="$PATH:/usr/sbin:/sbin"
for tool in mpartition mformat mmd mcopy mdir fsck.fat; do
    command -v $tool >/dev/null || { echo "skipped: $tool not installed"; exit 77; }
done
export MTOOLS_SKIP_CHECK=1
image_check() { python3 "$(dirname "${BASH_SOURCE[0]}")/install_helpers/image_check.py" "$@"; }
mkdir -p "$WORK/tmp" "$WORK/home"

# The hard disk: 65 cylinders of 16 heads and 63 sectors, its partition from sector 63.
geometry=512,63,16,65
offset=$((63 * 512))
base_hdd=$WORK/base.img
dd if=/dev/zero of="$base_hdd" bs=512 count=$((65 * 16 * 63)) 2>/dev/null
printf 'drive c: file="%s" partition=1\n' "$base_hdd" >"$WORK/mtoolsrc"
MTOOLSRC=$WORK/mtoolsrc mpartition -I c: >/dev/null 2>&1 &&
    MTOOLSRC=$WORK/mtoolsrc mpartition -c -t 65 -h 16 -s 63 -a c: >/dev/null 2>&1 &&
    mformat -i "$base_hdd@@$offset" -T $((65 * 16 * 63 - 63)) -h 16 -s 63 -H 63 :: >/dev/null 2>&1 &&
    mmd -i "$base_hdd@@$offset" ::/WINDOWS ::/TEMP &&
    mcopy -m -i "$base_hdd@@$offset" "$WORK/orig"/*.INI ::/WINDOWS/ ||
    fail "the hard-disk image could not be made"
cluster=512

# run NAME DISKS_DIR [DISK...]: the installer on NAME.script as install_demo's run has it,
# with C: the image $hdd (a fresh copy of the base image unless keep_image=1; the drive's
# value $drive_c, $hdd unless set), PATH C:\WINDOWS and TEMP C:\TEMP in DOS form, TMPDIR
# $WORK/tmp; under $wrap when that is set (a tracer).
hdd=$WORK/hdd.img
run() {
    local name=$1 disks=$2 a="" n
    shift 2
    [ $# = 0 ] && set -- 1 2 3
    for n; do a+=${a:+:}$disks/disk$n; done
    [ "${keep_image:-0}" = 1 ] || cp "${base:-$base_hdd}" "$hdd"
    (
        cd "$disks/disk$1" || exit
        # shellcheck disable=SC2086 # the tracer's words
        env TMPDIR="$WORK/tmp" VLMSETUP_DRIVE_A="$a" VLMSETUP_DRIVE_C="${drive_c:-$hdd}" \
            'PATH=C:\WINDOWS' 'TEMP=C:\TEMP' VLMSETUP_SCRIPT="$WORK/$name.script" \
            VLMSETUP_SCREEN_LOG="$WORK/$name.screens" ${wrap:-} "$setup" \
            >"$WORK/$name.out" 2>"$WORK/$name.err" &
        echo $! >"$WORK/$name.pid"
        wait $! 2>/dev/null
    )
    status=$?
}

# copy_out IMAGE [OFFSET]: the image's files as mtools copies them out, in $WORK/c (which
# the checks of install_demo read as C:).
copy_out() {
    c=$WORK/c
    rm -rf "$c" && mkdir -p "$c"
    mcopy -s -m -i "$1@@${2:-$offset}" "::/*" "$c/" ||
        case_failed "mtools could not copy the files out of $1"
}

# volume_clean IMAGE [OFFSET]: true when fsck.fat -n finds nothing to mend in the volume
# (what it said in $fsck_out).
volume_clean() {
    local status
    dd if="$1" of="$WORK/volume.img" bs=512 skip=$((${2:-$offset} / 512)) 2>/dev/null
    fsck_out=$(fsck.fat -n "$WORK/volume.img" 2>&1)
    status=$?
    rm -f "$WORK/volume.img"
    [ $status = 0 ] && [ "$(echo "$fsck_out" | wc -l)" -le 2 ]
}

# fsck_clean IMAGE [OFFSET]: fsck.fat -n finds nothing to mend in the volume.
fsck_clean() {
    volume_clean "$@" || case_failed "fsck.fat: $fsck_out"
}

# files_of IMAGE DIR: the volume's files as mtools copies them out, in a fresh DIR.
files_of() {
    rm -rf "$2" && mkdir -p "$2"
    mcopy -s -i "$1@@$offset" "::/*" "$2/" 2>/dev/null
}

# Nothing beside the image but the image (and the base it was copied from), nothing under
# TMPDIR.
nothing_left() {
    local beside
    beside=$(find "$WORK" -maxdepth 1 -name '*.vlmsetup-work')
    [ -z "$beside" ] || case_failed "left beside the image: $beside"
    [ -z "$(ls -A "$WORK/tmp")" ] || case_failed "left in TMPDIR: $(ls -A "$WORK/tmp")"
}

unchanged() {
    cmp -s "$hdd" "${base:-$base_hdd}" || case_failed "the image was changed"
}

# dosbox_sees: DOSBox mounts the image as its C: (imgmount) and lists and copies every
# directory of $c: the same names, sizes and bytes.
dosbox_sees() {
    if ! command -v dosbox >/dev/null; then
        echo "DOSBox check skipped: dosbox is not installed"
        return
    fi
    local out=$WORK/dosbox
    rm -rf "$out" && mkdir -p "$out"
    image_check dosbox-conf "$hdd" "$geometry" "$c" "$out" >"$WORK/dosbox.conf"
    HOME=$WORK/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 \
        dosbox -conf "$WORK/dosbox.conf" -noconsole >"$WORK/dosbox.log" 2>&1 ||
        { case_failed "DOSBox failed: $(tail -5 "$WORK/dosbox.log")"; return; }
    local diff
    diff=$(image_check dosbox-compare "$c" "$out") || case_failed "DOSBox sees otherwise: $diff"
}

full_script() {
    dialogue a yyyyyyyyy
    demo_next_disk 2
    demo_next_disk 3
    demo_complete "$(kb $full_mask "$WORK/disks" --cluster $cluster)"
}

# ---------------------------------------------------------------------------------------
# The checks after a run that completed: the installer's own, then those of the files.
hdd_completed() {
    expect_status 0 || return 1
    clean_stderr
    completed
    grep -qF "Thank you for supporting our products." "$WORK/$case.out" || case_failed "no thanks"
    fsck_clean "$hdd"
    copy_out "$hdd"
    tree $full_mask "$c"
    windows --progman --autoopen-no --bmp "$bmp" --ico "$bmp"
    no_local_copy
    nothing_left
}

case_full() {
    case=full
    full_script >"$WORK/$case.script"
    drive_c=$hdd@1 run $case "$WORK/disks"
    hdd_completed || return
    dosbox_sees
    cp "$hdd" "$WORK/complete.img"
}

case_abort() {
    case=abort
    exit_at_next_disk a yyyyyyyyy >"$WORK/$case.script"
    run $case "$WORK/disks"
    expect_status 1 || return
    clean_stderr
    abort_texts
    unchanged
    nothing_left
}

# While the exit question stands over the copy of an archive to C:\TEMP: that copy is in the
# image's work copy (a file of the volume, none on the host), and the image is untouched.
copy_in_work_copy() {
    local listing
    listing=$(mdir -b -i "$hdd.vlmsetup-work@@$offset" ::/TEMP 2>&1) ||
        { case_failed "no work copy with C:\TEMP while the copy is made: $listing"; return; }
    echo "$listing" | grep -qi '\.VLM$' || case_failed "no archive copy in C:\TEMP: $listing"
    unchanged
}

case_stop() {
    local sig
    for sig in TERM HUP INT; do
        case=stop$sig
        exit_question_during_copy >"$WORK/$case.script"
        at_question=copy_in_work_copy held_at_question $sig
        expect_status 1 || continue
        abort_texts
        unchanged
        nothing_left
    done
}

# A 30 KB volume without partition table (a superfloppy) as C:, too small for the files;
# the directories of the first disk's files are there already, so that it is a file that
# finds the disk full.
case_fulldisk() {
    case=fulldisk
    local small=$WORK/small.img d dirs=(::/WINDOWS ::/TEMP ::/VELMORA)
    for d in README INCLUDE BIN LIB LIB/COMPACT LIB/LARGE LIB/MEDIUM LIB/SMALL LIB/VIRTUAL \
        SAMPLES SAMPLES/HELLO; do dirs+=("::/VELMORA/$d"); done
    mformat -C -T 60 -h 2 -s 15 -c 1 -r 2 -i "$small" :: >/dev/null 2>&1 &&
        mmd -i "$small" "${dirs[@]}" &&
        mcopy -m -i "$small" "$WORK/orig"/*.INI ::/WINDOWS/ || { case_failed "mformat"; return; }
    {
        dialogue a yyyyyyyyy space
        echo "expect Fatal Error - Press Escape to Exit to System"
        echo 'expect Error writing file (Full disk?) - c:\velmora\'
        echo "snapshot full disk"
        echo "key Esc"
    } >"$WORK/$case.script"
    base=$small run $case "$WORK/disks"
    expect_status 1 || return
    clean_stderr
    base=$small unchanged
    nothing_left
}

# The question for a disk that refuses a change, with the reason on its two rows below,
# answered Abort.
refused_question() {
    demo_opening
    echo "expect Disk Error : Abort  Retry  Ignore ?"
    echo "expect-at 2 43 hdd.img : $1"
    echo "expect-at 3 43 $2"
    echo "snapshot refused"
    echo "key a"
}

case_refused() {
    case=readonly
    refused_question "the image file is" "read-only" >"$WORK/$case.script"
    cp "$base_hdd" "$hdd" && chmod 444 "$hdd"
    if [ -w "$hdd" ]; then
        echo "read-only case skipped: the user may write a read-only file (root)"
    else
        keep_image=1 run $case "$WORK/disks"
        expect_status 1 || true
        clean_stderr
        unchanged
        nothing_left
    fi
    chmod 644 "$hdd"

    case=locked
    if ! command -v flock >/dev/null; then
        echo "locked case skipped: flock is not installed"
        return
    fi
    refused_question "the image is being" "written by another run of the" >"$WORK/$case.script"
    cp "$base_hdd" "$hdd"
    # Another run's lock: a process that holds the image locked until it is ended.
    (exec 9<"$hdd" && flock -x 9 && exec sleep 600) &
    local holder=$!
    sleep 0.5
    keep_image=1 run $case "$WORK/disks"
    kill $holder 2>/dev/null
    wait $holder 2>/dev/null
    expect_status 1 || return
    clean_stderr
    unchanged
    nothing_left
}

# The reset of the development environment's settings inside the image: VDE.CFG goes from
# the directory INIT names and from \VELMORA\BIN, the files beside them stay.
case_vde() {
    case=vde
    base=$WORK/vde-base.img
    cp "$base_hdd" "$base"
    echo "[vde]" >"$WORK/VDE.CFG"
    echo "kept" >"$WORK/KEEP.TXT"
    mmd -i "$base@@$offset" ::/CFG ::/VELMORA ::/VELMORA/BIN &&
        mcopy -i "$base@@$offset" "$WORK/VDE.CFG" "$WORK/KEEP.TXT" ::/CFG/ &&
        mcopy -i "$base@@$offset" "$WORK/VDE.CFG" "$WORK/KEEP.TXT" ::/VELMORA/BIN/ ||
        { case_failed "mcopy"; return; }
    {
        dialogue a yyyyyyyyy
        demo_next_disk 2
        demo_next_disk 3
        demo_complete
    } >"$WORK/$case.script"
    INIT='C:\CFG' run $case "$WORK/disks"
    expect_status 0 || return
    clean_stderr
    fsck_clean "$hdd"
    local dir left
    for dir in CFG VELMORA/BIN; do
        left=$(mdir -b -i "$hdd@@$offset" "::/$dir" 2>&1)
        echo "$left" | grep -qi 'VDE\.CFG' && case_failed "VDE.CFG left in $dir"
        echo "$left" | grep -qi 'KEEP\.TXT' || case_failed "KEEP.TXT gone from $dir: $left"
    done
    nothing_left
    unset base
}

# ---------------------------------------------------------------------------------------
# SIGKILL at 20 points, by strace's fault injection: at the Nth write (pwrite64) of a run,
# at the copy that makes the work copy, at the rename that puts it in place (before it is
# done), and at the sync of the directory after it.
case_kill() {
    case=kill
    local strace
    strace=$(command -v strace) || { echo "kill case skipped: strace is not installed"; return; }
    [ -f "$WORK/complete.img" ] || { case_failed "no complete run to compare with"; return; }
    if ! "$strace" -f -qq -o /dev/null true 2>/dev/null; then
        echo "kill case skipped: strace does not work here"
        return
    fi
    full_script | demo_keys >"$WORK/$case.script"
    export ASAN_OPTIONS=detect_leaks=0 # LeakSanitizer does not run under a tracer
    # The writes of a complete run.
    wrap="$strace -f -qq -o $WORK/trace.txt -e trace=pwrite64" run $case "$WORK/disks"
    local writes
    writes=$(grep -c 'pwrite64(' "$WORK/trace.txt")
    [ "$writes" -gt 100 ] || { case_failed "only $writes writes in a complete run"; return; }
    files_of "$WORK/complete.img" "$WORK/complete.files"
    local seed=${KILL_SEED:-$RANDOM} points=() i
    RANDOM=$seed
    for ((i = 0; i < 17; i++)); do points+=("pwrite64:$((1 + (RANDOM * 32768 + RANDOM) % writes))"); done
    points+=("copy_file_range:1" "rename:1" "fsync:2")
    local point originals=0 completes=0
    for point in "${points[@]}"; do
        wrap="$strace -f -qq -o /dev/null -e trace=${point%%:*} -e inject=${point%%:*}:signal=KILL:when=${point#*:}" \
            run $case "$WORK/disks"
        if cmp -s "$hdd" "$base_hdd"; then
            originals=$((originals + 1))
        else
            files_of "$hdd" "$WORK/killed.files"
            if volume_clean "$hdd" && diff -r "$WORK/killed.files" "$WORK/complete.files" >/dev/null; then
                completes=$((completes + 1))
                [ -z "$(find "$WORK" -maxdepth 1 -name '*.vlmsetup-work')" ] ||
                    case_failed "a work copy beside the complete result ($point)"
            else
                case_failed "killed at $point (seed $seed): the image is neither the original nor the complete result"
            fi
        fi
        [ -z "$(ls -A "$WORK/tmp")" ] || case_failed "left in TMPDIR after a kill at $point"
    done
    echo "killed at ${#points[@]} points: $originals left the original, $completes the complete result"
    [ $originals -gt 0 ] && [ $completes -gt 0 ] ||
        case_failed "the points did not reach both sides of the rename (seed $seed)"

    # A run killed while writing leaves its work copy; the next run takes its place.
    export ASAN_OPTIONS=detect_leaks=0
    wrap="$strace -f -qq -o /dev/null -e trace=pwrite64 -e inject=pwrite64:signal=KILL:when=$((writes / 2))" \
        run $case "$WORK/disks"
    unset ASAN_OPTIONS
    [ -n "$(find "$WORK" -maxdepth 1 -name '*.vlmsetup-work')" ] ||
        case_failed "no work copy left by a kill"
    case=afterkill
    full_script >"$WORK/$case.script"
    keep_image=1 run $case "$WORK/disks"
    hdd_completed
}

# CASES="full kill" runs some of them (kill needs full's result).
for case in ${CASES:-full abort stop fulldisk refused vde kill}; do
    "case_$case"
done
exit $failed
