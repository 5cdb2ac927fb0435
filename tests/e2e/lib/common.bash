# The common opening of the end-to-end scripts, sourced by every one of them (not a test
# itself):
#   . "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
# Strict variables, a scratch directory in $WORK removed however the test ends, the two
# ways of failing (at once, or noted while the test goes on) and the programs under test.
set -u
# The Python helpers of the tests leave no compiled copies in the source tree.
export PYTHONDONTWRITEBYTECODE=1
# Once only, where a test sources another that sources this too.
[ -n "${WORK:-}" ] && declare -F finish_work >/dev/null && return 0

WORK=$(mktemp -d)
# At the end, however it comes: the test's own last steps (a function at_exit, when it
# defines one), then $WORK is removed; KEEP_WORK=1 keeps it and names it.
finish_work() {
    if declare -F at_exit >/dev/null; then at_exit; fi
    if [ -n "${KEEP_WORK:-}" ]; then echo "work: $WORK"; else rm -rf "$WORK"; fi
}
trap finish_work EXIT

# fail MESSAGE: ends the test at once, with what the program wrote to $WORK/err and
# $WORK/out.
fail() {
    echo "FAIL: $*"
    [ -f "$WORK/err" ] && cat "$WORK/err"
    [ -f "$WORK/out" ] && cat "$WORK/out"
    exit 1
}

# check CONDITION: evaluates a shell condition; a false one is named and the test goes
# on, to end with `exit $failed`.
failed=0
check() { if ! eval "$1"; then echo "FAILED: $1"; failed=1; fi; }
# failure MESSAGE: names a failure found otherwise; the test goes on in the same way.
failure() { echo "FAILED: $*"; failed=1; }

# need_vlmsetup: the installer must be built; its screens are compared as UTF-8 text.
need_vlmsetup() {
    : "${VLMSETUP_BIN:?}"
    export LC_ALL=C.UTF-8
}

# need_vlmpack: vlmpack's path in $bin and $pack; where it is not built the test is skipped.
need_vlmpack() {
    bin=${VLMPACK_BIN:-}
    [ -n "$bin" ] && [ -x "$bin" ] || { echo "vlmpack not built"; exit 77; }
    pack=$bin
}

# need_vectors NAME...: the known-answer vectors the test reads, in the folder $vectors
# (VLM_VECTORS_DIR); one that cannot be read fails the test at once, with one line naming it.
need_vectors() {
    vectors=${VLM_VECTORS_DIR:?}
    local name
    for name; do
        [ -f "$vectors/$name" ] && [ -r "$vectors/$name" ] ||
            { echo "FAIL: cannot read the known-answer vector $vectors/$name"; exit 1; }
    done
}

# need_stages: the installer with the test stages (vlmsetup-stages, built with the tests)
# in $stages; its screens are compared as UTF-8 text.
need_stages() {
    stages=${VLMSETUP_STAGES_BIN:?}
    export LC_ALL=C.UTF-8
}

# run_stage STAGE: runs the test stage STAGE of vlmsetup-stages on the script $WORK/script,
# the screen log in $WORK/log, standard output and error in $WORK/out and $WORK/err; its
# status is the program's.
run_stage() {
    VLMSETUP_TEST_STAGE=$1 VLMSETUP_SCRIPT="$WORK/script" VLMSETUP_SCREEN_LOG="$WORK/log" \
        "${VLMSETUP_STAGES_BIN:?}" >"$WORK/out" 2>"$WORK/err"
}
