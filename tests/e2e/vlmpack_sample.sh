#!/usr/bin/env bash
# vlmpack list, test and extract on the sample archive of the known-answer vectors.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmpack
need_vectors SAMPLE.VLM WORDS.TXT CODE.BIN SPACES.TXT EXACT.DAT

"$bin" list "$vectors/SAMPLE.VLM" >"$WORK/list"; status=$?
check '[ $status = 0 ]'
check 'grep -q "option mask 0x00008006, archive number 3" "$WORK/list"'
check 'grep -q "magic 0x01ABBBD6" "$WORK/list"'
for name in 'DOC\\WORDS.TXT +600000' 'BIN\\CODE.BIN +30000' 'SPACES.TXT +5000' \
            'EXACT.DAT +4009' 'EMPTY.TXT +0 '; do
  check "grep -Eq '^$name' \"\$WORK/list\""
done
check '[ $(grep -c "3.00r5   1991-12-31 17:00:00" "$WORK/list") = 5 ]'
check 'grep -q "^5 members" "$WORK/list"'

"$bin" test "$vectors/SAMPLE.VLM" >"$WORK/test"; status=$?
check '[ $status = 0 ]'
check 'grep -q "5 members, all sound" "$WORK/test"'

"$bin" extract "$vectors/SAMPLE.VLM" "$WORK/out" >"$WORK/extract"; status=$?
check '[ $status = 0 ]'
check 'cmp -s "$WORK/out/DOC/WORDS.TXT" "$vectors/WORDS.TXT"'
check 'cmp -s "$WORK/out/BIN/CODE.BIN" "$vectors/CODE.BIN"'
check 'cmp -s "$WORK/out/SPACES.TXT" "$vectors/SPACES.TXT"'
check 'cmp -s "$WORK/out/EXACT.DAT" "$vectors/EXACT.DAT"'
check '[ -f "$WORK/out/EMPTY.TXT" ] && [ ! -s "$WORK/out/EMPTY.TXT" ]'
check '[ "$(date -r "$WORK/out/EXACT.DAT" "+%Y-%m-%d %H:%M:%S")" = "1991-12-31 17:00:00" ]'
exit $failed
