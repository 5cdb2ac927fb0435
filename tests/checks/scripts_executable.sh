#!/usr/bin/env bash
# Every shell script that the README or a user runs by its path is stored with its run bit,
# so that a fresh clone runs it ("Permission denied" otherwise).
set -euo pipefail
cd "${VLM_SOURCE_DIR:?}"
command -v git >/dev/null && git rev-parse --git-dir >/dev/null 2>&1 || { echo "not a git checkout"; exit 77; }
bad=0
while read -r mode path; do
  if [ "$mode" != 100755 ]; then
    echo "stored without its run bit: $path" >&2
    bad=1
  fi
done < <(git ls-files -s -- 'scripts/*.sh' 'bench/*.sh' '.ci/run' | awk '{print $1, $4}')
exit "$bad"
