#!/usr/bin/env bash
# The installation benchmark on a small product, given its build and work folders as paths
# relative to the caller's directory (the benchmark runs the installer from inside a disk
# folder, so such paths must be taken from where it was started).
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmsetup
need_vlmpack
command -v python3 >/dev/null || { echo "python3 not installed"; exit 77; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time not installed"; exit 77; }
source_dir=${VLM_SOURCE_DIR:?}
built=$(cd "$(dirname "$VLMSETUP_BIN")" && pwd)
[ -x "$built/vlmpack" ] || { echo "vlmpack is not beside vlmsetup"; exit 77; }

mkdir -p "$WORK/caller"
cd "$WORK/caller" || fail "no caller directory"
relative=$(python3 -c 'import os, sys; print(os.path.relpath(sys.argv[1]))' "$built")
case $relative in /*) fail "no relative path to $built" ;; esac
# The binaries come from --build alone.
(unset VLMSETUP_BIN VLMPACK_BIN
 "$source_dir/bench/install_bench.sh" --mb 1 --runs 1 --build "$relative" --work bench \
     >"$WORK/out" 2>"$WORK/err") || fail "the benchmark failed with --build $relative --work bench"
grep -q '^installation ' "$WORK/out" || fail "no installation time in the benchmark's report"
grep -q '^peak memory ' "$WORK/out" || fail "no peak memory in the benchmark's report"
[ -d "$WORK/caller/bench/c" ] || fail "the work folder is not under the caller's directory"
cat "$WORK/out"
exit 0
