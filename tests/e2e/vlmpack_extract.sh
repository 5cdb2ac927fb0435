#!/usr/bin/env bash
# vlmpack extract into a directory that already holds files: names from code page 437's
# upper half are spelled in UTF-8, a file there is replaced by a new one (a hard link to a
# file elsewhere keeps that file's bytes and date), and the archive being read is never
# replaced, even when a member has its name.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmpack
export LC_ALL=C.UTF-8

mkdir -p "$WORK/src" "$WORK/out"
printf 'member one\n' >"$WORK/src/one.txt"
printf 'member two\n' >"$WORK/src/two.txt"
printf 'member three\n' >"$WORK/src/three.txt"
cat >"$WORK/m.manifest" <<'MANIFEST'
source src
time 1994-05-06
disk 1
archive SELF.VLM number 1
  member one.txt DOC\LÉAME.TXT
  member two.txt LINKED.TXT
  member three.txt SELF.VLM
MANIFEST
"$bin" build --allow-incomplete "$WORK/m.manifest" "$WORK/disks" >/dev/null 2>"$WORK/err" || fail "build"

# A file elsewhere with a hard link planted where LINKED.TXT goes, replaced with --force.
printf 'outside\n' >"$WORK/outside.txt"
touch -d "1990-01-01 00:00:00" "$WORK/outside.txt"
ln "$WORK/outside.txt" "$WORK/out/LINKED.TXT"
"$bin" extract --force "$WORK/disks/disk1/SELF.VLM" "$WORK/out" >"$WORK/out.txt"; status=$?
check '[ $status = 0 ]'
check 'cmp -s "$WORK/out/DOC/LÉAME.TXT" "$WORK/src/one.txt"'
check 'cmp -s "$WORK/out/LINKED.TXT" "$WORK/src/two.txt"'
check '[ "$(cat "$WORK/outside.txt")" = outside ]'
check '[ "$(date -r "$WORK/outside.txt" "+%F %T")" = "1990-01-01 00:00:00" ]'

# Extracted into its own directory, with --force: the member SELF.VLM is refused all the same,
# the archive stays.
cp "$WORK/disks/disk1/SELF.VLM" "$WORK/before.vlm"
"$bin" extract --force "$WORK/disks/disk1/SELF.VLM" "$WORK/disks/disk1" >"$WORK/out.txt"; status=$?
check '[ $status = 1 ]'
check 'grep -q "BAD SELF.VLM: refused: .*SELF.VLM is the archive being read" "$WORK/out.txt"'
check 'cmp -s "$WORK/disks/disk1/SELF.VLM" "$WORK/before.vlm"'
check 'cmp -s "$WORK/disks/disk1/LINKED.TXT" "$WORK/src/two.txt"'
exit $failed
