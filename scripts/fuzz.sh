#!/usr/bin/env bash
# Runs one fuzz target for longer than the test command does: scripts/fuzz.sh TARGET MINUTES
# (TARGET is a name from tests/fuzz/NAME_fuzz.cpp: archive, settings, ...). It uses every
# core (FUZZ_JOBS=N uses N), starts from the target's seeds and from what earlier runs kept,
# keeps every new input worth keeping in build/fuzz/TARGET/corpus for the next run, and puts
# each input that fails an oracle or crashes in build/fuzz/TARGET/findings. The exit status
# is 1 when there are findings. The CPU time spent is printed at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 2 ] || ! [[ $2 =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh TARGET MINUTES" >&2
  echo "targets: $(cd "$here/tests/fuzz" && ls *_fuzz.cpp | sed 's/_fuzz.cpp//' | tr '\n' ' ')" >&2
  exit 2
fi
target=$1 minutes=$2
[ -f "$here/tests/fuzz/${target}_fuzz.cpp" ] || { echo "fuzz.sh: no target $target" >&2; exit 2; }
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
build="$here/build/test"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVLM_SANITIZE=ON >/dev/null
cmake --build "$build" --target fuzz_targets -j "$jobs" >/dev/null
bin="$build/tests/fuzz/clang/${target}_fuzz"
[ -x "$bin" ] || { echo "fuzz.sh: $bin was not built (is clang's fuzzer runtime installed?)" >&2; exit 1; }

work="$here/build/fuzz/$target"
mkdir -p "$work/corpus" "$work/findings"
before=$(ls "$work/findings" | wc -l)
cd "$work"
echo "fuzzing $target for $minutes minutes on $jobs cores; corpus $work/corpus"
status=0
max_len=16384
[ "$target" = fat_image ] && max_len=65536 # disk images of up to 64 KB
"$bin" -fork="$jobs" -ignore_crashes=1 -max_total_time=$((minutes * 60)) -max_len=$max_len \
  -rss_limit_mb=2048 -artifact_prefix="$work/findings/" "$work/corpus" \
  "$here/tests/fuzz/seeds/$target" >"$work/last-run.log" 2>&1 || status=$?
tail -n 3 "$work/last-run.log"
times >"$work/cpu-times" # the second line: the time of this script's children
read -r user sys <<<"$(sed -n 2p "$work/cpu-times")"
echo "CPU time of the run: user $user, system $sys"
after=$(ls "$work/findings" | wc -l)
if [ "$after" -gt "$before" ]; then
  echo "new findings in $work/findings (log: $work/last-run.log):"
  ls -t "$work/findings" | head -n $((after - before))
  exit 1
fi
[ $status -eq 0 ] || { echo "fuzz.sh: the fuzzer ended with status $status (log: $work/last-run.log)" >&2; exit 1; }
echo "no findings"
