#!/usr/bin/env bash
# The fault-injection run in its brief form: a few representative points of each kind
# (scripts/faults.sh --brief; scripts/faults.sh alone runs every point), on the programs of
# this build.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmsetup
need_vlmpack
bash "${VLM_SOURCE_DIR:?}/scripts/faults.sh" --brief
