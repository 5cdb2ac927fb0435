#!/usr/bin/env bash
# Encoder benchmark: vlmpack build with --fast (greedy parse) and --best (cheapest parse)
# on the known-answer vectors and on real files of this host, archive sizes and build
# times side by side; then the peak memory of build for one member of 10 MB and of 100 MB.
#
#   bench/encoder_bench.sh [--mb N] [--runs N] [--cpu N] [--build DIR] [--work DIR]
#
# The real corpora are N MB (default 8) each: text, the C and C++ headers under
# /usr/include (*.h, *.hpp) concatenated in sorted path order; binaries, half the regular
# files above 4 KB directly in /usr/bin and half those in /usr/lib/x86_64-linux-gnu, each
# in sorted order. The files
# used are listed in WORK/text.files and WORK/binary.files, and their count, first and last
# are printed. Each build runs --runs times (default 5) pinned to CPU --cpu (default 2)
# with taskset when present; the median wall time is shown. vlmpack is VLMPACK_BIN when set,
# else the one of the release build in --build (default build-release, built when missing).
set -eu # no pipefail: the file lists are cut short on purpose
here=$(cd "$(dirname "$0")/.." && pwd -P)
mb=8 runs=5 cpu=2 build=$here/build-release work=""
while [ $# -gt 0 ]; do
    case $1 in
    --mb) mb=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --cpu) cpu=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) echo "usage: $0 [--mb N] [--runs N] [--cpu N] [--build DIR] [--work DIR]" >&2; exit 2 ;;
    esac
done
[ -x /usr/bin/time ] || { echo "encoder_bench: /usr/bin/time is needed (apt-get install time)" >&2; exit 1; }
vectors=${VLM_VECTORS_DIR:-$here/tests/vectors}
pack=${VLMPACK_BIN:-$build/vlmpack}
if [ ! -x "$pack" ]; then
    echo "Building vlmpack (Release) in $build ..."
    mkdir -p "$build" # its log goes inside it, not beside it in the repository
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVLM_TESTS=OFF \
        -DVLM_BENCH=OFF >"$build/bench-build.log" 2>&1 &&
        cmake --build "$build" -j "${JOBS:-4}" --target vlmpack >>"$build/bench-build.log" 2>&1 ||
        { cat "$build/bench-build.log" >&2; exit 1; }
fi
if [ -z "$work" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
else
    mkdir -p "$work"
fi
pin=()
command -v taskset >/dev/null && pin=(taskset -c "$cpu")
bytes=$((mb * 1000000))

# pick BUDGET: the first files of the sorted list on standard input that together hold at
# least BUDGET bytes.
pick() {
    local total=0 file
    while IFS= read -r file; do
        echo "$file"
        total=$((total + $(stat -c %s "$file")))
        [ "$total" -ge "$1" ] && break
    done
}
find /usr/include -type f \( -name '*.h' -o -name '*.hpp' \) | LC_ALL=C sort | pick "$bytes" \
    >"$work/text.files"
# Half executables, half libraries.
{
    find /usr/bin -maxdepth 1 -type f -size +4k | LC_ALL=C sort | pick $((bytes / 2))
    find /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -size +4k | LC_ALL=C sort |
        pick $((bytes / 2))
} >"$work/binary.files"
# cat_files FILE: the files named in FILE, one after the other (cut short on purpose).
cat_files() { tr '\n' '\0' <"$1" | xargs -0 cat 2>/dev/null; }
for kind in text binary; do
    if [ "$kind" = binary ]; then
        # Each half cut to its share.
        n=$(find /usr/bin -maxdepth 1 -type f -size +4k | LC_ALL=C sort | pick $((bytes / 2)) | wc -l)
        head -n "$n" "$work/binary.files" >"$work/half1"
        tail -n +"$((n + 1))" "$work/binary.files" >"$work/half2"
        { cat_files "$work/half1" | head -c $((bytes / 2))
          cat_files "$work/half2" | head -c $((bytes - bytes / 2)); } >"$work/binary"
    else
        cat_files "$work/text.files" | head -c "$bytes" >"$work/text"
    fi
    echo "$kind: $(wc -l <"$work/$kind.files") files, from $(head -n 1 "$work/$kind.files") to" \
        "$(tail -n 1 "$work/$kind.files") ($(stat -c %s "$work/$kind") bytes; list in $kind.files)"
done

# build_once PARSE FILE: the archive size and the wall time of one build.
build_once() {
    local manifest=$work/one.manifest out=$work/out
    printf 'source "%s"\ntime 1992-01-01\ndisk 1\narchive one.vlm number 1\n  member "%s" DATA.BIN\n' \
        "$(dirname "$2")" "$(basename "$2")" >"$manifest"
    rm -rf "$out"
    local start end
    start=$(date +%s.%N)
    "${pin[@]}" "$pack" build --allow-incomplete "$1" "$manifest" "$out" >/dev/null
    end=$(date +%s.%N)
    echo "$(stat -c %s "$out/disk1/one.vlm") $(awk "BEGIN { print $end - $start }")"
}

# median of the times of --runs builds, and the size.
measure() {
    local size times=()
    for _ in $(seq 1 "$runs"); do
        read -r size t < <(build_once "$1" "$2")
        times+=("$t")
    done
    echo "$size $(printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")"
}

printf '\n%-10s %10s | %10s %8s | %10s %8s | %8s %7s\n' corpus bytes "--fast" "s" "--best" "s" "smaller" "time"
for input in "$vectors/WORDS.TXT" "$vectors/CODE.BIN" "$work/text" "$work/binary"; do
    read -r fsize ftime < <(measure --fast "$input")
    read -r bsize btime < <(measure --best "$input")
    printf '%-10s %10d | %10d %8.3f | %10d %8.3f | %7.2f%% %6.2fx\n' "$(basename "$input")" \
        "$(stat -c %s "$input")" "$fsize" "$ftime" "$bsize" "$btime" \
        "$(awk "BEGIN { print 100 * ($fsize - $bsize) / $fsize }")" \
        "$(awk "BEGIN { print $btime / $ftime }")"
done

# Peak memory of build for one large member (the binary corpus repeated).
echo
for size in 10 100; do
    big=$work/big$size
    while [ "$(stat -c %s "$big" 2>/dev/null || echo 0)" -lt $((size * 1000000)) ]; do
        cat "$work/binary" >>"$big"
    done
    truncate -s $((size * 1000000)) "$big"
    for parse in --fast --best; do
        printf 'source "%s"\ntime 1992-01-01\ndisk 1\narchive one.vlm number 1\n  member "%s" BIG.BIN\n' \
            "$work" "big$size" >"$work/big.manifest"
        rm -rf "$work/out"
        rss=$(/usr/bin/time -v "$pack" build $parse "$work/big.manifest" "$work/out" 2>&1 >/dev/null |
            sed -n 's/.*Maximum resident set size (kbytes): //p')
        echo "member of $size MB, $parse: peak memory $rss KB resident (/usr/bin/time -v)"
    done
    rm -f "$big"
done
