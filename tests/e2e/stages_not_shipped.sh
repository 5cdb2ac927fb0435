#!/usr/bin/env bash
# The test stages are built into vlmsetup-stages alone: the shipped vlmsetup holds none of
# their code or texts, and VLMSETUP_TEST_STAGE means nothing to it (the dialogue starts,
# and the drives are checked as in any run). The texts are looked for in vlmsetup-stages as
# well, so that the search is known to find them where they are.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmsetup
need_stages
for name in $(compgen -e); do
    case "$name" in VLMSETUP_*) [ "$name" = VLMSETUP_BIN ] || unset "$name" ;; esac
done
unset VLMSETUP_STAGES_BIN

# Texts that only the stages have: the variable that selects them, the message for an
# unknown one, and what each stage shows.
texts=("VLMSETUP_TEST_STAGE" "Unknown test stage" "VLMSETUP key test" "Measuring peekKey"
    "Do you want to run" "Choose a colour" "This is a test message." "Test warning number"
    "Test fatal error - ")
for text in "${texts[@]}"; do
    check "grep -qaF -- '$text' \"\$stages\""
    check "! grep -qaF -- '$text' \"\$VLMSETUP_BIN\""
done
# The stages' functions, where the programs keep their symbols.
if command -v nm >/dev/null && nm -C "$stages" >"$WORK/stages.sym" 2>/dev/null &&
    grep -q 'runDialogTestStage' "$WORK/stages.sym"; then
    nm -C "$VLMSETUP_BIN" >"$WORK/vlmsetup.sym" 2>/dev/null || fail "nm $VLMSETUP_BIN"
    check "! grep -qE 'TestStage|keysStage|peekStage|fatalStage' \"\$WORK/vlmsetup.sym\""
fi

# Named to vlmsetup, a stage is no stage: the welcome page comes, and Escape and Yes end the
# run with the abort texts.
mkdir -p "$WORK/a" "$WORK/c"
cat >"$WORK/script" <<'SCRIPT'
expect Welcome to Velmora C++
key Esc
expect want to exit ?
key y
SCRIPT
for stage in keys question fatal "no such stage"; do
    (cd "$WORK/a" && VLMSETUP_TEST_STAGE=$stage VLMSETUP_DRIVE_A="$WORK/a" VLMSETUP_DRIVE_C="$WORK/c" \
        VLMSETUP_SCRIPT="$WORK/script" "$VLMSETUP_BIN" >"$WORK/out" 2>"$WORK/err")
    status=$?
    check "[ $status = 1 ] && [ ! -s \"\$WORK/err\" ]"
    check "grep -qF 'Installation aborted at user request' \"\$WORK/out\""
    check "! grep -qF 'Unknown test stage' \"\$WORK/out\""
done
# Nor does a stage let vlmsetup pass over a drive that cannot be used (a default C: with no
# home): it stops before its screen opens, as without the variable.
(cd "$WORK/a" && env -u HOME VLMSETUP_TEST_STAGE=warning VLMSETUP_SCRIPT="$WORK/script" \
    "$VLMSETUP_BIN" >"$WORK/out" 2>"$WORK/err")
status=$?
check "[ $status = 1 ]"
check "grep -qF 'vlmsetup: drive C: has no folder: HOME is not set.' \"\$WORK/err\""
exit $failed
