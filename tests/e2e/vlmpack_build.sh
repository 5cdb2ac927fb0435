#!/usr/bin/env bash
# vlmpack build: a two-disk manifest with a readme archive, notices, option masks, version
# stamps and times; the archives list, test and extract back to the original files.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmpack

mkdir -p "$WORK/files/bin" "$WORK/files/doc" "$WORK/files/win"
head -c 50000 /dev/urandom >"$WORK/files/bin/tool.exe"
for i in $(seq 1 3000); do echo "line $i of the manual, with some words"; done >"$WORK/files/doc/manual.txt"
: >"$WORK/files/doc/empty.txt"
printf 'Read me first.\r\n' >"$WORK/files/readme.txt"
printf '[vc]\nx=1\n' >"$WORK/files/win/vc.ini"
head -c 8192 /dev/zero >"$WORK/files/zeros.bin"
touch -d '2001-02-03 04:05:06' "$WORK/files/doc/manual.txt"

cat >"$WORK/product.manifest" <<'MANIFEST'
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

"$bin" build --allow-incomplete "$WORK/product.manifest" "$WORK/out" >"$WORK/log" 2>&1; status=$?
check '[ $status = 0 ]'
check '[ -f "$WORK/out/disk1/base.vlm" ] && [ -f "$WORK/out/disk1/readme.z" ] && [ -f "$WORK/out/disk2/WINDOWS.VLM" ]'
check '[ "$(cat "$WORK/out/disk1/setup.upd")" = "Insert the disks in any order when you are asked." ]'
check '[ ! -e "$WORK/out/disk2/setup.upd" ]'

"$bin" list "$WORK/out/disk1/base.vlm" >"$WORK/list"; status=$?
check '[ $status = 0 ]'
check 'grep -q "option mask 0x00000006, archive number 1" "$WORK/list"'
check 'grep -Eq "^BIN.TOOL.EXE +50000 3.00r5 +1992-01-01 00:00:00" "$WORK/list"'
check 'grep -Eq "^DOC.MANUAL.TXT +[0-9]+ 3.01r5 +2001-02-03 04:05:06" "$WORK/list"'
check 'grep -Eq "^DOC.EMPTY.TXT +0 " "$WORK/list"'
check 'grep -Eq "^ZÉRO.BIN +8192 3.00r5 +1991-12-31 17:00:00" "$WORK/list"'
"$bin" list "$WORK/out/disk2/WINDOWS.VLM" >"$WORK/list2"
check 'grep -q "option mask 0x00000001, archive number 95" "$WORK/list2"'
"$bin" list "$WORK/out/disk1/readme.z" >"$WORK/list3"
check 'grep -q "^README.TXT" "$WORK/list3"'

for a in disk1/base.vlm disk1/readme.z disk2/WINDOWS.VLM; do
  "$bin" test "$WORK/out/$a" >/dev/null; status=$?
  check "[ $status = 0 ]"
done
"$bin" extract "$WORK/out/disk1/base.vlm" "$WORK/x" >/dev/null; status=$?
check '[ $status = 0 ]'
check 'cmp -s "$WORK/x/BIN/TOOL.EXE" "$WORK/files/bin/tool.exe"'
check 'cmp -s "$WORK/x/DOC/MANUAL.TXT" "$WORK/files/doc/manual.txt"'
check 'cmp -s "$WORK/x/ZÉRO.BIN" "$WORK/files/zeros.bin"'
check '[ -f "$WORK/x/DOC/EMPTY.TXT" ] && [ ! -s "$WORK/x/DOC/EMPTY.TXT" ]'
check '[ "$(date -r "$WORK/x/DOC/MANUAL.TXT" "+%F %T")" = "2001-02-03 04:05:06" ]'

