#!/usr/bin/env bash
# vlmpack test and extract on damaged archives: each bad member is named, exit status 1,
# and extraction writes nothing outside its directory.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmpack
need_vectors SAMPLE.VLM CODE.BIN
# patch FILE OFFSET BYTES: overwrite bytes in place (BYTES as printf text).
patch() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }

# Missing file and a file that is no archive.
"$bin" test "$WORK/none.vlm" >"$WORK/out" 2>"$WORK/err"; status=$?
check '[ $status = 1 ] && grep -q "cannot open .*none.vlm" "$WORK/err"'
printf 'hello, not an archive' >"$WORK/text.vlm"
"$bin" list "$WORK/text.vlm" >"$WORK/out" 2>"$WORK/err"; status=$?
check '[ $status = 1 ] && grep -q "text.vlm is not a distribution archive" "$WORK/err"'

# Wrong block sum: a data byte of the first member (the header part is 18 + 14 + 4 bytes).
cp "$vectors/SAMPLE.VLM" "$WORK/data.vlm"; chmod u+w "$WORK/data.vlm"
patch "$WORK/data.vlm" 2000 '\x55\x66'
"$bin" test "$WORK/data.vlm" >"$WORK/out"; status=$?
check '[ $status = 1 ] && grep -q "BAD DOC.WORDS.TXT: wrong block sum or final sum" "$WORK/out"'
check '[ $(grep -c ^BAD "$WORK/out") = 1 ]'
"$bin" extract "$WORK/data.vlm" "$WORK/x1" >"$WORK/out"; status=$?
check '[ $status = 1 ] && [ ! -e "$WORK/x1/DOC/WORDS.TXT" ] && cmp -s "$WORK/x1/BIN/CODE.BIN" "$vectors/CODE.BIN"'

# Wrong header sum: the low byte of the first member's time.
cp "$vectors/SAMPLE.VLM" "$WORK/head.vlm"; chmod u+w "$WORK/head.vlm"
patch "$WORK/head.vlm" 22 '\x01'
"$bin" test "$WORK/head.vlm" >"$WORK/out"; status=$?
check '[ $status = 1 ] && grep -q "BAD DOC.WORDS.TXT: wrong header sum" "$WORK/out"'
check 'grep -q "5 members" "$WORK/out" || grep -q "1 bad member" "$WORK/out"'

# Truncated inside the second member's data, and inside a header.
head -c 160000 "$vectors/SAMPLE.VLM" >"$WORK/short.vlm"
"$bin" test "$WORK/short.vlm" >"$WORK/out"; status=$?
check '[ $status = 1 ] && grep -q "BAD BIN.CODE.BIN: truncated archive" "$WORK/out"'
head -c 30 "$vectors/SAMPLE.VLM" >"$WORK/cut.vlm"
"$bin" test "$WORK/cut.vlm" >"$WORK/out"; status=$?
check '[ $status = 1 ] && grep -q "truncated archive (ends inside the member header)" "$WORK/out"'

# Size field claiming far more than the data (header sum kept right: the low byte stays).
cp "$vectors/SAMPLE.VLM" "$WORK/big.vlm"; chmod u+w "$WORK/big.vlm"
patch "$WORK/big.vlm" 12 '\x7F'
"$bin" test "$WORK/big.vlm" >"$WORK/out"; status=$?
check '[ $status = 1 ] && grep -q "BAD DOC.WORDS.TXT" "$WORK/out"'

# Negative name length.
cp "$vectors/SAMPLE.VLM" "$WORK/neg.vlm"; chmod u+w "$WORK/neg.vlm"
patch "$WORK/neg.vlm" 26 '\xF2\xFF'
"$bin" test "$WORK/neg.vlm" >"$WORK/out"; status=$?
check '[ $status = 1 ] && grep -q "negative name length" "$WORK/out"'

# Unsafe names: built as safe DOS names of the same header sum, then patched.
mkdir -p "$WORK/src"
printf 'evil\n' >"$WORK/src/evil.txt"
printf 'good\n' >"$WORK/src/good.txt"
cat >"$WORK/evil.manifest" <<'MANIFEST'
source src
version 23300
time 1992-01-01
disk 1
archive evil.vlm number 1
  member evil.txt $8\EVIL.TXT
  member evil.txt MPEVIL.TXT
  member evil.txt -PEVIL.TXT
  member good.txt GOOD.TXT
MANIFEST
"$bin" build --allow-incomplete "$WORK/evil.manifest" "$WORK/disks" >/dev/null; status=$?
check '[ $status = 0 ]'
archive="$WORK/disks/disk1/evil.vlm"
# Each record's length is at offset 8 of the record.
rec1=$(od -An -tu4 -j 18 -N 4 "$archive" | tr -d ' ')
rec2=$(od -An -tu4 -j $((10 + rec1 + 8)) -N 4 "$archive" | tr -d ' ')
patch "$archive" $((10 + 18)) '..'
patch "$archive" $((10 + rec1 + 18)) '\\A'
patch "$archive" $((10 + rec1 + rec2 + 18)) 'C:'
mkdir -p "$WORK/in/deep"
# test names each member that extract refuses, and fails as extract does.
for verb in test extract; do
    if [ $verb = test ]; then
        "$bin" test "$archive" >"$WORK/out"; status=$?
    else
        "$bin" extract "$archive" "$WORK/in/deep" >"$WORK/out"; status=$?
    fi
    check '[ $status = 1 ]'
    check 'grep -q "BAD ..\\\\EVIL.TXT: refused: unsafe name" "$WORK/out"'
    check 'grep -q "BAD \\\\AEVIL.TXT: refused: unsafe name" "$WORK/out"'
    check 'grep -q "BAD C:EVIL.TXT: refused: unsafe name" "$WORK/out"'
    check '[ $(grep -c ^BAD "$WORK/out") = 3 ]'
done
check '[ ! -e "$WORK/in/EVIL.TXT" ] && [ ! -e /AEVIL.TXT ] && [ ! -e "$WORK/in/deep/EVIL.TXT" ]'
check 'cmp -s "$WORK/in/deep/GOOD.TXT" "$WORK/src/good.txt"'
check '[ $(find "$WORK/in" -type f | wc -l) = 1 ]'

# A symbolic link inside the target directory is not followed.
printf 'x\n' >"$WORK/src/a.txt"
printf 'disk 1\narchive link.vlm number 2\n  member src/a.txt LINK\\A.TXT\n' >"$WORK/link.manifest"
"$bin" build --allow-incomplete --force "$WORK/link.manifest" "$WORK/disks" >/dev/null
mkdir -p "$WORK/outside" "$WORK/t"
ln -s "$WORK/outside" "$WORK/t/LINK"
"$bin" extract "$WORK/disks/disk1/link.vlm" "$WORK/t" >"$WORK/out"; status=$?
check '[ $status = 1 ] && grep -q "symbolic link" "$WORK/out" && [ ! -e "$WORK/outside/A.TXT" ]'
exit $failed
