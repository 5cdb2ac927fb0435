# The common opening of the end-to-end scripts, sourced by them (not a test itself):
#   . "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
# Strict variables, a scratch directory in $WORK removed however the test ends, the two
# ways of failing (at once, or noted while the test goes on) and the programs under test.
set -u

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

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

# need_vlmsetup: the installer must be built; its screens are compared as UTF-8 text.
need_vlmsetup() {
    : "${VLMSETUP_BIN:?}"
    export LC_ALL=C.UTF-8
}

# need_vlmpack: vlmpack's path in $bin; where it is not built the test is skipped.
need_vlmpack() {
    bin=${VLMPACK_BIN:-}
    [ -n "$bin" ] && [ -x "$bin" ] || { echo "vlmpack not built"; exit 77; }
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
