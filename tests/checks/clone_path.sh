#!/usr/bin/env bash
# The tree builds and its tests run from a path with blanks and non-ASCII characters: the
# repository's HEAD (what is committed, nothing else) cloned into such a folder, configured,
# part of it built (the two programs, the installer with the test stages, one unit-test
# binary, one file of the clang fuzz build) and a few tests that meet the path run there,
# with a TMPDIR of such a name too; afterwards the clone holds nothing but its build folder
# and TMPDIR is empty.
set -uo pipefail
src=${VLM_SOURCE_DIR:?}
command -v git >/dev/null && git -C "$src" rev-parse --verify -q HEAD >/dev/null ||
    { echo "skipped: not a git checkout"; exit 77; }

WORK=$(mktemp -d)
trap 'chmod -R u+w "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# run LOG COMMAND...: the command's output goes to LOG, shown when it fails.
run() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 </dev/null || { tail -n 40 "$log"; fail "$*"; }
}

clone="$WORK/a clone é ü"
run "$WORK/git.log" git init -q "$clone"
run "$WORK/git.log" git -C "$clone" fetch -q "$src" HEAD
run "$WORK/git.log" git -C "$clone" checkout -q --detach FETCH_HEAD
# The known-answer vectors, where they are not in the tree, beside the clone as beside the
# checkout.
if [ ! -d "$clone/tests/vectors" ] && [ -n "${VLM_VECTORS_DIR:-}" ] && [ -d "$VLM_VECTORS_DIR" ]; then
    mkdir -p "$WORK/shared" && ln -s "$VLM_VECTORS_DIR" "$WORK/shared/vectors"
fi

build="$clone/build/part é"
jobs=3
# Without optimizing or debug information: only the paths are under test here.
run "$WORK/configure.log" cmake -S "$clone" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-O0
run "$WORK/build.log" cmake --build "$build" -j $jobs --target vlmsetup vlmsetup-stages vlmpack test_archive

# The clang build of the fuzz targets (its compile options name folders of the tree).
clangxx=$(sed -n 's/^VLM_CLANGXX:FILEPATH=//p' "$build/CMakeCache.txt")
if [ -n "$clangxx" ] && [ -x "$clangxx" ] && [ -x "$build/tests/fuzz/fuzz_probe" ]; then
    fuzz="$build/fuzz é"
    run "$WORK/fuzz-configure.log" cmake -S "$clone/tests/fuzz/clang" -B "$fuzz" -G Ninja \
        -DCMAKE_CXX_COMPILER="$clangxx" -DVLM_ROOT="$clone"
    object=$(ninja -C "$fuzz" -t targets all 2>/dev/null | sed -n 's/^\(.*manifest_fuzz\.cpp\.o\): .*/\1/p')
    [ -n "$object" ] || fail "the fuzz build has no object for manifest_fuzz.cpp"
    run "$WORK/fuzz-build.log" cmake --build "$fuzz" --target "$object"
else
    echo "clang with the libFuzzer runtime is not available: the fuzz build was not tried"
fi

# A few tests that meet the source, build and temporary paths, run in the clone.
tmp="$WORK/tmp é x"
mkdir "$tmp"
# The fault run with its clean and traced installations and one kind of point only.
run "$WORK/ctest.log" env TMPDIR="$tmp" FAULT_KINDS=readonly ctest --test-dir "$build" -j $jobs --output-on-failure \
    -R '^(checks\.layers|e2e\.(install_demo|install_images|vlmpack_sample|faults_brief)|terminal\.(install_demo|image_cleanup)|Vectors/.*|SampleArchiveTest\..*)$'
grep -q "tests passed, 0 tests failed out of [1-9]" "$WORK/ctest.log" || { cat "$WORK/ctest.log"; fail "no test ran"; }
grep -E "tests passed|Skipped|Not Run" "$WORK/ctest.log"

[ -z "$(ls -A "$tmp")" ] || fail "left in TMPDIR: $(ls -A "$tmp")"
left=$(git -C "$clone" status --porcelain --ignored) || fail "git status"
[ "$left" = "!! build/" ] || fail "the clone changed outside its build folder: $left"
echo "clone_path: built and tested in \"$clone\""
