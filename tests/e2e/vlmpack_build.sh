#!/usr/bin/env bash
# vlmpack build: a two-disk manifest with a readme archive, notices, option masks, version
# stamps and times; the archives list, test and extract back to the original files.
set -u
bin=${VLMPACK_BIN:-}
[ -n "$bin" ] && [ -x "$bin" ] || { echo "vlmpack not built"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! eval "$1"; then echo "FAILED: $1"; fail=1; fi; }

mkdir -p "$work/files/bin" "$work/files/doc" "$work/files/win"
head -c 50000 /dev/urandom >"$work/files/bin/tool.exe"
for i in $(seq 1 3000); do echo "line $i of the manual, with some words"; done >"$work/files/doc/manual.txt"
: >"$work/files/doc/empty.txt"
printf 'Read me first.\r\n' >"$work/files/readme.txt"
printf '[vc]\nx=1\n' >"$work/files/win/vc.ini"
head -c 8192 /dev/zero >"$work/files/zeros.bin"
touch -d '2001-02-03 04:05:06' "$work/files/doc/manual.txt"

cat >"$work/product.manifest" <<'MANIFEST'
# two disks
source files
version 23300
time 1992-01-01T00:00:00

disk 1
notice Insert the disks in any order
notice when you are asked.
readme
  member readme.txt README.TXT
archive base.vlm number 1 mask 0x00000006
  member bin/tool.exe
  member doc/manual.txt DOC\MANUAL.TXT version 23301 time file
  member doc/empty.txt "DOC\EMPTY.TXT"
  member zeros.bin ZÉRO.BIN time @694224000

disk 2
archive WINDOWS.VLM number 95 mask 0x1
  member win/vc.ini VC.INI
MANIFEST

"$bin" build "$work/product.manifest" "$work/out" >"$work/log" 2>&1; status=$?
check '[ $status = 0 ]'
check '[ -f "$work/out/disk1/base.vlm" ] && [ -f "$work/out/disk1/readme.z" ] && [ -f "$work/out/disk2/WINDOWS.VLM" ]'
check '[ "$(cat "$work/out/disk1/setup.upd")" = "Insert the disks in any order when you are asked." ]'
check '[ ! -e "$work/out/disk2/setup.upd" ]'

"$bin" list "$work/out/disk1/base.vlm" >"$work/list"; status=$?
check '[ $status = 0 ]'
check 'grep -q "option mask 0x00000006, archive number 1" "$work/list"'
check 'grep -Eq "^BIN.TOOL.EXE +50000 3.00r5 +1992-01-01 00:00:00" "$work/list"'
check 'grep -Eq "^DOC.MANUAL.TXT +[0-9]+ 3.01r5 +2001-02-03 04:05:06" "$work/list"'
check 'grep -Eq "^DOC.EMPTY.TXT +0 " "$work/list"'
check 'grep -Eq "^ZÉRO.BIN +8192 3.00r5 +1991-12-31 17:00:00" "$work/list"'
"$bin" list "$work/out/disk2/WINDOWS.VLM" >"$work/list2"
check 'grep -q "option mask 0x00000001, archive number 95" "$work/list2"'
"$bin" list "$work/out/disk1/readme.z" >"$work/list3"
check 'grep -q "^README.TXT" "$work/list3"'

for a in disk1/base.vlm disk1/readme.z disk2/WINDOWS.VLM; do
  "$bin" test "$work/out/$a" >/dev/null; status=$?
  check "[ $status = 0 ]"
done
"$bin" extract "$work/out/disk1/base.vlm" "$work/x" >/dev/null; status=$?
check '[ $status = 0 ]'
check 'cmp -s "$work/x/BIN/TOOL.EXE" "$work/files/bin/tool.exe"'
check 'cmp -s "$work/x/DOC/MANUAL.TXT" "$work/files/doc/manual.txt"'
check 'cmp -s "$work/x/ZÉRO.BIN" "$work/files/zeros.bin"'
check '[ -f "$work/x/DOC/EMPTY.TXT" ] && [ ! -s "$work/x/DOC/EMPTY.TXT" ]'
check '[ "$(date -r "$work/x/DOC/MANUAL.TXT" "+%F %T")" = "2001-02-03 04:05:06" ]'

# Clear refusals.
bad() { # bad MANIFEST-TEXT EXPECTED-MESSAGE
  printf '%s\n' "$1" >"$work/bad.manifest"
  "$bin" build "$work/bad.manifest" "$work/bad" >"$work/out.txt" 2>&1; local s=$?
  if [ $s != 1 ] || ! grep -q -- "$2" "$work/out.txt"; then
    echo "FAILED: manifest [$1] gave status $s:"; cat "$work/out.txt"; fail=1
  fi
}
bad $'disk 1\narchive a.vlm number 1\n  member files/missing.txt' "cannot read member file .*missing.txt (manifest line 3)"
head -c 65535 /dev/zero >"$work/files/f65535"
bad $'disk 1\narchive a.vlm number 1\n  member files/f65535 F.BIN' "would read as the end of the list"
bad $'disk 1\narchive a.vlm number 1\n  member files/readme.txt ..\\\\X' "refused"
bad $'disk 1\narchive a.vlm number 1\n  member files/readme.txt C:\\\\X' "refused"
bad $'disk 1\narchive a.vlm number 1\narchive b.vlm number 1' "archive number 1 used twice"
bad $'disk 1\narchive a.zip number 1' "not a DOS name"
bad $'disk 1\narchive a.vlm' "needs a number"
bad $'disk 1\narchive a.vlm number 96' "number takes 0 to 95"
bad $'member x' "member outside an archive"
bad $'disk 1\nfrobnicate' "unknown statement"
bad $'disk 1\narchive a.vlm number 1\n  member files/readme.txt AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA' "longer than 48 bytes"
"$bin" build "$work/nothing.manifest" "$work/bad" >/dev/null 2>"$work/err"; status=$?
check '[ $status = 1 ] && grep -q "cannot read the manifest" "$work/err"'
"$bin" frob >/dev/null 2>&1; status=$?
check '[ $status = 2 ]'
exit $fail
