#!/usr/bin/env bash
# The fault-injection run in its brief form: a few representative points of each kind
# (scripts/faults.sh --brief; scripts/faults.sh alone runs every point).
exec bash "${VLM_SOURCE_DIR:?}/scripts/faults.sh" --brief
