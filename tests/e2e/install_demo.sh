#!/usr/bin/env bash
# Whole installations of the demo product by the real installer on the script driver, each
# from the welcome pages to the exit, on disks built from demo/disks.manifest and a fresh C:
# holding WINDOWS (WIN.INI, PROGMAN.INI, WMT.INI) and TEMP, as scripts/demo.sh sets them up:
#   full      every option Yes on the 386, all memory models, the Windows tools with their
#             settings; disks 1, 2, 3
#   order     the same selection with disk 3 inserted before disk 2
#   small     OS/2 with the Small model, no Windows; disk 3 (nothing needed) before disk 2
#   nodisk1   the 32-bit DOS target alone: the readme disk has nothing it needs
#   latereadme started with disk 2 in the drive: the readme archive is installed when disk 1
#             is met
#   noreadme  the same with no readme archive on any disk: the warning at the end, the
#             installation goes on without readme files
#   reinsert  disk 1 left in the drive at the prompt: the already-installed warning
#   diskkey   F12 at the overwrite question in the middle of disk 1: no disk changes; the
#             script's disk command there waits for the prompt
#   abortcopy Escape and Yes while the first archive is copied to C:\TEMP
#   abortdisk Escape and Yes at the prompt for the next disk
#   damaged   a flipped byte in the data of a member on disk 3: the question is answered No,
#             the rest of that archive is left out, the checksum notice follows the loop
#   again     the full installation a second time over the first: one overwrite question,
#             the Program Manager group not added twice
#   fulldisk  a 12000-byte C:: the space question, then the full-disk fatal error; no file
#             is left cut short under its name
#   windir    no win.ini on PATH: the Windows directory is asked for
#   stopsignal SIGTERM, SIGHUP, SIGINT at the exit question during the copy to C:\TEMP
#   stopexpand Yes, SIGTERM, SIGHUP, SIGINT at the exit question during the expansion of the
#             first readme file: neither that file cut short nor its temporary file is left
#   filelimit files held to 1 Kb (ulimit -f): the write error, not SIGXFSZ, and no file
#             cut short under its name
#   settings  the Windows settings files as other tools leave them: PROGMAN.INI with a
#             Ctrl-Z and binary bytes after a section behind [Groups], WMT.INI a hard link
#             to a file outside C:
#   highnames disks made by hand with member and archive names from code page 437's upper
#             half, TEMP on the disk's own directory (as its host path, then as A:\): every
#             file installed exactly, the disks' files unchanged
# The installed tree is compared with what the manifest and the archive masks give for the
# selection (install_helpers/install_check.py): exactly those files, with the original
# contents and the manifest's times. On a failure the screen logs are kept and named;
# KEEP_WORK=1 keeps the whole work directory.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
. "$(dirname "${BASH_SOURCE[0]}")/lib/demo_keys.bash"
need_vlmsetup
need_vlmpack
setup=$VLMSETUP_BIN
command -v python3 >/dev/null || { echo "skipped: python3 missing"; exit 77; }
src=${VLM_SOURCE_DIR:?}
manifest=$src/demo/disks.manifest
install_check() { python3 "$(dirname "${BASH_SOURCE[0]}")/install_helpers/install_check.py" "$@"; }
# sed_text TEXT: TEXT as it stands in the replacement of a sed s|...|...| (a path with any
# characters; a manifest word in double quotes may hold blanks).
sed_text() { printf '%s\n' "$1" | sed 's/[\\|&]/\\&/g'; }

