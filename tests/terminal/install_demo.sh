#!/usr/bin/env bash
# A whole installation of the demo in a real terminal (tmux): OS/2 with the Small model and
# nothing else, typed key by key; F12 changes to disk 2 at the prompt. The run ends with
# status 0, the completion text stays on the normal screen, the terminal's settings are as
# they were before, and the installed tree is the one the selection needs.
. "$(dirname "$0")/tmux_helpers.bash"

pack=${VLMPACK_BIN:-}
[ -n "$pack" ] && [ -x "$pack" ] || { echo "skipped: vlmpack not built"; exit 77; }
src=${VLM_SOURCE_DIR:?}
manifest=$src/demo/disks.manifest
case $WORK in *:*) echo "skipped: the work directory holds a ':'"; exit 77 ;; esac

disks=$WORK/disks
c=$WORK/c
"$pack" build "$manifest" "$disks" >"$WORK/pack.log" 2>&1 || { cat "$WORK/pack.log"; exit 1; }
mkdir -p "$c/WINDOWS" "$c/TEMP"
cp "$src/demo/windows/WIN.INI" "$src/demo/windows/PROGMAN.INI" "$src/demo/windows/WMT.INI" "$c/WINDOWS/"

cat >"$WORK/run.sh" <<SCRIPT
stty -g >"$WORK/before"
cd "$disks/disk1" && env -u VLMSETUP_SCRIPT -u VLMSETUP_SCREEN_LOG -u VLMSETUP_TEST_STAGE \
  -u TMP -u INIT -u NO_COLOR TERM=$TERM256 VLMSETUP_DRIVE_A="$disks/disk1:$disks/disk2:$disks/disk3" \
  VLMSETUP_DRIVE_C="$c" PATH="$c/WINDOWS:\$PATH" TEMP="$c/TEMP" "$VLMSETUP_BIN"
echo \$? >"$WORK/status"
stty -g >"$WORK/after"
echo "AFTER-EXIT"
sleep 600
SCRIPT
T new-session -d -s main -x 80 -y 25 sh "$WORK/run.sh"

# key TEXT KEYS...: once the pane shows TEXT, send the keys. The short pause lets the
# program reach its wait: the readme step and the disk prompt empty the keyboard buffer
# right after they draw, and the pane may show their text a moment before that.
key() {
    wait_for "$1" 20
    sleep 0.2
    shift
    T send-keys -t main "$@"
}

key "Welcome to Velmora C++" Enter
key "This installation program allows you" Enter
key "Remember: you can exit at any time" Enter
key "You will now be asked to specify" Enter
key "Select Source Drive" a
key "Select Destination Drive" c
key "Enter Base Directory name to install into" Enter
key "Libraries to Install" s
key "√ Small" e
key "DOS 16-bit compiler ?" n
key "DOS 32-bit target ?" n
key "OS/2 compiler ?" y
key "286 DOS extender ?" n
key "Windows tools ?" n
key "Runtime sources ?" n
key "Symbolic debugger ?" n
key "Container toolkit ?" n
key "Hypertext manuals ?" n
key "with selected installation ?" y
key "any key to commence installation" Enter
# Disk 1 is done; F12 puts disk 2 into A: (the program never sees it), Enter goes on.
key "Insert next disk" F12
sleep 0.2
T send-keys -t main Enter
key "Installation complete. Press" Escape

status=$(wait_exit 20)
[ "$status" = 0 ] || fail "exit status $status"
cmp -s "$WORK/before" "$WORK/after" ||
    fail "stty -g before $(cat "$WORK/before") after $(cat "$WORK/after")"
wait_for "AFTER-EXIT"
pane | grep -qF "VLMSETUP complete." || fail "no completion text on the normal screen"
pane | grep -qF "Installation complete. Press" && fail "the alternate screen was not left"

if command -v python3 >/dev/null; then
    # SEL_COMMON, OPT_OS2, SEL_CONFIRMED, both processor bits and the Small model.
    out=$(python3 "$(dirname "$0")/../e2e/install_helpers/install_check.py" tree "$manifest" 0xF012 "$c" 2>&1) ||
        fail "installed tree: $out"
fi
[ -z "$(ls -A "$c/TEMP")" ] || fail "left in C:\\TEMP: $(ls -A "$c/TEMP")"
exit 0
