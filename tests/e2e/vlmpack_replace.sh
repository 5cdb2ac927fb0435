#!/usr/bin/env bash
# vlmpack build replaces its output whole or not at all: the set is made beside OUTDIR and
# renamed into place only when it is complete and checked. A second build into the same
# folder leaves no old file; a folder with something in it is refused without --force; a
# build that fails (a member missing, a file-size limit, a full disk, a failed check, a
# SIGTERM part way) leaves OUTDIR exactly as it was and nothing beside it.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmpack
cd "$WORK" || exit 1

mkdir -p files
printf 'one\n' >files/one.txt
printf 'two\n' >files/two.txt
head -c 300000 /dev/urandom >files/noise.bin
cat >set.manifest <<'MANIFEST'
source files
disk 1
archive ONE.VLM number 1 mask 0x4
  member one.txt ONE.TXT
disk 2
archive TWO.VLM number 2 mask 0x8
  member two.txt TWO.TXT
MANIFEST
sed 's/two.txt TWO.TXT/noise.bin NOISE.BIN/' set.manifest >big.manifest
sed 's/two.txt TWO.TXT/gone.txt GONE.TXT/' set.manifest >gone.manifest

# snapshot DIR: every entry with its kind, size, time and bytes.
snapshot() {
    (cd "$1" && find . -printf '%p %y %s %T@ %l\n' | sort && find . -type f -exec sha1sum {} + | sort)
}
# beside DIR: what there is beside it besides DIR itself and what the test made.
beside() { ls -A "$(dirname "$1")" | grep -c '\.vlmpack-'; }

# A first build makes the missing parents; the set alone is there.
"$bin" build --allow-incomplete set.manifest a/b/out >out.txt 2>err.txt; status=$?
check '[ $status = 0 ] && [ -f a/b/out/disk1/ONE.VLM ] && [ -f a/b/out/disk2/TWO.VLM ]'
check '[ "$(cd a/b/out && find . | sort | tr "\n" " ")" = ". ./disk1 ./disk1/ONE.VLM ./disk2 ./disk2/TWO.VLM " ]'
# The folder gets the permissions any new folder gets here.
mkdir probe
check '[ "$(stat -c %a a/b/out)" = "$(stat -c %a probe)" ]'
rmdir probe

# Old files beside the set: refused without --force, and then the folder is as it was.
out=a/b/out
mkdir -p $out/disk3
printf 'old\n' >$out/disk1/OLD.VLM
printf 'old\n' >$out/disk3/GONE.VLM
printf 'old\n' >$out/disk1.img
printf 'old\n' >$out/disk1/setup.upd
before=$(snapshot $out)
"$bin" build --allow-incomplete set.manifest $out >out.txt 2>err.txt; status=$?
check '[ $status = 1 ] && grep -qx "vlmpack: $out: exists and is not empty (--force replaces it)" err.txt'
check '[ "$(snapshot $out)" = "$before" ] && [ $(beside $out) = 0 ]'
# With --force the second build leaves no old file.
"$bin" build --allow-incomplete --force set.manifest $out >out.txt 2>err.txt; status=$?
check '[ $status = 0 ] && ! grep -qv "^vlmpack: warning: " err.txt'
check '[ "$(cd $out && find . | sort | tr "\n" " ")" = ". ./disk1 ./disk1/ONE.VLM ./disk2 ./disk2/TWO.VLM " ]'
check '[ $(beside $out) = 0 ]'

# An empty folder is taken as it is; a file is refused, --force or not.
mkdir empty
"$bin" build --allow-incomplete set.manifest empty >/dev/null 2>err.txt; status=$?
check '[ $status = 0 ] && [ -f empty/disk1/ONE.VLM ]'
printf 'a file\n' >plain
"$bin" build --allow-incomplete --force set.manifest plain >/dev/null 2>err.txt; status=$?
check '[ $status = 1 ] && grep -qx "vlmpack: plain: exists and is not a directory" err.txt && [ "$(cat plain)" = "a file" ]'
"$bin" build --allow-incomplete --force set.manifest . >/dev/null 2>err.txt; status=$?
check '[ $status = 1 ] && grep -q "cannot be replaced" err.txt'
# A symbolic link to a folder: the folder is replaced, the link stays.
mkdir -p real && printf 'old\n' >real/OLD.TXT && ln -s real link
"$bin" build --allow-incomplete --force set.manifest link >/dev/null 2>err.txt; status=$?
check '[ $status = 0 ] && [ -L link ] && [ -f real/disk1/ONE.VLM ] && [ ! -e real/OLD.TXT ]'

# Builds that fail leave the folder exactly as it was. fails NAME COMMAND...: runs vlmpack
# with --force over $out and checks that.
before=$(snapshot $out)
fails() {
    local name=$1
    shift
    "$@" >out.txt 2>err.txt
    status=$?
    check '[ $status = 1 ] # $name'
    check '[ "$(snapshot $out)" = "$before" ] # $name: the folder is as it was'
    check '[ $(beside $out) = 0 ] # $name: nothing left beside it'
    check 'grep -qx "vlmpack: nothing was written: $out is as it was" err.txt # $name'
}
fails "missing member" "$bin" build --allow-incomplete --force gone.manifest $out
check 'grep -qx "vlmpack: cannot read member file .*files/gone.txt (manifest line 7): No such file or directory" err.txt'
fails "failed check" "$bin" build --force set.manifest $out
check 'grep -q "the installer cannot finish this disk set" err.txt'
# A file-size limit (in blocks of 1024 bytes) is a write error with its reason, not SIGXFSZ.
fails "file-size limit" bash -c 'ulimit -f 64 && exec "$0" build --allow-incomplete --force big.manifest "$1"' "$bin" $out
check 'grep -q "^vlmpack: cannot write $out/disk2/TWO.VLM: File too large$" err.txt'

# A full disk: a file system of 128 KB of its own (a private mount namespace).
if unshare -rm true 2>/dev/null; then
    mkdir small
    unshare -rm bash -c '
        mount -t tmpfs -o size=128k none small || exit 77
        mkdir small/out && printf "old\n" >small/out/OLD.TXT
        snap() { (cd small/out && find . -printf "%p %y %s %T@\n" | sort; sha1sum OLD.TXT); }
        snap >small.before
        "$0" build --allow-incomplete --force big.manifest small/out >out.txt 2>err.txt
        echo $? >small.status
        snap >small.after
        ls -A small >small.beside' "$bin"
    if [ $? = 77 ]; then
        echo "no tmpfs in a private mount namespace: the full disk was not tried"
    else
        check '[ "$(cat small.status)" = 1 ] && cmp -s small.before small.after'
        check '[ "$(cat small.beside)" = out ]'
        check 'grep -q "^vlmpack: cannot write small/out/disk2/TWO.VLM: No space left on device$" err.txt'
    fi
else
    echo "unshare -rm not available: the full disk was not tried"
fi

# SIGTERM part way (while the noise is compressed the slow way): stopped, named, as it was.
head -c 20000000 /dev/urandom >files/noise.bin
"$bin" build --allow-incomplete --force --best big.manifest $out >out.txt 2>err.txt &
pid=$!
for _ in $(seq 1 200); do
    [ "$(beside $out)" != 0 ] && break
    sleep 0.05
done
sleep 0.2
kill -TERM $pid
wait $pid
status=$?
check '[ $status = 143 ] && grep -qx "vlmpack: stopped by SIGTERM: $out is as it was" err.txt'
check '[ "$(snapshot $out)" = "$before" ] && [ $(beside $out) = 0 ]'
[ $failed = 0 ] || cat err.txt
exit $failed