# Clear refusals.
bad() { # bad MANIFEST-TEXT EXPECTED-MESSAGE
  printf '%s\n' "$1" >"$WORK/bad.manifest"
  "$bin" build "$WORK/bad.manifest" "$WORK/bad" >"$WORK/out.txt" 2>&1; local s=$?
  if [ $s != 1 ] || ! grep -q -- "$2" "$WORK/out.txt"; then
    echo "FAILED: manifest [$1] gave status $s:"; cat "$WORK/out.txt"; failed=1
  fi
}
bad $'disk 1\narchive a.vlm number 1\n  member files/missing.txt' "cannot read member file .*missing.txt (manifest line 3)"
head -c 65535 /dev/zero >"$WORK/files/f65535"
bad $'disk 1\narchive a.vlm number 1\n  member files/f65535 F.BIN' "would read as the end of the list"
bad $'disk 1\narchive a.vlm number 1\n  member files/readme.txt ..\\\\X' "refused"
bad $'disk 1\narchive a.vlm number 1\n  member files/readme.txt C:\\\\X' "refused"
bad $'disk 1\narchive a.vlm number 1\narchive b.vlm number 1' "archive number 1 used twice"
bad $'disk 1\narchive a.zip number 1' "not a DOS name"
bad $'disk 1\narchive a.vlm' "needs a number"
bad $'disk 1\narchive a.vlm number 65536' "number takes 0 to 65535"
bad $'member x' "member outside an archive"
bad $'disk 1\nfrobnicate' "unknown statement"
bad $'disk 1\narchive a.vlm number 1\n  member files/readme.txt AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA' "longer than 48 bytes"
# Member names that are not 8.3 DOS names: the installer would write and look for others.
for name in 'INCLUDE\LONGNAME1.TXT:LONGNAME1.TXT' 'DOC\READ.ME.TXT:READ.ME.TXT' \
    'LIB\MATHS.LIBR:MATHS.LIBR' 'CON.TXT:CON.TXT' 'SUB.\X.TXT:SUB.' 'A<B.TXT:A<B.TXT'; do
  bad "disk 1
archive a.vlm number 1
  member files/readme.txt ${name%%:*}" "refused: '${name#*:}' is not an 8.3 DOS name"
done
bad $'disk 1\narchive "a.vlm number 1' "bad.manifest:2: unclosed quote"
bad $'source a b\ndisk 1' ":1: source takes one directory"
bad $'version -1\ndisk 1' "version takes a number from 0 to 4294967295"
bad $'time 2001-13-01\ndisk 1' "time takes YYYY-MM-DDTHH:MM:SS, YYYY-MM-DD, @SECONDS or file"
bad $'disk 100' "disk takes a number from 1 to 99"
bad $'disk 0' "disk takes a number from 1 to 99"
bad $'disk 1\ndisk 1' ":2: disk 1 appears twice"
bad $'notice Insert disk 2' "notice before the first disk"
bad $'disk 1\nnotice \xe2\x82\xac' "notice text has characters outside code page 437"
bad $'readme' "readme before the first disk"
bad $'disk 1\nreadme\nreadme' ":3: a second readme archive"
bad $'disk 1\narchive' "archive takes a file name"
bad $'disk 1\narchive a.vlm number' "'number' needs a value"
bad $'disk 1\narchive a.vlm number 1 mask 0x100000000' "mask takes a 32-bit number"
bad $'disk 1\narchive a.vlm number 1 colour red' "unknown archive setting 'colour'"
bad $'disk 1\narchive a.vlm number 1\narchive A.vlm number 2\narchive a.vlm number 3' "two archives named a.vlm on one disk"
bad $'disk 1\narchive a.vlm number 1\n  member' "member takes a host file"
bad $'disk 1\narchive a.vlm number 1\n  member files/readme.txt version x' "bad version"
bad $'disk 1\narchive a.vlm number 1\n  member files/readme.txt time never' "bad time 'never'"
bad $'disk 1\narchive a.vlm number 1\n  member files/readme.txt R.TXT size 3' "unknown member setting 'size'"
bad $'disk 1\narchive a.vlm number 1\n  member files/readme.txt \xe2\x82\xac.TXT' "has characters outside code page 437"
# A file time beyond the member's 32-bit time field is refused, not cut to another date.
printf 'x\n' >"$WORK/files/future.txt"
touch -d '2040-01-01 00:00:00' "$WORK/files/future.txt"
bad $'disk 1\narchive a.vlm number 1\n  member files/future.txt F.TXT' "the time of .*future.txt (manifest line 3) is beyond what a member can hold"
bad $'# nothing but a comment' "bad.manifest:0: no disk in the manifest"
"$bin" build "$WORK/nothing.manifest" "$WORK/bad" >/dev/null 2>"$WORK/err"; status=$?
check '[ $status = 1 ] && grep -q "cannot read the manifest" "$WORK/err"'
"$bin" frob >/dev/null 2>&1; status=$?
check '[ $status = 2 ]'
exit $failed
