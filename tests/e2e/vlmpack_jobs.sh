#!/usr/bin/env bash
# vlmpack build -j N: the disk set (archives, readme archive, notices, and with --images the
# images) is byte for byte the same with 1, 4 and 8 jobs and with the default, with --fast
# and with --best, and so is what the build prints. A build that fails part way with several
# jobs (a member that cannot be read, one that changes size, a file-size limit, SIGTERM)
# says what one job says and leaves OUTDIR as it was, nothing beside it. On a terminal the
# progress display counts the bytes of all the workers, up to the total. The suite also runs
# this script with a vlmpack built with ThreadSanitizer (tsan.vlmpack_jobs).
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmpack
cd "$WORK" || exit 1
export PATH="$PATH:/usr/sbin:/sbin"
images=yes
for tool in mkfs.fat mcopy; do
    command -v $tool >/dev/null || { echo "$tool not installed: the images are not compared"; images=""; }
done
export MTOOLS_SKIP_CHECK=1

# A product of members of many sizes: text, noise, zeros, empty files, and a few larger than
# the pieces the workers hand over, in the order the manifest gives.
mkdir files
text() { seq "$1" "$2" | sed 's/^/member line /'; }
for i in $(seq 1 24); do text $((i * 100)) $((i * 100 + i * i * 40)) >files/t$i.txt; done
text 1 60000 >files/big.txt
head -c 200000 /dev/urandom >files/noise.bin
head -c 90000 /dev/urandom >files/noise2.bin
head -c 300000 /dev/zero >files/zeros.bin
: >files/empty1.txt
: >files/empty2.txt
{
    echo "source files"
    echo "time 1993-06-01T03:00:00"
    echo "disk 1"
    echo "readme"
    echo "  member t1.txt README\\README.TXT"
    echo "  member t2.txt README\\NOTES.TXT"
    echo "archive TEXT.VLM number 1 mask 0x4"
    for i in $(seq 3 12); do echo "  member t$i.txt DOC\\T$i.TXT"; done
    echo "  member big.txt DOC\\BIG.TXT"
    echo "  member empty1.txt DOC\\EMPTY.TXT"
    echo "disk 2"
    echo "notice The second disk."
    echo "archive NOISE.VLM number 2 mask 0x8"
    echo "  member noise.bin BIN\\NOISE.BIN"
    for i in $(seq 13 18); do echo "  member t$i.txt BIN\\T$i.TXT"; done
    echo "  member noise2.bin BIN\\NOISE2.BIN"
    echo "disk 3"
    echo "archive ZERO.VLM number 3 mask 0x10"
    echo "  member zeros.bin DATA\\ZEROS.BIN"
    echo "  member empty2.txt DATA\\EMPTY.TXT"
    for i in $(seq 19 24); do echo "  member t$i.txt DATA\\T$i.TXT"; done
} >set.manifest

# Every file of the set with its bytes, and the images when they are made.
contents() { (cd "$1" && find . -type f | sort | xargs sha1sum); }

# The same set with 1, 4 and 8 jobs and the default; the times fixed so that the images
# are made the same too.
export SOURCE_DATE_EPOCH=739000000
for parse in --fast --best; do
    for jobs in 1 4 8 default; do
        option="-j $jobs"
        [ $jobs = 4 ] && option="--jobs=4"
        [ $jobs = default ] && option=""
        out=o$parse$jobs
        # shellcheck disable=SC2086
        "$bin" build -v --allow-incomplete $parse $option ${images:+--images 1440} set.manifest \
            $out >out.txt 2>err.txt
        status=$?
        check '[ $status = 0 ] # $parse $option'
        sed "s|$out|OUT|g" out.txt >printed$parse$jobs.txt
        contents $out >contents$parse$jobs.txt
    done
    for jobs in 4 8 default; do
        check 'cmp -s contents$parse$jobs.txt contents${parse}1.txt # $parse: -j $jobs against -j 1'
        check 'cmp -s printed$parse$jobs.txt printed${parse}1.txt # $parse: what -j $jobs printed'
    done
    check '[ $(grep -c "\.img$" contents${parse}1.txt) = $([ -n "$images" ] && echo 3 || echo 0) ]'
done
check '! cmp -s o--fast1/disk1/TEXT.VLM o--best1/disk1/TEXT.VLM # the two parses differ'
check 'grep -qx "  DOC\\\\BIG.TXT: [0-9]* bytes, record of [0-9]*" printed--best8.txt'
unset SOURCE_DATE_EPOCH

