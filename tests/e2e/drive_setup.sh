#!/usr/bin/env bash
# Drives that cannot be used as the environment sets them up stop the installer before its
# screen opens, with a message that says what is wrong and what to set: a default C: with no
# existing home to make its folder in (nothing is made from the root), and a drive size that
# is no number of bytes. A sound home starts the dialogue as before.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmsetup
need_stages
for name in $(compgen -e); do
    case "$name" in VLMSETUP_*) [ "$name" = VLMSETUP_BIN ] || unset "$name" ;; esac
done
unset XDG_DATA_HOME
mkdir -p "$WORK/a" "$WORK/c" "$WORK/home"
cat >"$WORK/script" <<'SCRIPT'
expect Welcome to Velmora C++
key Esc
expect want to exit ?
key y
SCRIPT

# run ENV...: the installer (or the program $program) from A: (the working directory) with
# the script, under `env`.
run() {
    rm -f "$WORK/log"
    (cd "$WORK/a" && env "$@" VLMSETUP_SCRIPT="$WORK/script" VLMSETUP_SCREEN_LOG="$WORK/log" \
        "${program:-$VLMSETUP_BIN}" >"$WORK/out" 2>"$WORK/err")
}

how="Set HOME or XDG_DATA_HOME to an existing directory, or map the drives yourself (for example VLMSETUP_DRIVE_A=. VLMSETUP_DRIVE_C=DIR)."
# Each case: the environment, then the expected message.
cases=(
    "-u HOME|vlmsetup: drive C: has no folder: HOME is not set. $how"
    "HOME=|vlmsetup: drive C: has no folder: HOME is not set. $how"
    "HOME=$WORK/nohome/x|vlmsetup: drive C: has no folder: HOME ($WORK/nohome/x) is not an existing directory. $how"
    "HOME=$WORK/home XDG_DATA_HOME=$WORK/nodata|vlmsetup: drive C: has no folder: XDG_DATA_HOME ($WORK/nodata) is not an existing directory. $how"
    "VLMSETUP_DRIVE_A=$WORK/a VLMSETUP_DRIVE_C=$WORK/c VLMSETUP_DRIVE_SIZE_C=abc|vlmsetup: VLMSETUP_DRIVE_SIZE_C=abc is not a number of bytes: give the drive's capacity in decimal digits (for example 1457664)."
    "VLMSETUP_DRIVE_A=$WORK/a VLMSETUP_DRIVE_C=$WORK/c VLMSETUP_DRIVE_SIZE_C=-5|vlmsetup: VLMSETUP_DRIVE_SIZE_C=-5 is not a number of bytes: give the drive's capacity in decimal digits (for example 1457664)."
)
for c in "${cases[@]}"; do
    settings=${c%%|*} message=${c#*|}
    # shellcheck disable=SC2086
    run $settings
    status=$?
    check "[ $status = 1 ]"
    if [ "$(cat "$WORK/err")" != "$message" ]; then
        echo "FAILED: with $settings the message was: $(cat "$WORK/err")"
        failed=1
    fi
    check "[ ! -e \"\$WORK/log\" ]" # the screen never opened
    check "[ ! -e \"\$WORK/nohome\" ] && [ ! -e \"\$WORK/nodata\" ]"
done

# A test stage uses no drive: it runs whatever the drives are.
cp "$WORK/script" "$WORK/dialogue.script"
printf 'expect Test warning number 1\nkey Enter\n' >"$WORK/script"
program=$stages run -u HOME VLMSETUP_TEST_STAGE=warning
status=$?
check "[ $status = 0 ]"
check "grep -q 'Warning dismissed' \"\$WORK/out\""
check "[ ! -s \"\$WORK/err\" ]"
cp "$WORK/dialogue.script" "$WORK/script"

# A home that is there: the dialogue starts, and C:'s folder waits until it is needed.
run HOME="$WORK/home"
status=$?
check "[ $status = 1 ]"
check "grep -q 'Installation aborted at user request' \"\$WORK/out\""
check "[ ! -s \"\$WORK/err\" ]"
check "[ ! -e \"\$WORK/home/.local/share/vlmsetup\" ]"
exit $failed
