#!/usr/bin/env bash
# vlmpack test and extract -j N: what is printed (with -v, each member), the exit status and
# the tree written (files, bytes, dates) are the same with 1, 2 and 8 jobs and the default,
# on a sound archive and on a table of damaged ones: sums, truncations, record lengths short
# and long, a size far beyond the data, a negative name length, a member larger than the
# data held ahead; extraction into a tree holding a directory where a file goes and a link
# out of it. No temporary file is left anywhere. The suite also runs this script with a
# vlmpack built with ThreadSanitizer (tsan.vlmpack_expand_jobs).
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmpack
cd "$WORK" || exit 1
export LC_ALL=C.UTF-8

# patch FILE OFFSET BYTES: overwrite bytes in place (BYTES as printf text).
patch() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }

# Members of many sizes in several directories; one larger than what two jobs hold ahead.
mkdir files
text() { seq "$1" "$2" | sed 's/^/member line /'; }
for i in $(seq 1 30); do text $((i * 50)) $((i * 50 + (i % 7) * i * 60)) >files/t$i.txt; done
head -c 70000 /dev/urandom >files/noise.bin
head -c 4500000 /dev/urandom >files/large.bin
: >files/empty.txt
{
    echo "source files"
    echo "time 1993-06-01T03:00:00"
    echo "disk 1"
    echo "archive MANY.VLM number 1"
    for i in $(seq 1 10); do echo "  member t$i.txt DOC\\T$i.TXT"; done
    echo "  member empty.txt DOC\\EMPTY.TXT"
    echo "  member noise.bin BIN\\NOISE.BIN"
    for i in $(seq 11 20); do echo "  member t$i.txt BIN\\SUB\\T$i.TXT"; done
    for i in $(seq 21 30); do echo "  member t$i.txt DATA\\T$i.TXT"; done
    echo "archive LARGE.VLM number 2"
    for i in $(seq 1 4); do echo "  member t$i.txt DOC\\T$i.TXT"; done
    echo "  member large.bin BIN\\LARGE.BIN"
    for i in $(seq 5 8); do echo "  member t$i.txt DOC\\T$i.TXT"; done
} >many.manifest
"$bin" build -q --allow-incomplete many.manifest disks >out 2>err || fail "build"
good=disks/disk1/MANY.VLM

# The offset of record N (from 1), from the record lengths that list prints.
offsets=($("$bin" list "$good" | awk 'BEGIN { at = 10 } NR > 2 && NF == 6 { print at; at += $6 }'))
[ ${#offsets[@]} = 32 ] || fail "list shows ${#offsets[@]} records"
record() { echo "${offsets[$(($1 - 1))]}"; }
size=$(stat -c %s "$good")

# The damaged archives: NAME and how it is made from a copy (the file in $1).
damage() {
    case $1 in
    sound) ;;
    block_sum) patch "$2" $(($(record 5) + 60)) '\x55\x66' ;;
    header_sum) patch "$2" $(($(record 8) + 12)) '\x01' ;;
    two_bad) patch "$2" $(($(record 3) + 50)) '\x13'; patch "$2" $(($(record 26) + 45)) '\x77' ;;
    cut_mid) head -c $(($(record 17) + 100)) "$good" >"$2" ;;
    cut_header) head -c $(($(record 9) + 20)) "$good" >"$2" ;;
    size_far) patch "$2" $(($(record 6) + 2)) '\x7F' ;;
    negative_name) patch "$2" $(($(record 14) + 16)) '\xF2\xFF' ;;
    record_short) # the record length of member 4 a byte short, of member 20 two bytes long
        patch "$2" $(($(record 4) + 8)) "$(printf '\\x%02x' $(($(od -An -tu1 -j $(($(record 4) + 8)) -N1 "$good") - 1)))"
        patch "$2" $(($(record 20) + 8)) "$(printf '\\x%02x' $(($(od -An -tu1 -j $(($(record 20) + 8)) -N1 "$good") + 2)))" ;;
    record_long) patch "$2" $(($(record 11) + 8)) '\xFF\xFF\xFF\x7F' ;; # the data is sound: it ends the record
    esac
}
cases="sound block_sum header_sum two_bad cut_mid cut_header size_far negative_name record_short record_long"