# After a failure the screen logs and standard errors are kept beside the build.
keep=0
at_exit() {
    if [ $keep = 1 ]; then
        local logs=${VLM_BINARY_DIR:-/tmp}/install_demo-logs
        rm -rf "$logs" && mkdir -p "$logs" && cp "$WORK"/*.screens "$WORK"/*.err "$logs"/ 2>/dev/null
        echo "screen logs kept in $logs"
    fi
}
# case_failed MESSAGE: names a failure of the current case; the test goes on, to end with
# `exit $failed`.
case_failed() {
    echo "FAILED ($case): $*"
    failed=1
    keep=1
}

"$pack" build "$manifest" "$WORK/disks" >"$WORK/pack.log" 2>&1 || { cat "$WORK/pack.log"; exit 1; }
case $WORK in *:*) echo "skipped: the work directory holds a ':'"; exit 77 ;; esac

# The Windows files as the test installs them, with an old time of their own, so that the
# backup's time can be told from the time of the run.
mkdir -p "$WORK/orig"
cp "$src/demo/windows/WIN.INI" "$src/demo/windows/PROGMAN.INI" "$src/demo/windows/WMT.INI" "$WORK/orig/"
touch -d "1992-03-10 12:00:00" "$WORK/orig"/*

for name in $(compgen -e); do
    case "$name" in VLMSETUP_*) unset "$name" ;; esac
done
unset TMP INIT NO_COLOR

# Selection masks (the installer's bit layout); the processor is an 80386.
SEL_WINDOWS_DIR=0x1 SEL_COMMON=0x2 OPT_DOS16=0x4 OPT_DOS32=0x8 OPT_OS2=0x10 OPT_EXT286=0x20
OPT_WINDOWS=0x40 OPT_LIBSRC=0x80 OPT_DEBUGGER=0x100 OPT_TOOLKIT=0x200 OPT_HELP=0x800
SEL_CONFIRMED=0x1000 CPU=0x6000 SMALL=0x8000 LARGE=0x40000 ALL_MODELS=0xF8000
full_mask=$((SEL_WINDOWS_DIR | SEL_COMMON | OPT_DOS16 | OPT_DOS32 | OPT_OS2 | OPT_EXT286 |
    OPT_WINDOWS | OPT_LIBSRC | OPT_DEBUGGER | OPT_TOOLKIT | OPT_HELP | SEL_CONFIRMED | CPU |
    ALL_MODELS))
small_mask=$((SEL_COMMON | OPT_OS2 | SEL_CONFIRMED | CPU | SMALL))
dos32_mask=$((OPT_DOS32 | SEL_CONFIRMED | CPU | LARGE))
bmp=$demo_bmp

# dialogue MODEL_KEYS ANSWERS [WORD...]: the demo's dialogue (lib/demo_keys.bash) on the
# demo's disks, whose title has the version 3.00r5.
dialogue() { demo_dialogue "$@" title=3.00r5; }

# insert_after LINE TEXT [PREVIOUS]: copies the script on standard input, with the lines of
# TEXT after the first line that equals LINE (and follows a line equal to PREVIOUS).
insert_after() {
    awk -v line="$1" -v text="$2" -v previous="${3-}" -v any="${3+x}" '
        {print}
        !done && $0 == line && (any == "" || prev == previous) {print text; done = 1}
        {prev = $0}'
}

# run NAME DISKS_DIR [DISK...]: a fresh C: (unless keep_c=1), then the installer on the
# script NAME.script with A: on the disks of DISKS_DIR (1 2 3 unless given; the first is
# in the drive and is the current drive), PATH on C:\WINDOWS (host_path instead, when set)
# and TEMP on C:\TEMP (temp_dir instead, when set); C: is a disk of size_c bytes when that
# is set, and the files it writes are held to limit_f Kb (ulimit -f) when that is set. Sets
# status; stdout and stderr in NAME.out and NAME.err, the installer's process number in
# NAME.pid.
run() {
    local name=$1 disks=$2 a="" n
    shift 2
    [ $# = 0 ] && set -- 1 2 3
    for n; do a+=${a:+:}$disks/disk$n; done
    c=$WORK/c
    if [ "${keep_c:-0}" != 1 ]; then
        rm -rf "$c"
        mkdir -p "$c/WINDOWS" "$c/TEMP"
        cp -p "$WORK/orig"/* "$c/WINDOWS/"
    fi
    (
        [ -n "${size_c:-}" ] && export VLMSETUP_DRIVE_SIZE_C=$size_c
        [ -n "${limit_f:-}" ] && ulimit -f "$limit_f"
        cd "$disks/disk$1" || exit
        VLMSETUP_DRIVE_A="$a" \
            VLMSETUP_DRIVE_C="$c" PATH="${host_path:-$c/WINDOWS:$PATH}" TEMP="${temp_dir:-$c/TEMP}" \
            VLMSETUP_SCRIPT="$WORK/$name.script" VLMSETUP_SCREEN_LOG="$WORK/$name.screens" \
            "$setup" >"$WORK/$name.out" 2>"$WORK/$name.err" &
        echo $! >"$WORK/$name.pid"
        wait $!
    )
    status=$?
}

# expect_status N: false after a failure, so that the case's further checks are left out.
expect_status() {
    [ "$status" = "$1" ] && return 0
    case_failed "exit status $status, expected $1"
    cat "$WORK/$case.err"
    return 1
}

# No line of the script left unused or failed.
clean_stderr() {
    [ -s "$WORK/$case.err" ] && case_failed "standard error: $(cat "$WORK/$case.err")"
}

completed() {
    grep -qF "VLMSETUP complete." "$WORK/$case.out" || case_failed "no \"VLMSETUP complete.\" in: $(cat "$WORK/$case.out")"
}

# tree MASK DRIVE_C [--drop ...]: the installed files, the readme files, the Windows-directory files.
tree() {
    local out
    out=$(install_check tree "$manifest" "$@" 2>&1) || case_failed "installed tree: $out"
    [ "$(find "$c" -maxdepth 1 -iname velmora -type d | wc -l)" = 1 ] || case_failed "no C:\\VELMORA"
    local readme
    readme=$(find "$c" -ipath "$c/velmora/readme/*" -type f | wc -l)
    [ "$readme" = "${readme_files:-4}" ] ||
        case_failed "$readme readme files in C:\\VELMORA\\README, expected ${readme_files:-4}"
}

no_local_copy() {
    [ -z "$(ls -A "$c/TEMP")" ] || case_failed "left in C:\\TEMP: $(ls -A "$c/TEMP")"
    local copies
    copies=$(find "$c" -iname '*.vlm')
    [ -z "$copies" ] || case_failed "archive copies left: $copies"
}

windows() {
    local out
    out=$(install_check windows "$WORK/orig" "$c/WINDOWS" "$@" 2>&1) || case_failed "Windows directory: $out"
}

kb() { install_check kb "$manifest" "$@"; }

# whole MASK: after a run that ended part way, every file under C:\VELMORA is one of the
# selection and whole, and no temporary file of a member is left anywhere on C:.
whole() {
    local out
    out=$(install_check whole "$manifest" "$1" "$c" 2>&1) || case_failed "left part way: $out"
    out=$(find "$c" -name '*.$$$')
    [ -z "$out" ] || case_failed "temporary files left: $out"
}

# A snapshot NAME of the screen log, as its 25 text rows.
snapshot_text() {
    awk -v want="--- $2 ---" '$0 == want {n = 25; next} n > 0 {print; n--}' "$WORK/$1.screens"
}

# ---------------------------------------------------------------------------------------
# Installations that run to the end and differ only in the selection and the disk order.
# name | model keys | answers | disks inserted at the prompts, in order (N, or N:SNAPSHOT to
# take a snapshot at that prompt first) | selection mask | Windows directory check | how
# the demo disks split the selection (install_check disks) | snapshot at a prompt that must not show
# "Disk not needed" | snapshot at a prompt that must show it
plain_cases=(
    "full|a|yyyyyyyyy|2:disk 1 done,3|$full_mask|--progman --autoopen-no --bmp $bmp --ico $bmp||disk 1 done|"
    "order|a|yyyyyyyyy|3,2|$full_mask|--progman --autoopen-no --bmp $bmp --ico $bmp|||"
    # OS/2 needs the shared part on disk 1 and the rest on disk 2; disk 3 has nothing for it.
    "small|s|nnynnnnnn|3:disk 1 done,2:disk 3 not needed|$small_mask|--unchanged|1 1 2 5 3 0|disk 1 done|disk 3 not needed"
    # The 32-bit DOS target alone (its memory models add nothing): all three archives are on
    # disk 2, so the readme disk, scanned first, is not needed.
    "nodisk1|l|nynnnnnnn|2:disk 1 not needed|$dos32_mask|--unchanged|1 0 2 3 3 0||disk 1 not needed"
)

# The checks after an installation that ran to its end: status 0, every script line used,
# the completion text and the thanks, the installed tree for MASK, the Windows directory
# (the further arguments), no local copy left.
completed_checks() {
    local mask=$1
    shift
    expect_status 0 || return 1
    clean_stderr
    completed
    grep -qF "Thank you for supporting our products." "$WORK/$case.out" || case_failed "no thanks"
    tree "$mask" "$c"
    windows "$@"
    no_local_copy
}

plain_case() {
    local models answers disks mask windows_check split needed not_needed entry prompts
    IFS='|' read -r case models answers disks mask windows_check split needed not_needed <<<"$1"
    if [ -n "$split" ]; then
        [ "$(install_check disks "$manifest" "$mask" | tr '\n' ' ')" = "$split " ] ||
            case_failed "the demo disks no longer split this selection as $split"
    fi
    {
        dialogue "$models" "$answers"
        IFS=, read -r -a prompts <<<"$disks"
        for entry in "${prompts[@]}"; do
            if [[ $entry == *:* ]]; then demo_next_disk "${entry%%:*}" "${entry#*:}"; else demo_next_disk "$entry"; fi
        done
        demo_complete "$(kb "$mask" "$WORK/disks")"
    } >"$WORK/$case.script"
    run "$case" "$WORK/disks"
    # shellcheck disable=SC2086 # the check's options are words
    completed_checks "$mask" $windows_check || return
    if [ -n "$needed" ]; then
        snapshot_text "$case" "$needed" | grep -q "Disk not needed" && case_failed "a needed disk was not needed at \"$needed\""
    fi
    if [ -n "$not_needed" ]; then
        snapshot_text "$case" "$not_needed" | grep -q "│ Disk not needed. Insert next disk" ||
            case_failed "no \" Disk not needed.\" at \"$not_needed\""
    fi
}

# ---------------------------------------------------------------------------------------
# The two abort texts, in this order, and no completion text.
abort_texts() {
    local out
    out=$(cat "$WORK/$case.out")
    case "$out" in
    *"NB VLMSETUP may have created some unwanted subdirectories and\\or files"*"Installation aborted at user request"*) ;;
    *) case_failed "no abort texts in: $out" ;;
    esac
    grep -qF "VLMSETUP complete." "$WORK/$case.out" && case_failed "completion text after an abort"
}

# Escape reaches the installer while it copies the first needed archive (COMMON.VLM) to
# C:\TEMP: Yes deletes the half-made copy and names it between the two abort texts.
case_abortcopy() {
    case=abortcopy
    {
        dialogue s nnynnnnnn
        echo "now key Esc"
        echo "expect want to exit ?"
        echo "expect ing archive ..."  # "Copying archive ...", partly under the question
        echo "snapshot exit question"
        echo "key y"
    } >"$WORK/$case.script"
    run $case "$WORK/disks"
    expect_status 1 || return
    clean_stderr
    abort_texts
    grep -qF 'NB VLMSETUP may have created some unwanted subdirectories and\or files' "$WORK/$case.out" &&
        sed -n '/^NB VLMSETUP/,/Installation aborted/p' "$WORK/$case.out" |
        grep -qxF 'Deleted temporary file C:\TEMP\COMMON.VLM' ||
        case_failed "no \"Deleted temporary file C:\\TEMP\\COMMON.VLM\" between the abort texts: $(cat "$WORK/$case.out")"
    no_local_copy
}

# ---------------------------------------------------------------------------------------
# exit_at_next_disk MODEL OPTIONS: the script of an installation that answers the dialogue
# so and, at the prompt for the next disk, leaves by Escape and Yes.
exit_at_next_disk() {
    dialogue "$1" "$2"
    echo "expect Insert next disk"
    echo "key Esc"
    echo "expect want to exit ?"
    echo "key y"
}

case_abortdisk() {
    case=abortdisk
    exit_at_next_disk s nnynnnnnn >"$WORK/$case.script"
    run $case "$WORK/disks"
    expect_status 1 || return
    clean_stderr
    abort_texts
    grep -qF "temporary file" "$WORK/$case.out" && case_failed "a temporary file named with no copy made"
    no_local_copy
    windows --unchanged
}

# ---------------------------------------------------------------------------------------
# WINSAMP.VLM on disk 3: its second member's data is damaged. The copy in C:\TEMP fails its
# sum first (the member is expanded again from the floppy, without a question); from the
# floppy the question comes, with the disk's notice still up. No: the first member stays,
# the damaged one and the rest of the archive are left out, the installation goes on.
case_damaged() {
    case=damaged
    cp -r "$WORK/disks" "$WORK/damaged"
    install_check damage "$WORK/damaged/disk3/WINSAMP.VLM" 1
    "$pack" test "$WORK/damaged/disk3/WINSAMP.VLM" >/dev/null 2>&1 && case_failed "the archive was not damaged"
    {
        dialogue a yyyyyyyyy
        demo_next_disk 2
        demo_next_disk 3
        echo "expect CRC Error processing file"
        echo "expect Exit to system ?"
        echo "expect Disk 3: Windows tools"
        echo "snapshot checksum question"
        echo "key n"
        demo_complete "$(kb $full_mask "$WORK/disks" --drop WINSAMP.VLM:1)"
        echo "expect There were CRC errors found during installation."
        echo "expect inconvenience caused. Press any key or mouse click to continue."
        echo "key Enter"
    } >"$WORK/$case.script"
    run $case "$WORK/damaged"
    expect_status 0 || return
    clean_stderr
    completed
    tree $full_mask "$c" --drop WINSAMP.VLM:1
    windows --progman --autoopen-no --bmp "$bmp" --ico "$bmp"
    no_local_copy
}

# ---------------------------------------------------------------------------------------
# The installer started with disk 2 in the drive (A: holds disk 2, disk 3, disk 1, in that
# order, so "disk 2" of the script is the demo's disk 3): nothing is said of the readme
# archive at the start, and it is installed when disk 1 is met; its files can be read from
# then on.
case_latereadme() {
    case=latereadme
    {
        dialogue s nnynnnnnn noreadme
        demo_next_disk 2 "disk 2 done"
        demo_next_disk 3 "disk 3 not needed"
        echo "expect [ to  Readme  click  here ]"
        demo_complete "$(kb $small_mask "$WORK/disks")"
    } >"$WORK/$case.script"
    run $case "$WORK/disks" 2 3 1
    expect_status 0 || return
    clean_stderr
    completed
    tree $small_mask "$c"
    windows --unchanged
    no_local_copy
    grep -q "Unable to open file" "$WORK/$case.screens" && case_failed "a warning of the readme archive"
    snapshot_text $case "disk 3 not needed" | grep -q "│ Disk not needed. Insert next disk" ||
        case_failed "no \" Disk not needed.\" after disk 3"
}

# The same with no readme archive on any disk of the set: the warning comes when the disks
# are done, and the installation ends without readme files.
case_noreadme() {
    case=noreadme
    rm -rf "$WORK/noreadme"
    cp -r "$WORK/disks" "$WORK/noreadme"
    rm "$WORK/noreadme/disk1/readme.z"
    {
        dialogue s nnynnnnnn noreadme
        demo_next_disk 2 "disk 2 done"
        demo_next_disk 3 "disk 3 not needed"
        echo 'expect Unable to open file, a:.\readme.z, readme files  unavailable'
        echo "key Enter"
        echo "expect readme files  unavailable"
        demo_complete "$(kb $small_mask "$WORK/disks" --drop README.Z:0)"
    } >"$WORK/$case.script"
    run $case "$WORK/noreadme" 2 3 1
    expect_status 0 || return
    clean_stderr
    completed
    readme_files=0 tree $small_mask "$c" --drop README.Z:0
    windows --unchanged
    no_local_copy
    snapshot_text $case "readme step" | grep -q "Unable to open file" &&
        case_failed "the warning came at the start"
    snapshot_text $case "disk 3 not needed" | grep -q "│ Disk not needed. Insert next disk" ||
        case_failed "no \" Disk not needed.\" after disk 3"
}

# ---------------------------------------------------------------------------------------
# A file of disk 1's first archive (COMMON.VLM) exists already, so the overwrite question
# comes in the middle of disk 1. F12 there is refused (the disk stays); the script's disk
# command there waits for the next-disk prompt. Either way disk 1 is installed to its end
# and disk 2 after it.
case_diskkey() {
    local how
    for how in key command; do
        case=diskkey_$how
        c=$WORK/c
        rm -rf "$c"
        mkdir -p "$c/WINDOWS" "$c/TEMP" "$c/velmora/INCLUDE"
        cp -p "$WORK/orig"/* "$c/WINDOWS/"
        echo "an older header" >"$c/velmora/INCLUDE/VELMORA.H"
        {
            dialogue s nnynnnnnn
            echo "expect File exists. Do you want to"
            echo "expect overwrite existing files ?"
            if [ $how = key ]; then echo "key F12"; else echo "disk 2"; fi
            echo "key y"
            echo "expect Insert next disk"
            echo "expect in source drive and press a key"
            [ $how = key ] && echo "disk 2"
            echo "key Enter"
            echo "expect Installation complete. Press"
            echo "key Esc"
        } >"$WORK/$case.script"
        keep_c=1 run $case "$WORK/disks"
        expect_status 0 || continue
        clean_stderr
        completed
        tree $small_mask "$c"
        no_local_copy
    done
}

# ---------------------------------------------------------------------------------------
# Disk 1 left in the drive at the prompt: every scan of it warns that it has already been
# installed, until disk 2 is in the drive.
case_reinsert() {
    case=reinsert
    {
        dialogue s nnynnnnnn
        echo "expect Insert next disk"
        echo "key Enter"
        echo "expect This archive/disk has already been installed."
        echo "key Enter"
        echo "expect This archive/disk has already been installed."
        echo "disk 2"
        echo "key Enter"
        demo_complete "$(kb $small_mask "$WORK/disks")"
    } >"$WORK/$case.script"
    run $case "$WORK/disks"
    expect_status 0 || return
    clean_stderr
    completed
    tree $small_mask "$c"
    no_local_copy
}

# ---------------------------------------------------------------------------------------
# A second installation over the first: the overwrite question comes once, at the first
# readme file; after Yes nothing asks again. The group is registered already, so the
# Program Manager's files stay as the first run left them; the installed total counts no
# directories, as all exist.
case_again() {
    case=again
    {
        dialogue a yyyyyyyyy
        demo_next_disk 2
        demo_next_disk 3
        demo_complete "$(kb $full_mask "$WORK/disks")"
    } >"$WORK/$case.script"
    run $case "$WORK/disks"
    expect_status 0 || return
    mkdir -p "$WORK/first"
    cp -p "$c/WINDOWS"/PROGMAN.INI "$c/WINDOWS"/progman.bak "$c/WINDOWS"/WMT.INI "$c/WINDOWS"/WIN.INI "$WORK/first/"
    {
        dialogue a yyyyyyyyy overwrite
        demo_next_disk 2
        demo_next_disk 3
        demo_complete "$(kb $full_mask "$WORK/disks" --no-dirs)"
    } >"$WORK/$case.script"
    keep_c=1 run $case "$WORK/disks"
    expect_status 0 || return
    clean_stderr
    completed
    tree $full_mask "$c"
    no_local_copy
    local f
    for f in PROGMAN.INI progman.bak WMT.INI WIN.INI; do
        cmp -s "$WORK/first/$f" "$c/WINDOWS/$f" || case_failed "the second run changed $f"
    done
    [ "$(stat -c %Y "$c/WINDOWS/progman.bak")" = "$(stat -c %Y "$WORK/orig/PROGMAN.INI")" ] ||
        case_failed "progman.bak lost the time of the first progman.ini"
}

# ---------------------------------------------------------------------------------------
# C: is a 12000-byte disk: the space question is answered No (no further checks), nothing
# can be copied to C:\TEMP, and a file that does not fit ends the run with the fatal error,
# which waits for Escape alone: exit status 1, no abort texts, no completion.
case_fulldisk() {
    case=fulldisk
    {
        dialogue a yyyyyyyyy space
        echo "expect Fatal Error - Press Escape to Exit to System"
        echo 'expect Error writing file (Full disk?) - c:\velmora\'
        echo "snapshot full disk"
        echo "key Enter"
        echo "key Esc"
    } >"$WORK/$case.script"
    size_c=12000 run $case "$WORK/disks"
    expect_status 1 || return
    clean_stderr
    grep -qF "Thank you for supporting our products." "$WORK/$case.out" || case_failed "no thanks"
    grep -qE "VLMSETUP complete|NB VLMSETUP|aborted" "$WORK/$case.out" &&
        case_failed "completion or abort texts after the fatal error: $(cat "$WORK/$case.out")"
    no_local_copy
    whole $full_mask
    local used
    used=$(find "$c" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
    [ "$used" -le 12000 ] || case_failed "$used bytes on a 12000-byte C:"
}

# ---------------------------------------------------------------------------------------
# No win.ini on PATH: the Windows directory is asked for and the offered c:\windows taken;
# the write test leaves no file behind, and the group entry names the directory as typed.
case_windir() {
    case=windir
    {
        dialogue a yyyyyyyyy | insert_after "key y" "expect Unable to locate the MS WINDOWS sub-directory.
expect Enter the DRIVE and PATH of a directory to use:
expect c:\\windows
key Enter" "expect Windows tools ?"
        demo_next_disk 2
        demo_next_disk 3
        demo_complete "$(kb $full_mask "$WORK/disks")"
    } >"$WORK/$case.script"
    host_path=/usr/bin:/bin run $case "$WORK/disks"
    expect_status 0 || return
    clean_stderr
    completed
    tree $full_mask "$c"
    windows --progman --autoopen-no --bmp "$bmp" --ico "$bmp"
    no_local_copy
    grep -qF 'Group5=c:\windows\vlm30.grp' "$c/WINDOWS/PROGMAN.INI" ||
        case_failed "progman.ini: $(tr -d '\r' <"$c/WINDOWS/PROGMAN.INI" | tail -n 1)"
    [ -e "$c/WINDOWS/\$\$" ] && case_failed "the write test file \$\$ was left"
}

# ---------------------------------------------------------------------------------------
# SIGTERM, SIGHUP and SIGINT from outside end the run as Yes to the exit question does: here
# while the exit question stands over the half-made copy of COMMON.VLM in C:\TEMP. The
# screen log is a FIFO that the test stops reading at the question, so that the installer is
# held there (writing the snapshots that follow) when the signal comes; the script's answer
# after them is never used.
# held_at_question SIG: runs the script $case.script, which ends with the exit question on
# the screen ("snapshot at the question"), holds the installer there and sends it SIG; the
# command $at_question, when set, runs while it is held.
held_at_question() {
    local sig=$1 line runner drain i
    for ((i = 0; i < 40; i++)); do echo "snapshot held"; done >>"$WORK/$case.script"
    echo "key n" >>"$WORK/$case.script"
    rm -f "$WORK/$case.screens"
    mkfifo "$WORK/$case.screens"
    (
        run $case "$WORK/disks"
        exit "$status"
    ) &
    runner=$!
    # Opened for reading and writing, so that the opening never blocks and a run that
    # does not get to the question is noticed by the time-out of the reading.
    exec 3<>"$WORK/$case.screens"
    while IFS= read -r -t 60 -u 3 line && [ "$line" != "--- at the question ---" ]; do :; done
    [ "$line" = "--- at the question ---" ] || case_failed "the run did not reach the question"
    [ -n "${at_question:-}" ] && $at_question
    kill -s "$sig" "$(cat "$WORK/$case.pid")"
    cat <&3 >/dev/null &
    drain=$!
    wait "$runner"
    status=$?
    kill "$drain" 2>/dev/null
    wait "$drain" 2>/dev/null
    exec 3<&-
    rm -f "$WORK/$case.screens"
}

# exit_question_during_copy: the script of an installation (Small model, one option) that
# presses Escape as soon as it can, during the first archive's copy, and waits at the exit
# question.
exit_question_during_copy() {
    dialogue s nnynnnnnn
    echo "now key Esc"
    echo "expect want to exit ?"
    echo "snapshot at the question"
}

case_stopsignal() {
    local sig
    for sig in TERM HUP INT; do
        case=stop$sig
        exit_question_during_copy >"$WORK/$case.script"
        held_at_question $sig
        expect_status 1 || continue
        grep -qvF "key n: not used, the program has ended" "$WORK/$case.err" &&
            case_failed "standard error: $(cat "$WORK/$case.err")"
        abort_texts
        sed -n '/^NB VLMSETUP/,/Installation aborted/p' "$WORK/$case.out" |
            grep -qxF 'Deleted temporary file C:\TEMP\COMMON.VLM' ||
            case_failed "no \"Deleted temporary file C:\\TEMP\\COMMON.VLM\" between the abort texts: $(cat "$WORK/$case.out")"
        no_local_copy
    done
}

# ---------------------------------------------------------------------------------------
# The exit question while the first readme file (README\README.TXT, 2288 bytes, read from
# the floppy) is expanded: Yes, or SIGTERM, SIGHUP or SIGINT from outside, ends the run with
# the abort texts, and neither that file cut short under its name nor its temporary file is
# left.
case_stopexpand() {
    local how
    for how in y TERM HUP INT; do
        case=stopexpand_$how
        {
            dialogue s nnynnnnnn | sed '/^expect Readme files installed/,$d'
            echo "now key Esc"
            echo "expect want to exit ?"
            echo "expect ME.TXT"  # the member's name in the status window, partly covered
            echo "snapshot at the question"
        } >"$WORK/$case.script"
        if [ $how = y ]; then
            echo "key y" >>"$WORK/$case.script"
            run $case "$WORK/disks"
        else
            held_at_question $how
        fi
        expect_status 1 || continue
        grep -qvF "key n: not used, the program has ended" "$WORK/$case.err" &&
            case_failed "standard error: $(cat "$WORK/$case.err")"
        abort_texts
        no_local_copy
        whole $small_mask
    done
}

# ---------------------------------------------------------------------------------------
# Files held to 1 Kb (ulimit -f 1): the first file larger than that, the readme text, cannot
# be written; the write fails and the installer says so, as for a full disk, instead of
# being ended by SIGXFSZ.
case_filelimit() {
    case=filelimit
    {
        dialogue a yyyyyyyyy | sed '/^expect Readme files installed/,$d'
        echo "expect Fatal Error - Press Escape to Exit to System"
        echo 'expect Error writing file (Full disk?)'
        echo "key Esc"
    } >"$WORK/$case.script"
    limit_f=1 run $case "$WORK/disks"
    expect_status 1 || return
    clean_stderr
    grep -qF "Thank you for supporting our products." "$WORK/$case.out" || case_failed "no thanks"
    no_local_copy
    whole $full_mask
}

# ---------------------------------------------------------------------------------------
# Disks made by hand: member names with bytes from 0x80 up (on the readme disk, disk 2 and
# disk 3) and an archive whose own name has one, installed with TEMP on the directory of the
# disk being read, so that the local copy would be the archive itself.
case_highnames() {
    local manifest=$WORK/high.manifest variant
    sed -e "s|^source product|source \"$(sed_text "$src/demo/product")\"|" \
        -e 's|^  member readme/known.txt$|  member readme/known.txt README\\ÉTÉ.TXT|' \
        -e 's|^  member include/stdio.h$|  member include/stdio.h INCLUDE\\ESPAÑOL\\LÉAME.H|' \
        -e 's|^  member source/rtl/strlen.c$|  member source/rtl/strlen.c SOURCE\\RTL\\STRLÄNGE.C|' \
        -e 's|^  member samples/winhello/hello.cpp$|  member samples/winhello/hello.cpp SAMPLES\\WINHELLO\\HÉLLO.CPP|' \
        "$src/demo/disks.manifest" >"$manifest"
    [ "$(grep -c 'É\|Ñ\|Ä' "$manifest")" = 4 ] || case_failed "the demo manifest no longer has those members"
    rm -rf "$WORK/high"
    "$pack" build "$manifest" "$WORK/high" >"$WORK/high.log" 2>&1 || case_failed "build: $(cat "$WORK/high.log")"
    mv "$WORK/high/disk2/RTLSRC2.VLM" "$WORK/high/disk2/RTLSRÇ2.VLM" || return
    (cd "$WORK/high" && find . -type f -exec sha256sum {} + | sort) >"$WORK/high.sums"
    for variant in host dos; do
        case=highnames_$variant
        {
            dialogue a yyyyyyyyy
            demo_next_disk 2
            demo_next_disk 3
            demo_complete "$(kb $full_mask "$WORK/high")"
        } >"$WORK/$case.script"
        if [ $variant = host ]; then
            temp_dir=$WORK/high/disk1 run $case "$WORK/high"
        else
            temp_dir='A:\' run $case "$WORK/high"
        fi
        expect_status 0 || continue
        clean_stderr
        completed
        tree $full_mask "$c"
        windows --progman --autoopen-no --bmp "$bmp" --ico "$bmp"
        no_local_copy
        for f in "README/ÉTÉ.TXT" "INCLUDE/ESPAÑOL/LÉAME.H" "SOURCE/RTL/STRLÄNGE.C" "SAMPLES/WINHELLO/HÉLLO.CPP"; do
            [ -f "$c/velmora/$f" ] || case_failed "no C:\\VELMORA\\$f"
        done
        (cd "$WORK/high" && find . -type f -exec sha256sum {} + | sort) | cmp -s - "$WORK/high.sums" ||
            case_failed "the disks' files changed: $(cd "$WORK/high" && find . -type f | sort | tr '\n' ' ')"
    done
}

# ---------------------------------------------------------------------------------------
# The Windows settings files as other programs and the user leave them. PROGMAN.INI holds a
# section after [Groups], then a Ctrl-Z and 3072 bytes of every value: the new entry goes
# into [Groups] and every byte from the Ctrl-Z on stays as it was. WMT.INI is a hard link to
# a file outside C:, which keeps its bytes. Both keep their names as spelled.
case_settings() {
    case=settings
    local orig="$WORK/orig-settings" outside="$WORK/outside-settings"
    mkdir -p "$orig" "$outside"
    cp -p "$WORK/orig"/* "$orig/"
    {
        printf '\r\n[Restrictions]\r\nNoRun=0\r\n\032'
        python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(256)) * 12)'
    } >>"$orig/PROGMAN.INI"
    touch -d "1992-03-10 12:00:00" "$orig/PROGMAN.INI"
    rm -rf "$c" && mkdir -p "$c/WINDOWS" "$c/TEMP"
    cp -p "$orig"/* "$c/WINDOWS/"
    cp -p "$orig/WMT.INI" "$outside/X"
    rm "$c/WINDOWS/WMT.INI" && ln "$outside/X" "$c/WINDOWS/WMT.INI"
    {
        dialogue a yyyyyyyyy
        demo_next_disk 2
        demo_next_disk 3
        demo_complete "$(kb $full_mask "$WORK/disks")"
    } >"$WORK/$case.script"
    keep_c=1 run $case "$WORK/disks"
    expect_status 0 || return
    clean_stderr
    completed
    local out
    out=$(install_check windows "$orig" "$c/WINDOWS" --progman --autoopen-no --bmp "$bmp" --ico "$bmp" 2>&1) ||
        case_failed "Windows directory: $out"
    cmp -s "$outside/X" "$orig/WMT.INI" || case_failed "the file outside C: was written through WMT.INI"
    [ "$(find "$c/WINDOWS" -maxdepth 1 -name PROGMAN.INI | wc -l)" = 1 ] ||
        case_failed "PROGMAN.INI lost its spelling: $(ls "$c/WINDOWS" | tr '\n' ' ')"
}

# Sourced by another test for its set-up and helpers, it runs no case of its own.
[ "${BASH_SOURCE[0]}" != "$0" ] && return 0
for entry in "${plain_cases[@]}"; do
    plain_case "$entry"
done
for case in latereadme noreadme diskkey reinsert abortcopy abortdisk damaged again fulldisk windir stopsignal stopexpand filelimit highnames settings; do
    "case_$case"
done
exit $failed
