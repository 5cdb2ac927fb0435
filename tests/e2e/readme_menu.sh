#!/usr/bin/env bash
# A readme archive of 25 files, more than the readme menu has rows below its top, installed
# by the real installer on the script driver with no option chosen. At the completion
# prompt every file can be reached: the menu shows its first 18 names with an arrow on its
# lower frame line, Up from the first name wraps to the 25th and scrolls it into view, a key
# letter picks a name below the first page, and a press on the lower frame line scrolls the
# list for the mouse. Each pick shows that file's own text. A second installation over the
# first that answers No to every overwrite question still offers the 25 files that stayed.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
. "$(dirname "${BASH_SOURCE[0]}")/lib/demo_keys.bash"
need_vlmsetup
need_vlmpack
case $WORK in *:*) echo "skipped: the work directory holds a ':'"; exit 77 ;; esac

setup=$VLMSETUP_BIN
for name in $(compgen -e); do
    case "$name" in VLMSETUP_*) unset "$name" ;; esac
done
unset TEMP TMP INIT NO_COLOR

# The files A.TXT to Y.TXT, each saying which it is.
letters=(A B C D E F G H I J K L M N O P Q R S T U V W X Y)
mkdir -p "$WORK/product/readme" "$WORK/c"
{
    echo "source product"
    echo "version 23300"
    echo "time 1993-06-01T03:00:00"
    echo "disk 1"
    echo "readme"
    for l in "${letters[@]}"; do
        echo "This is readme file $l." >"$WORK/product/readme/$l.TXT"
        echo "  member readme/$l.TXT README\\$l.TXT"
    done
} >"$WORK/disks.manifest"
"$bin" build --allow-incomplete "$WORK/disks.manifest" "$WORK/disks" >"$WORK/pack.log" 2>&1 || fail "vlmpack build: $(cat "$WORK/pack.log")"

# The dialogue with no option chosen; the disk holds no distribution archive, so the title
# has no version of the product.
{
    demo_dialogue "" nnnnnnnnn title=3.0x
    cat <<'EOF'
expect Installation complete. Press
key r
expect-at 5 6 A.TXT
expect-at 22 6 R.TXT
expect-at 23 4 ╚
expect-at 23 11 ↓
snapshot first page
key Up
expect-at 22 6 Y.TXT
expect-at 23 11 ═
expect-at 4 11 ↑
snapshot wrapped to the last
key Enter
expect This is readme file Y.
key r
expect Installation complete. Press
key r
key w
expect This is readme file W.
key r
key r
click 23 8
expect-at 22 6 S.TXT
expect-at 5 6 B.TXT
click 22 8
expect This is readme file S.
snapshot the nineteenth
key Esc
EOF
} >"$WORK/script"

(
    cd "$WORK/disks/disk1" && VLMSETUP_DRIVE_A="$WORK/disks/disk1" VLMSETUP_DRIVE_C="$WORK/c" \
        VLMSETUP_SCRIPT="$WORK/script" VLMSETUP_SCREEN_LOG="$WORK/log" \
        "$setup" >"$WORK/out" 2>"$WORK/err"
)
status=$?
[ $status = 0 ] || { cat "$WORK/log" 2>/dev/null | tail -60; fail "exit status $status"; }
check '[ ! -s "$WORK/err" ]'
check 'grep -qF "VLMSETUP complete." "$WORK/out"'
check '[ "$(find "$WORK/c" -ipath "*/velmora/readme/*" -type f | wc -l)" = 25 ]'

# The second installation: the dialogue as before, No to the overwrite question of each
# readme file, then the menu lists every one of them and shows the one picked.
{
    sed '/^expect Readme files installed/,$d' "$WORK/script"
    for l in "${letters[@]}"; do
        echo "expect overwrite existing files ?"
        echo "key n"
    done
    cat <<'EOF'
expect Readme files installed. Press
key Enter
expect Installation complete. Press
expect to  Readme  click  here
key r
expect-at 5 6 A.TXT
key Up
expect-at 22 6 Y.TXT
key Enter
expect This is readme file Y.
snapshot kept readme
key Esc
EOF
} >"$WORK/again.script"
find "$WORK/c" -ipath "*/velmora/readme/*" -type f -exec touch -d 2001-01-01 {} +
(
    cd "$WORK/disks/disk1" && VLMSETUP_DRIVE_A="$WORK/disks/disk1" VLMSETUP_DRIVE_C="$WORK/c" \
        VLMSETUP_SCRIPT="$WORK/again.script" VLMSETUP_SCREEN_LOG="$WORK/again.log" \
        "$setup" >"$WORK/out" 2>"$WORK/err"
)
status=$?
[ $status = 0 ] || { tail -60 "$WORK/again.log" 2>/dev/null; fail "second run: exit status $status"; }
check '[ ! -s "$WORK/err" ]'
check '[ -z "$(find "$WORK/c" -ipath "*/velmora/readme/*" -type f -newermt 2001-01-02)" ]'
exit $failed