# run NAME VERB ARGS...: the command with 1 job and with others; the printed lines, the
# status and (for extract, into x.JOBS) the tree must be the same.
# The tree as extracted: every entry, and each file's size, time and bytes.
tree() {
    (cd "$1" && find . ! -type f -printf '%p %y\n' | sort &&
        find . -type f -printf '%p %s %TY-%Tm-%Td %TH:%TM:%TS\n' | sort &&
        find . -type f | sort | xargs -r sha1sum)
}
run() {
    local name=$1 verb=$2 archive=$3 jobs
    for jobs in ${jobs_list:-1 2 8 default}; do
        local option="-j $jobs"
        [ $jobs = default ] && option=""
        rm -rf x.$jobs
        [ -n "${prepare:-}" ] && $prepare x.$jobs
        if [ $verb = test ]; then
            # shellcheck disable=SC2086
            "$bin" test -v $option "$archive" >out.$jobs 2>&1
        else
            # shellcheck disable=SC2086
            "$bin" extract -v $option ${force:-} "$archive" x.$jobs >out.$jobs 2>&1
        fi
        echo "status $?" >>out.$jobs
        sed -i "s|x\.$jobs|X|g" out.$jobs
        [ $verb = extract ] && [ -d x.$jobs ] && tree x.$jobs >tree.$jobs
    done
    for jobs in ${jobs_list:-1 2 8 default}; do
        check 'cmp -s out.1 out.$jobs # $name $verb: what -j $jobs printed'
        [ $verb = extract ] && check 'cmp -s tree.1 tree.$jobs # $name $verb: the tree of -j $jobs'
    done
    [ -n "${expect:-}" ] && check 'grep -q "$expect" out.1 # $name $verb'
    check '[ -z "$(find . -name ".vlmpack-*")" ] # $name $verb: no temporary left'
    if [ "${KEEP_OUT:-}" ]; then cp out.1 "out.$name.$verb"; fi
}

for name in $cases; do
    cp "$good" a.vlm; chmod u+w a.vlm
    damage $name a.vlm
    expect=""
    case $name in
    sound) expect="status 0" ;;
    cut_header) expect="ends inside the member header" ;;
    size_far) expect="DOC.T6.TXT: wrong block sum" ;;
    block_sum | two_bad) expect="wrong block sum or final sum" ;;
    header_sum) expect="wrong header sum" ;;
    cut_mid) expect="truncated archive" ;;
    negative_name) expect="negative name length" ;;
    record_short) expect="wrong header sum" ;;
    record_long) expect="status 0" ;;
    esac
    run $name test a.vlm
    run $name extract a.vlm
done

# A member with more data than two jobs hold ahead is expanded at its turn, the members after
# it by the workers meanwhile; sound and with a damaged block.
large=disks/disk1/LARGE.VLM
cp "$large" b.vlm; chmod u+w b.vlm
patch b.vlm $(($("$bin" list "$large" | awk 'BEGIN { at = 10 } NR > 2 && NF == 6 { if (++n == 5) print at; at += $6 }') + 3000000)) '\x01\x02\x03'
for archive in "$large" b.vlm; do
    for verb in test extract; do
        jobs_list="1 2" expect=$([ "$archive" = b.vlm ] && echo "LARGE.BIN: wrong block sum" || echo "status 0") \
            run large $verb "$archive"
    done
done

# Extraction over a tree that is in the way: a directory where a member's file goes, and a
# link out of the tree where a directory goes.
cp "$good" a.vlm
mkdir -p outside
in_the_way() { mkdir -p "$1/DOC/T3.TXT" "$1/BIN"; ln -s "$WORK/outside" "$1/BIN/SUB"; }
prepare=in_the_way force=--force expect="it is a directory" run in_the_way extract a.vlm
check '[ -z "$(ls outside)" ] # nothing through the link'
# Without --force nothing is written where a file exists.
some_file() { mkdir -p "$1/DATA"; echo x >"$1/DATA/T25.TXT"; touch -d 1990-01-01 "$1/DATA/T25.TXT"; }
prepare=some_file expect="nothing extracted" run exists extract a.vlm

# -j takes a count.
"$bin" test -j 0 a.vlm >out 2>err; status=$?
check '[ $status = 2 ] && grep -q "0 is no job count" err'
exit $failed
