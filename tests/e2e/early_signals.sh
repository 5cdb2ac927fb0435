#!/usr/bin/env bash
# Signals in the first moments of a run and under the script driver. The first image of the
# current drive is laid out under TMPDIR before the script is read or the screen exists:
# a request to stop that comes meanwhile ends the run as at any later wait (status 1 and the
# abort texts), SIGUSR1 still ends the process by its signal, a file-size limit makes the
# lay-out fail instead of killing the process, and nothing of the image is left in any case.
# Under the script driver every signal that ends the process removes the laid-out image
# too, as on a terminal.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_stages
export PATH="$PATH:/usr/sbin:/sbin"
for tool in mkfs.fat mcopy; do
    command -v $tool >/dev/null || { echo "skipped: $tool not installed"; exit 77; }
done
export MTOOLS_SKIP_CHECK=1
case $WORK in *:*) echo "skipped: the work directory holds a ':'"; exit 77 ;; esac

# A disk whose lay-out takes a while (one large file), and a small one.
mkfs.fat -C -F 16 -n BIG "$WORK/big.img" 32768 >/dev/null || fail "mkfs.fat"
head -c 24000000 /dev/urandom >"$WORK/big.bin"
mcopy -i "$WORK/big.img" "$WORK/big.bin" ::BIG.BIN || fail "mcopy"
rm -f "$WORK/big.bin"
mkfs.fat -C -n SMALL "$WORK/small.img" 1440 >/dev/null || fail "mkfs.fat"
echo "a file" >"$WORK/note.txt"
mcopy -i "$WORK/small.img" "$WORK/note.txt" ::NOTE.TXT || fail "mcopy"
mkdir -p "$WORK/tmp"

# launch IMAGE SCRIPT [LOG]: the key test stage with A: on the image, in the background
# (pid in $pid), output in $WORK/out and $WORK/err.
launch() {
    (
        [ -n "${limit_f:-}" ] && ulimit -f "$limit_f"
        cd "$WORK" && exec env TMPDIR="$WORK/tmp" VLMSETUP_DRIVE_A="$1" VLMSETUP_TEST_STAGE=keys \
            VLMSETUP_SCRIPT="$2" VLMSETUP_SCREEN_LOG="${3:-$WORK/log}" "$stages" \
            >"$WORK/out" 2>"$WORK/err"
    ) &
    pid=$!
}

problem() {
    echo "FAILED: $*"
    failed=1
}

nothing_left() {
    [ -z "$(ls -A "$WORK/tmp")" ] || problem "$1: left in TMPDIR: $(ls -A "$WORK/tmp")"
    chmod -R u+w "$WORK/tmp" 2>/dev/null
    rm -rf "${WORK:?}/tmp"/*
}

# ---- a signal while the first image is laid out -------------------------------------
printf 'key q\n' >"$WORK/quit.script"
for sig in TERM INT HUP USR1; do
    launch "$WORK/big.img" "$WORK/quit.script"
    i=0
    while [ -z "$(ls -A "$WORK/tmp")" ] && [ $i -lt 20000 ]; do i=$((i + 1)); done
    [ -n "$(ls -A "$WORK/tmp")" ] || problem "SIG$sig: the image was never laid out"
    kill -s "$sig" "$pid"
    wait "$pid" 2>/dev/null
    status=$?
    if [ $sig = USR1 ]; then
        [ $status = $((128 + 10)) ] || problem "SIG$sig: status $status, not the signal's"
    else
        [ $status = 1 ] || problem "SIG$sig: status $status"
        grep -qF "Installation aborted at user request" "$WORK/out" ||
            problem "SIG$sig: no abort texts: $(head -c 300 "$WORK/out")"
    fi
    nothing_left "SIG$sig"
done

# ---- a file-size limit while the first image is laid out ----------------------------
# The image's large file cannot be laid out: the disk is one that cannot be read, and the
# key test stage runs to its end.
limit_f=64 launch "$WORK/big.img" "$WORK/quit.script"
wait "$pid" 2>/dev/null
status=$?
[ $status = 0 ] || problem "file-size limit: status $status (153 is SIGXFSZ): $(head -c 300 "$WORK/err")"
nothing_left "file-size limit"

# ---- the script driver: every signal that ends the process ----------------------------
# The screen log is a FIFO that the test stops reading once the stage waits, so that the
# program is held at its first wait, writing the snapshots that follow, when the signal
# comes.
{
    echo "snapshot ready"
    for ((i = 0; i < 40; i++)); do echo "snapshot held"; done
    echo "key q"
} >"$WORK/held.script"
for sig in USR1 ALRM SEGV ABRT TERM; do
    rm -f "$WORK/held.screens"
    mkfifo "$WORK/held.screens"
    exec 3<>"$WORK/held.screens"
    launch "$WORK/small.img" "$WORK/held.script" "$WORK/held.screens"
    line=""
    while IFS= read -r -t 60 -u 3 line && [ "$line" != "--- ready ---" ]; do :; done
    [ "$line" = "--- ready ---" ] || problem "script driver, SIG$sig: the stage never waited: $(head -c 300 "$WORK/err")"
    [ -n "$(ls -A "$WORK/tmp")" ] || problem "script driver, SIG$sig: the image was not laid out"
    kill -s "$sig" "$pid"
    cat <&3 >/dev/null &
    drain=$!
    wait "$pid" 2>/dev/null
    status=$?
    # SIGKILL: a drain not yet started as cat would run this script's clean-up on SIGTERM.
    kill -KILL "$drain" 2>/dev/null
    wait "$drain" 2>/dev/null
    exec 3<&-
    [ $status != 0 ] || problem "script driver, SIG$sig: status 0"
    nothing_left "script driver, SIG$sig"
done
rm -f "$WORK/held.screens"

[ $failed = 0 ] && echo "early_signals: the first moments and the script driver leave nothing behind"
exit $failed
