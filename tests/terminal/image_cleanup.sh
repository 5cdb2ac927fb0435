# A disk that is a floppy image is read in place: nothing of it is written under TMPDIR
# while the program runs, and nothing is there after any way out: the normal end, SIGTERM,
# SIGHUP, a crash (abort) and a fault of the processor.
. "$(dirname "$0")/tmux_helpers.bash"
export PATH="$PATH:/usr/sbin:/sbin"
command -v mkfs.fat >/dev/null || { echo "skipped: mkfs.fat is not installed"; exit 77; }
mkfs.fat -C -n "DISK 1" "$WORK/disk1.img" 1440 >/dev/null || fail "mkfs.fat"
mkdir -p "$WORK/tmp"

# run_until_end HOW: starts the key test stage with A: on the image, sees nothing of it
# under TMPDIR, ends the program as HOW says and checks that nothing is left.
run_until_end() {
    start 80 25 TERM=$TERM256 TMPDIR="$WORK/tmp" VLMSETUP_DRIVE_A="$WORK/disk1.img"
    wait_for "VLMSETUP key test"
    [ -z "$(ls -A "$WORK/tmp")" ] || fail "$1: written under TMPDIR: $(ls -A "$WORK/tmp")"
    case $1 in
    end) T send-keys -t main q ;;
    TERM | HUP) kill -s "$1" "$(program_pid)" ;;
    crash) T send-keys -t main '!' ;;
    fault) T send-keys -t main '*' ;;
    esac
    wait_exit >/dev/null
    [ -z "$(ls -A "$WORK/tmp")" ] || fail "$1: left in TMPDIR: $(ls -A "$WORK/tmp")"
}

for how in end TERM HUP crash fault; do
    run_until_end $how
done
echo "image_cleanup: nothing of the image under TMPDIR while it runs, nor after the normal end, SIGTERM, SIGHUP, a crash and a fault"