# snapshot DIR: every entry with its kind, size, time and bytes.
snapshot() {
    (cd "$1" && find . -printf '%p %y %s %T@ %l\n' | sort && find . -type f -exec sha1sum {} + | sort)
}
beside() { ls -A "$(dirname "$1")" | grep -c '\.vlmpack-'; }
out=kept
"$bin" build -q --allow-incomplete set.manifest $out 2>/dev/null
before=$(snapshot $out)

# fails NAME MANIFEST [BUILD OPTION...]: the build with 1 and with 6 jobs over $out fails,
# with the same messages, and leaves it as it was. It runs under $runner when that is set.
runner=""
fails() {
    local name=$1 manifest=$2 jobs
    shift 2
    for jobs in 1 6; do
        $runner "$bin" build --allow-incomplete --force -j $jobs "$@" $manifest $out >out.txt 2>err$jobs.txt
        status=$?
        check '[ $status = 1 ] # $name, -j $jobs'
        check '[ "$(snapshot $out)" = "$before" ] # $name, -j $jobs: the folder is as it was'
        check '[ $(beside $out) = 0 ] # $name, -j $jobs: nothing left beside it'
    done
    check 'cmp -s err1.txt err6.txt # $name: what -j 6 said'
    check 'tail -n 1 err6.txt | grep -qx "vlmpack: nothing was written: $out is as it was" # $name'
}
# A member that opens but cannot be read (the process's own memory at address 0), in the
# middle of the set, while the workers are on the members after it.
ln -s /proc/self/mem files/unreadable.bin
sed 's|member noise2.bin BIN\\NOISE2.BIN|member unreadable.bin BIN\\NOISE2.BIN|' set.manifest >unreadable.manifest
fails "unreadable member" unreadable.manifest
line=$(grep -n unreadable.bin unreadable.manifest | cut -d: -f1)
check 'grep -qx "vlmpack: cannot read member file .*files/unreadable.bin (manifest line $line): Input/output error" err6.txt'
# A member whose file grows while it is read (a status file, of size 0 until it is read).
ln -s /proc/self/status files/growing.txt
sed 's|member t15.txt BIN\\T15.TXT|member growing.txt BIN\\T15.TXT|' set.manifest >growing.manifest
fails "member changing size" growing.manifest --best
line=$(grep -n growing.txt growing.manifest | cut -d: -f1)
check 'grep -qx "vlmpack: .*files/growing.txt (manifest line $line) changed size while it was read" err6.txt'
# A file-size limit (in blocks of 1024 bytes) that the second archive goes over.
limit() { bash -c 'ulimit -f 100 && exec "$@"' limit "$@"; }
runner=limit
fails "file-size limit" set.manifest
runner=""
check 'grep -qx "vlmpack: cannot write $out/disk1/TEXT.VLM: File too large" err6.txt'

# SIGTERM while six workers compress the slow way: stopped, named, as it was.
for i in 1 2 3 4 5 6; do head -c 3000000 /dev/urandom >files/slow$i.bin; done
{
    printf 'source files\ndisk 1\narchive SLOW.VLM number 1 mask 0x4\n'
    for i in 1 2 3 4 5 6; do printf '  member slow%d.bin SLOW%d.BIN\n' $i $i; done
} >slow.manifest
"$bin" build --allow-incomplete --force --best -j 6 slow.manifest $out >out.txt 2>err.txt &
pid=$!
for _ in $(seq 1 200); do
    [ "$(beside $out)" != 0 ] && break
    sleep 0.05
done
sleep 0.3
kill -TERM $pid
wait $pid
status=$?
check '[ $status = 143 ] && grep -qx "vlmpack: stopped by SIGTERM: $out is as it was" err.txt'
check '[ "$(snapshot $out)" = "$before" ] && [ $(beside $out) = 0 ]'

# On a terminal: the progress line of a build with 4 jobs counts up to the total, never
# beyond it and never back.
if command -v script >/dev/null; then
    script -qec "'$bin' build --force --allow-incomplete -j 4 set.manifest $out" /dev/null \
        </dev/null >build.tty 2>&1
    tr '\r' '\n' <build.tty | grep -a '^vlmpack: building ' |
        sed -n 's/.*  \([0-9.]*\) \(bytes\|KB\|MB\) of \([0-9.]*\) \(bytes\|KB\|MB\).*/\1 \2 \3 \4/p' >progress.txt
    check '[ -s progress.txt ]'
    check 'awk '"'"'function b(n, u) { return n * (u == "MB" ? 1048576 : u == "KB" ? 1024 : 1) }
        { done = b($1, $2); total = b($3, $4); if (done < last || done > total * 1.001) exit 1; last = done }'"'"' progress.txt'
else
    echo "script (util-linux) not installed: the progress display was not tried"
fi

[ $failed = 0 ] || cat err.txt
exit $failed
