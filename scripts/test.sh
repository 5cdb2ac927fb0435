#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build/test"
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVLM_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$jobs"
cd "$build"
# No test reads the terminal this was started from: ctest hands its standard input on.
ctest --output-on-failure -j "$jobs" "$@" </dev/null
