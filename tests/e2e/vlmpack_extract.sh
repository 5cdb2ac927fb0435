#!/usr/bin/env bash
# vlmpack extract into a directory that already holds files: names from code page 437's
# upper half are spelled in UTF-8, a file there is replaced by a new one (a hard link to a
# file elsewhere keeps that file's bytes and date, with --force), and the archive being read
# is never replaced, even when a member has its name. Without --force nothing is written
# where a file of the extraction exists; every file is written under a temporary name and
# renamed, so that neither a signal nor a full disk leaves one cut short.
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

# Without --force nothing is written when a file of the extraction exists: each one is named.
snapshot() { (cd "$1" && find . -printf '%p %y %s %T@\n' | sort && find . -type f -exec sha1sum {} + | sort); }
before=$(snapshot "$WORK/out")
"$bin" extract "$WORK/disks/disk1/SELF.VLM" "$WORK/out" >"$WORK/out.txt" 2>"$WORK/err.txt"; status=$?
check '[ $status = 1 ] && [ ! -s "$WORK/out.txt" ]'
for name in DOC/LÉAME.TXT LINKED.TXT SELF.VLM; do
    check 'grep -qx "vlmpack: $WORK/out/$name exists (--force replaces it)" "$WORK/err.txt"'
done
check 'grep -qx "vlmpack: nothing extracted: 3 files of the extraction exist in $WORK/out" "$WORK/err.txt"'
check '[ "$(snapshot "$WORK/out")" = "$before" ]'
# Into a folder of its own: every file whole, no temporary file left.
"$bin" extract "$WORK/disks/disk1/SELF.VLM" "$WORK/fresh" >"$WORK/out.txt" 2>"$WORK/err.txt"; status=$?
check '[ $status = 0 ] && [ ! -s "$WORK/err.txt" ] && [ $(wc -l <"$WORK/out.txt") = 3 ]'
check 'cmp -s "$WORK/fresh/SELF.VLM" "$WORK/src/three.txt" && [ -z "$(find "$WORK/fresh" -name ".vlmpack-*")" ]'

# A member never stands cut short under its name: a SIGTERM in the middle of a large member
# leaves it whole or not there, and no temporary file; a full disk leaves neither the member
# nor a temporary file.
seq 1 1200000 >"$WORK/src/big.bin"
printf 'source src\ntime 1994-05-06\ndisk 1\narchive BIG.VLM number 1\n  member big.bin BIG.BIN\n  member one.txt ONE.TXT\n' >"$WORK/big.manifest"
"$bin" build --allow-incomplete "$WORK/big.manifest" "$WORK/bigdisks" >/dev/null 2>&1 || fail "build of the large member"
"$bin" extract "$WORK/bigdisks/disk1/BIG.VLM" "$WORK/cut" >"$WORK/out.txt" 2>"$WORK/err.txt" &
pid=$!
for _ in $(seq 1 400); do
    [ -n "$(find "$WORK/cut" -name '.vlmpack-*' 2>/dev/null)" ] && break
    sleep 0.01
done
kill -TERM $pid
wait $pid
status=$?
check '[ $status = 143 ]'
check '[ ! -e "$WORK/cut/BIG.BIN" ] || cmp -s "$WORK/cut/BIG.BIN" "$WORK/src/big.bin"'
check '[ ! -e "$WORK/cut/ONE.TXT" ] && [ -z "$(find "$WORK/cut" -name ".vlmpack-*")" ]'
if unshare -rm true 2>/dev/null; then
    mkdir "$WORK/small"
    head -c 300000 /dev/urandom >"$WORK/src/noise.bin"
    printf 'source src\ndisk 1\narchive N.VLM number 1\n  member one.txt ONE.TXT\n  member noise.bin NOISE.BIN\n' >"$WORK/noise.manifest"
    "$bin" build --allow-incomplete "$WORK/noise.manifest" "$WORK/noisedisks" >/dev/null 2>&1 || fail "build of the noise"
    unshare -rm bash -c 'mount -t tmpfs -o size=128k none "$1" || exit 77
        "$0" extract "$2" "$1/x" >"$3/full.out" 2>&1; echo $? >"$3/full.status"
        find "$1" | sort >"$3/full.tree"' "$bin" "$WORK/small" "$WORK/noisedisks/disk1/N.VLM" "$WORK"
    if [ -f "$WORK/full.status" ]; then
        check '[ "$(cat "$WORK/full.status")" = 1 ]'
        check 'grep -qx "BAD NOISE.BIN: cannot write $WORK/small/x/NOISE.BIN: No space left on device" "$WORK/full.out"'
        check '[ "$(cat "$WORK/full.tree" | tr "\n" " ")" = "$WORK/small $WORK/small/x $WORK/small/x/ONE.TXT " ]'
    fi
fi
[ $failed = 0 ] || cat "$WORK/out.txt" "$WORK/err.txt"
exit $failed
