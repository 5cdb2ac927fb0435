#!/usr/bin/env bash
# vlmpack list, test and extract on the sample archive of the known-answer vectors.
set -u
bin=${VLMPACK_BIN:-}
[ -n "$bin" ] && [ -x "$bin" ] || { echo "vlmpack not built"; exit 77; }
vectors=${VLM_VECTORS_DIR:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$1"; then echo "FAILED: $1"; fail=1; fi; }

"$bin" list "$vectors/SAMPLE.VLM" >"$work/list"; status=$?
check '[ $status = 0 ]'
check 'grep -q "option mask 0x00008006, archive number 3" "$work/list"'
check 'grep -q "magic 0x01ABBBD6" "$work/list"'
for name in 'DOC\\WORDS.TXT +600000' 'BIN\\CODE.BIN +30000' 'SPACES.TXT +5000' \
            'EXACT.DAT +4009' 'EMPTY.TXT +0 '; do
  check "grep -Eq '^$name' \"\$work/list\""
done
check '[ $(grep -c "3.00r5   1991-12-31 17:00:00" "$work/list") = 5 ]'
check 'grep -q "^5 members" "$work/list"'

"$bin" test "$vectors/SAMPLE.VLM" >"$work/test"; status=$?
check '[ $status = 0 ]'
check 'grep -q "5 members, all sound" "$work/test"'

"$bin" extract "$vectors/SAMPLE.VLM" "$work/out" >"$work/extract"; status=$?
check '[ $status = 0 ]'
check 'cmp -s "$work/out/DOC/WORDS.TXT" "$vectors/WORDS.TXT"'
check 'cmp -s "$work/out/BIN/CODE.BIN" "$vectors/CODE.BIN"'
check 'cmp -s "$work/out/SPACES.TXT" "$vectors/SPACES.TXT"'
check 'cmp -s "$work/out/EXACT.DAT" "$vectors/EXACT.DAT"'
check '[ -f "$work/out/EMPTY.TXT" ] && [ ! -s "$work/out/EMPTY.TXT" ]'
check '[ "$(date -r "$work/out/EXACT.DAT" "+%Y-%m-%d %H:%M:%S")" = "1991-12-31 17:00:00" ]'
exit $fail
