#!/usr/bin/env bash
# The lists in the docs are those of the tree and the build: docs/script-driver.md's test
# stages (as the built vlmsetup-stages names them for an unknown stage), its stages of the test
# suite (the prefixes of the ctest names) and its fuzz tests (tests/fuzz/NAME_fuzz.cpp),
# README's fuzz targets, and README's apt-get line against .ci/run's packages.
set -uo pipefail
src=${VLM_SOURCE_DIR:?}
stages=${VLMSETUP_STAGES_BIN:?}
build=${VLM_BINARY_DIR:?}
doc=$src/docs/script-driver.md
readme=$src/README.md
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
bad=0

# same WHAT DOC_FILE BUILD_FILE: the two sorted lists (one word a line) are equal.
same() {
    sort -u "$2" -o "$2"
    sort -u "$3" -o "$3"
    [ -s "$3" ] || { echo "no $1 found in the tree or the build"; bad=1; return; }
    if ! cmp -s "$2" "$3"; then
        echo "$1 differ (< in the docs only, > in the tree or the build only):"
        diff "$2" "$3" | grep '^[<>]'
        bad=1
    fi
}

# section FILE HEADING: the lines of the section under "## HEADING" (up to the next heading;
# a "#" line inside a code block is none).
section() {
    awk -v h="$2" '/^```/ { fence = !fence } !fence && /^#+ / { on = ($0 ~ "^#+ " h "$"); next } on' "$1"
}

# The test stages: the table of docs/script-driver.md's "Test stages", and the names the
# test program gives for an unknown one.
section "$doc" "Test stages" | sed -n 's/^| `\([a-z_]*\)` |.*/\1/p' >"$WORK/doc-stages"
: >"$WORK/script"
env -u VLMSETUP_TEST_STAGE VLMSETUP_TEST_STAGE="no such stage" VLMSETUP_SCRIPT="$WORK/script" \
    VLMSETUP_SCREEN_LOG="$WORK/log" "$stages" </dev/null 2>/dev/null |
    sed -n 's/^The stages://p' | tr ' ' '\n' | sed '/^$/d' >"$WORK/build-stages"
same "test stages" "$WORK/doc-stages" "$WORK/build-stages"

# The stages of the suite: the first column of the "Test suite" table, and the prefixes of
# the script tests' ctest names (the unit tests are GoogleTest's names, in capitals).
section "$doc" "Test suite" | sed -n 's/^| \([a-z0-9]*\) |.*/\1/p' | grep -vx unit >"$WORK/doc-suite"
ctest --test-dir "$build" -N </dev/null | sed -n 's/^ *Test *#[0-9]*: \([a-z0-9]*\)\..*/\1/p' \
    >"$WORK/build-suite"
same "stages of the test suite" "$WORK/doc-suite" "$WORK/build-suite"

# The fuzz tests: every `fuzz.NAME` in the suite table, every `NAME` (...) in README's list,
# against the targets' sources.
for f in "$src"/tests/fuzz/*_fuzz.cpp; do
    f=${f##*/}
    echo "${f%_fuzz.cpp}"
done >"$WORK/fuzz"
section "$doc" "Test suite" | grep '^| fuzz |' | grep -o '`fuzz\.[a-z0-9_]*`' | sed 's/^`fuzz\.//; s/`$//' \
    >"$WORK/doc-fuzz"
cp "$WORK/fuzz" "$WORK/fuzz-1"
same "fuzz tests of docs/script-driver.md" "$WORK/doc-fuzz" "$WORK/fuzz-1"
# README: the item of "Fuzzing and fault injection" that lists the targets.
section "$readme" "Fuzzing and fault injection" |
    awk '/^- one libFuzzer target/ { on = 1 } /^- / && !/^- one libFuzzer target/ { on = 0 } on' |
    tr '\n' ' ' | grep -o '`[a-z0-9_]*` (' | sed 's/^`//; s/` ($//' >"$WORK/readme-fuzz"
cp "$WORK/fuzz" "$WORK/fuzz-2"
same "fuzz targets of README.md" "$WORK/readme-fuzz" "$WORK/fuzz-2"

# The packages: README's apt-get line, and those .ci/run installs.
sed -n 's/^ *apt-get install //p' "$readme" | tr ' ' '\n' | sed '/^$/d' >"$WORK/readme-packages"
awk '/^for pkg in / { on = 1; sub(/^for pkg in /, "") } on { print; if (/; do/) exit }' "$src/.ci/run" |
    sed 's/; do.*//; s/\\$//' | tr ' ' '\n' | sed '/^$/d' >"$WORK/ci-packages"
same "packages of README.md's apt-get line and .ci/run" "$WORK/readme-packages" "$WORK/ci-packages"

[ $bad = 0 ] && echo "docs_lists: test stages, suite stages, fuzz targets and packages agree"
exit $bad
