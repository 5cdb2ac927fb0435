#!/usr/bin/env bash
# vlmpack test and extract on damaged archives: each bad member is named, exit status 1,
# and extraction writes nothing outside its directory.
set -u
bin=${VLMPACK_BIN:-}
[ -n "$bin" ] && [ -x "$bin" ] || { echo "vlmpack not built"; exit 77; }
vectors=${VLM_VECTORS_DIR:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$1"; then echo "FAILED: $1"; fail=1; fi; }
# patch FILE OFFSET BYTES: overwrite bytes in place (BYTES as printf text).
patch() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }

# Missing file and a file that is no archive.
"$bin" test "$work/none.vlm" >"$work/out" 2>"$work/err"; status=$?
check '[ $status = 1 ] && grep -q "cannot open .*none.vlm" "$work/err"'
printf 'hello, not an archive' >"$work/text.vlm"
"$bin" list "$work/text.vlm" >"$work/out" 2>"$work/err"; status=$?
check '[ $status = 1 ] && grep -q "text.vlm is not a distribution archive" "$work/err"'

# Wrong block sum: a data byte of the first member (the header part is 18 + 14 + 4 bytes).
cp "$vectors/SAMPLE.VLM" "$work/data.vlm"; chmod u+w "$work/data.vlm"
patch "$work/data.vlm" 2000 '\x55\x66'
"$bin" test "$work/data.vlm" >"$work/out"; status=$?
check '[ $status = 1 ] && grep -q "BAD DOC.WORDS.TXT: wrong block sum or final sum" "$work/out"'
check '[ $(grep -c ^BAD "$work/out") = 1 ]'
"$bin" extract "$work/data.vlm" "$work/x1" >"$work/out"; status=$?
check '[ $status = 1 ] && [ ! -e "$work/x1/DOC/WORDS.TXT" ] && cmp -s "$work/x1/BIN/CODE.BIN" "$vectors/CODE.BIN"'

# Wrong header sum: the low byte of the first member's time.
cp "$vectors/SAMPLE.VLM" "$work/head.vlm"; chmod u+w "$work/head.vlm"
patch "$work/head.vlm" 22 '\x01'
"$bin" test "$work/head.vlm" >"$work/out"; status=$?
check '[ $status = 1 ] && grep -q "BAD DOC.WORDS.TXT: wrong header sum" "$work/out"'
check 'grep -q "5 members" "$work/out" || grep -q "1 bad member" "$work/out"'

# Truncated inside the second member's data, and inside a header.
head -c 160000 "$vectors/SAMPLE.VLM" >"$work/short.vlm"
"$bin" test "$work/short.vlm" >"$work/out"; status=$?
check '[ $status = 1 ] && grep -q "BAD BIN.CODE.BIN: truncated archive" "$work/out"'
head -c 30 "$vectors/SAMPLE.VLM" >"$work/cut.vlm"
"$bin" test "$work/cut.vlm" >"$work/out"; status=$?
check '[ $status = 1 ] && grep -q "truncated archive (ends inside the member header)" "$work/out"'

# Size field claiming far more than the data (header sum kept right: the low byte stays).
cp "$vectors/SAMPLE.VLM" "$work/big.vlm"; chmod u+w "$work/big.vlm"
patch "$work/big.vlm" 12 '\x7F'
"$bin" test "$work/big.vlm" >"$work/out"; status=$?
check '[ $status = 1 ] && grep -q "BAD DOC.WORDS.TXT" "$work/out"'

# Negative name length.
cp "$vectors/SAMPLE.VLM" "$work/neg.vlm"; chmod u+w "$work/neg.vlm"
patch "$work/neg.vlm" 26 '\xF2\xFF'
"$bin" test "$work/neg.vlm" >"$work/out"; status=$?
check '[ $status = 1 ] && grep -q "negative name length" "$work/out"'

# Unsafe names: built as safe names of the same header sum, then patched.
mkdir -p "$work/src"
printf 'evil\n' >"$work/src/evil.txt"
printf 'good\n' >"$work/src/good.txt"
cat >"$work/evil.manifest" <<'MANIFEST'
source src
version 23300
time 1992-01-01
disk 1
archive evil.vlm number 1
  member evil.txt ,0\EVIL.TXT
  member evil.txt ]@EVIL.TXT
  member evil.txt =@EVIL.TXT
  member good.txt GOOD.TXT
MANIFEST
"$bin" build "$work/evil.manifest" "$work/disks" >/dev/null; status=$?
check '[ $status = 0 ]'
archive="$work/disks/disk1/evil.vlm"
# Each record's length is at offset 8 of the record.
rec1=$(od -An -tu4 -j 18 -N 4 "$archive" | tr -d ' ')
rec2=$(od -An -tu4 -j $((10 + rec1 + 8)) -N 4 "$archive" | tr -d ' ')
patch "$archive" $((10 + 18)) '..'
patch "$archive" $((10 + rec1 + 18)) '\\A'
patch "$archive" $((10 + rec1 + rec2 + 18)) 'C:'
"$bin" test "$archive" >"$work/out"; status=$?
check '[ $status = 0 ]'
mkdir -p "$work/in/deep"
"$bin" extract "$archive" "$work/in/deep" >"$work/out"; status=$?
check '[ $status = 1 ]'
check 'grep -q "BAD ..\\\\EVIL.TXT: refused: unsafe name" "$work/out"'
check 'grep -q "BAD \\\\AEVIL.TXT: refused: unsafe name" "$work/out"'
check 'grep -q "BAD C:EVIL.TXT: refused: unsafe name" "$work/out"'
check '[ $(grep -c ^BAD "$work/out") = 3 ]'
check '[ ! -e "$work/in/EVIL.TXT" ] && [ ! -e /AEVIL.TXT ] && [ ! -e "$work/in/deep/EVIL.TXT" ]'
check 'cmp -s "$work/in/deep/GOOD.TXT" "$work/src/good.txt"'
check '[ $(find "$work/in" -type f | wc -l) = 1 ]'

# A symbolic link inside the target directory is not followed.
printf 'x\n' >"$work/src/a.txt"
printf 'disk 1\narchive link.vlm number 2\n  member src/a.txt LINK\\A.TXT\n' >"$work/link.manifest"
"$bin" build "$work/link.manifest" "$work/disks" >/dev/null
mkdir -p "$work/outside" "$work/t"
ln -s "$work/outside" "$work/t/LINK"
"$bin" extract "$work/disks/disk1/link.vlm" "$work/t" >"$work/out"; status=$?
check '[ $status = 1 ] && grep -q "symbolic link" "$work/out" && [ ! -e "$work/outside/A.TXT" ]'
exit $fail
