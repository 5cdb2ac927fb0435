#!/usr/bin/env bash
# The configuration table: printed for `?`, `/?` and two or more arguments, exit status 1,
# nothing sent to the terminal but the table itself, which ends with a line break.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmsetup
bin=$VLMSETUP_BIN

expected="$WORK/expected"
{
  printf 'VLMSETUP Version 3.00r5\nConfiguration:\n'
  kb=(944 1680 451 1464 144 1952  1412 0 476 20 0 52  460 0 504 316 0 424
      1100 0 32 272 0 0  0 0 0 0 0 0  864 0 0 0 0 2684  1300 724 380 0 0 0
      0 264 0 236 0 264  0 264 0 244 0 284  0 288 0 260 0 288  0 296 0 268 0 304
      0 304 0 0 0 0)
  ar=(1 5 3 4 1 8  2 0 1 1 0 1  1 0 2 1 0 1  2 0 1 1 0 0  0 0 0 0 0 0  1 0 0 0 0 2
      3 2 1 0 0 0  0 1 0 1 0 1  0 1 0 1 0 1  0 1 0 1 0 1  0 1 0 1 0 1  0 1 0 0 0 0)
  for row in $(seq 0 11); do
    printf '\nLine %d ' "$row"
    for col in $(seq 0 5); do
      i=$((row * 6 + col))
      printf '%d:%d\t' "${kb[$i]}" "${ar[$i]}"
    done
  done
  # The last row ends with a line break, so that the prompt starts on a line of its own.
  printf '\n'
} >"$expected"

for args in "/?" "?" "/b x" "a b c" "?m"; do
  # shellcheck disable=SC2086
  (cd "$WORK" && env -u VLMSETUP_SCRIPT TERM=xterm "$bin" $args >"$WORK/out" 2>"$WORK/err" </dev/null)
  status=$?
  if [ "$status" != 1 ]; then
    echo "vlmsetup $args: exit status $status, expected 1"; failed=1
  fi
  if ! cmp -s "$WORK/out" "$expected"; then
    echo "vlmsetup $args: table differs"; diff <(od -c "$expected") <(od -c "$WORK/out") | head -20; failed=1
  fi
  if [ -s "$WORK/err" ]; then
    echo "vlmsetup $args: unexpected standard error:"; cat "$WORK/err"; failed=1
  fi
done
exit $failed
