#!/usr/bin/env bash
# A normal run through the script driver: the stages run in order and the completion
# texts reach standard output with exit status 0; a switch with `?` in the third place
# (/x?) runs normally.
set -u
bin=${VLMSETUP_BIN:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/a" "$work/c"
export VLMSETUP_DRIVE_A="$work/a" VLMSETUP_DRIVE_C="$work/c"
fail=0

printf '# no input is needed\n' >"$work/empty.script"
for args in "" "/x?" "/B" "b" "/bm"; do
  # shellcheck disable=SC2086
  out=$(cd "$work/a" && VLMSETUP_SCRIPT="$work/empty.script" "$bin" $args 2>"$work/err")
  status=$?
  if [ "$status" != 0 ]; then
    echo "vlmsetup $args: exit status $status, expected 0"; cat "$work/err"; fail=1
  fi
  case "$out" in
    *"VLMSETUP complete.Thank you for supporting our products."*) ;;
    *) echo "vlmsetup $args: no completion text in: $out"; fail=1 ;;
  esac
done

exit $fail
