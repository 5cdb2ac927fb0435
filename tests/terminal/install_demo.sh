#!/usr/bin/env bash
# A whole installation of the demo in a real terminal (tmux): OS/2 with the Small model and
# nothing else, the demo's dialogue typed key by key; F12 changes to disk 2 at the prompt.
# The run ends with status 0, the completion text stays on the normal screen, the
# terminal's settings are as they were before, and the installed tree is the one the
# selection needs.
. "$(dirname "$0")/tmux_helpers.bash"
. "$(dirname "$0")/../e2e/lib/demo_keys.bash"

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
cd "$disks/disk1" && env -u VLMSETUP_SCRIPT -u VLMSETUP_SCREEN_LOG \
  -u TMP -u INIT -u NO_COLOR TERM=$TERM256 VLMSETUP_DRIVE_A="$disks/disk1:$disks/disk2:$disks/disk3" \
  VLMSETUP_DRIVE_C="$c" PATH="$c/WINDOWS:\$PATH" TEMP="$c/TEMP" "$VLMSETUP_BIN"
echo \$? >"$WORK/status"
stty -g >"$WORK/after"
echo "AFTER-EXIT"
sleep 600
SCRIPT
T new-session -d -s main -x 80 -y 25 sh "$WORK/run.sh"

# play: the script lines on standard input typed into the pane. Each key (or text typed)
# waits until the pane shows every text the script expects before it; the short pause then
# lets the program reach its wait (the readme step and the disk prompt empty the keyboard
# buffer right after they draw, and the pane may show their text a moment before that). A
# disk change is F12, which puts the drive's next disk into A: (the program never sees it).
play() {
    local line word rest text disk=1 waits=()
    while IFS= read -r line; do
        word=${line%% *} rest=${line#* }
        case $word in
        expect) waits+=("$rest") ;;
        expect-at) waits+=("${rest#* * }") ;;
        key | type | disk)
            for text in "${waits[@]}"; do wait_for "$text" 20; done
            waits=()
            sleep 0.2
            case $word in
            key) T send-keys -t main "$(tmux_key "$rest")" ;;
            type) T send-keys -t main -l "$rest" ;;
            disk)
                [ "$rest" = $((disk + 1)) ] || fail "F12 cannot put disk $rest after disk $disk"
                disk=$rest
                T send-keys -t main F12
                ;;
            esac
            ;;
        esac
    done
}
# tmux_key KEY: the key the script driver calls KEY, by tmux's name.
tmux_key() { if [ "$1" = Esc ]; then echo Escape; else echo "$1"; fi; }

# The demo's dialogue (tests/e2e/lib/demo_keys.bash) typed key by key; disk 2 at the prompt.
play < <(
    demo_dialogue s nnynnnnnn title=3.00r5
    demo_next_disk 2
    demo_complete
)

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
