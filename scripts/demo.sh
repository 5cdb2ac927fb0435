#!/usr/bin/env bash
# Builds the installer and runs it in this terminal on the demo disks.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build/demo"
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVLM_TESTS=OFF -DVLM_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"
exec "$build/vlmsetup" "$@"
