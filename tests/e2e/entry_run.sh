#!/usr/bin/env bash
# The run sequence on the real binary: without the table switches the program opens its
# screen and starts the option dialogue (/x?, /B and b run normally); Escape and Yes at the
# exit question end it with status 1 and the abort texts on standard output.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmsetup
bin=$VLMSETUP_BIN
mkdir -p "$WORK/a" "$WORK/c"
export VLMSETUP_DRIVE_A="$WORK/a" VLMSETUP_DRIVE_C="$WORK/c"

cat >"$WORK/abort.script" <<'SCRIPT'
expect-at 0 19 [Velmora C++ V3.0x Installation Program]
expect Welcome to Velmora C++
key Esc
expect want to exit ?
key y
SCRIPT
for args in "" "/x?" "/B" "b" "/bm"; do
  # shellcheck disable=SC2086
  out=$(cd "$WORK/a" && VLMSETUP_SCRIPT="$WORK/abort.script" "$bin" $args 2>"$WORK/err")
  status=$?
  if [ "$status" != 1 ]; then
    echo "vlmsetup $args: exit status $status, expected 1"; cat "$WORK/err"; failed=1
  fi
  case "$out" in
    *"NB VLMSETUP may have created some unwanted subdirectories and\\or files"*"Installation aborted at user request"*) ;;
    *) echo "vlmsetup $args: no abort texts in: $out"; failed=1 ;;
  esac
done
exit $failed
