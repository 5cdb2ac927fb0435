#!/usr/bin/env bash
# Installation benchmark: vlmpack build of a large generated product and a whole unattended
# installation of it through the script driver, each with 1, 2 and 4 jobs pinned to that
# many CPUs, against a plain copy (cp -r) of the same files.
#
#   bench/install_bench.sh [--mb N] [--runs N] [--cpus LIST] [--build DIR] [--work DIR]
#
# It generates a product of about N MB (default 40) of mixed files (C-like text, binaries
# with code-like and table-like parts, a share of incompressible data) in six archives over
# three disks, builds the disks with vlmpack, and installs them with vlmsetup on the script
# driver (OS/2 with the Small model: exactly the six archives the selection counts; the
# archives' masks are 0 or bits of that selection). Each run starts from an empty C: with
# TEMP on C:\TEMP, so that every archive is first copied to the hard disk, as on a machine
# with room for it. The build (--fast and --best) runs with -j 1, 2 and 4, the installation
# with VLMSETUP_JOBS=1, 2 and 4, each under taskset on the first 1, 2 or 4 CPUs of --cpus
# (default: the first four this script may run on). It prints the best of --runs (default 3)
# wall times, MB/s, the speed-ups over one job, the speed as a fraction of cp -r's, the peak
# resident memory of each (/usr/bin/time -v), and whether the goals are met. The installed
# tree is compared with the product, file by file, and the builds with more jobs with the
# build with one, byte for byte.
#
# The binaries are VLMSETUP_BIN and VLMPACK_BIN when set, else those of the release build
# in --build (default build-release in the repository, configured and built when missing).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd -P)
mb=40 runs=3 build=$here/build-release work="" cpus=""
while [ $# -gt 0 ]; do
    case $1 in
    --mb) mb=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) echo "usage: $0 [--mb N] [--runs N] [--cpus LIST] [--build DIR] [--work DIR]" >&2; exit 2 ;;
    esac
done
# The installation runs from inside the first disk's folder: every path given relative to
# the caller's directory is made absolute first.
absolute() { case $1 in /*) printf '%s\n' "$1" ;; *) printf '%s\n' "$PWD/$1" ;; esac; }
build=$(absolute "$build")
[ -z "$work" ] || work=$(absolute "$work")
command -v python3 >/dev/null || { echo "install_bench: python3 is needed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "install_bench: /usr/bin/time is needed (apt-get install time)" >&2; exit 1; }

setup=$(absolute "${VLMSETUP_BIN:-$build/vlmsetup}")
pack=$(absolute "${VLMPACK_BIN:-$build/vlmpack}")
if [ ! -x "$setup" ] || [ ! -x "$pack" ]; then
    echo "Building vlmsetup and vlmpack (Release) in $build ..."
    mkdir -p "$build" # its log goes inside it, not beside it in the repository
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVLM_TESTS=OFF \
        -DVLM_BENCH=OFF >"$build/bench-build.log" 2>&1 &&
        cmake --build "$build" -j "${JOBS:-4}" --target vlmsetup vlmpack >>"$build/bench-build.log" 2>&1 ||
        { cat "$build/bench-build.log" >&2; exit 1; }
fi

if [ -z "$work" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
else
    mkdir -p "$work"
fi
case $work in *:*) echo "install_bench: the work directory may not hold a ':'" >&2; exit 1 ;; esac
rm -rf "$work/product" "$work/disks" "$work/c" "$work/copy"

# The product and its manifest: six archives, two per disk, and a readme archive.
python3 - "$work" "$mb" <<'PY'
import os, random, sys
work, mb = sys.argv[1], float(sys.argv[2])
rng = random.Random(1993)
product = os.path.join(work, "product")
words = ("int char long void return static struct if else while for switch case break "
         "unsigned const sizeof buffer count index length value result status error file "
         "stream window menu event handle offset table archive member header checksum").split()
idents = ["%s_%d" % (rng.choice(words), rng.randrange(100)) for _ in range(400)]

def text(n):
    out, size = [], 0
    while size < n:
        indent = " " * (4 * rng.randrange(4))
        line = indent + " ".join(rng.choices(idents + words, k=rng.randrange(3, 12))) + ";\r\n"
        out.append(line)
        size += len(line)
    return "".join(out).encode()[:n]

def binary(n):
    # Code-like runs of a skewed byte alphabet, zero-filled gaps, repeated tables, and
    # some noise.
    opcodes = bytes(rng.choices(range(256), weights=[(i % 17 + 1) ** 2 for i in range(256)], k=4096))
    table = rng.randbytes(512)
    parts, size = [], 0
    while size < n:
        kind = rng.random()
        if kind < 0.5:
            k = rng.randrange(256, 4096)
            start = rng.randrange(4096 - k + 1)
            chunk = opcodes[start:start + k]
        elif kind < 0.7:
            chunk = bytes(rng.randrange(16, 2048))
        elif kind < 0.9:
            chunk = table * rng.randrange(1, 8)
        else:
            chunk = rng.randbytes(rng.randrange(64, 1024))
        parts.append(chunk)
        size += len(chunk)
    return b"".join(parts)[:n]

def noise(n):
    return rng.randbytes(n)

# (archive, disk, mask, generator, directory, extension); masks are 0 or bits of the
# selection SEL_COMMON | OPT_OS2 | SEL_MODEL_SMALL, and the selection counts six archives.
archives = [
    ("SRCA.VLM", 1, 0x00000002, text, "SOURCE", "CPP"),
    ("SRCB.VLM", 1, 0x00000000, text, "INCLUDE", "H"),
    ("BINA.VLM", 2, 0x00000010, binary, "BIN", "EXE"),
    ("BINB.VLM", 2, 0x00000010, binary, "BINP", "DLL"),
    ("LIBS.VLM", 3, 0x00008010, binary, "LIB", "LIB"),
    ("DATA.VLM", 3, 0x00000010, None, "DATA", "DAT"),
]
total = int(mb * 1024 * 1024)
share = total // len(archives)
lines = ["source product", "version 23300", "time 1993-06-01T03:00:00", ""]
disk = 0
os.makedirs(os.path.join(product, "README"))
with open(os.path.join(product, "README", "BENCH.TXT"), "wb") as f:
    f.write(b"Generated product for the installation benchmark.\r\n")
for number, (name, d, mask, gen, directory, ext) in enumerate(archives, 1):
    if d != disk:
        disk = d
        lines.append("disk %d" % d)
        if d == 1:
            lines += ["readme", "  member README/BENCH.TXT"]
    lines.append("archive %s number %d mask 0x%08X" % (name, number, mask))
    os.makedirs(os.path.join(product, directory))
    left, i = share, 0
    while left > 0:
        n = min(left, rng.choice([4096, 12000, 50000, 200000, 700000, 2000000]))
        if n == 65535:
            n += 1
        g = gen or (noise if i % 3 == 0 else text if i % 3 == 1 else binary)
        member = "%s/F%05d.%s" % (directory, i, ext)
        with open(os.path.join(product, member), "wb") as f:
            f.write(g(n))
        lines.append("  member " + member)
        left -= n
        i += 1
with open(os.path.join(work, "bench.manifest"), "w") as f:
    f.write("\n".join(lines) + "\n")
PY

# The CPUs: a list such as 0,1,2,3 or 4-7 (ranges expanded); N jobs run on the first N.
expand() { tr ',' '\n' <<<"$1" | awk -F- 'NF == 2 { for (i = $1; i <= $2; i++) print i; next } { print }'; }
if [ -z "$cpus" ] && command -v taskset >/dev/null; then
    cpus=$(taskset -pc $$ | sed 's/.*: *//')
fi
mapfile -t cpu_list < <(expand "$cpus" | head -n 4)
# pinned N COMMAND...: COMMAND on the first N CPUs (all there are when fewer).
pinned() {
    local n=$1
    shift
    if [ ${#cpu_list[@]} = 0 ]; then
        "$@"
        return
    fi
    [ "$n" -gt ${#cpu_list[@]} ] && n=${#cpu_list[@]}
    taskset -c "$(IFS=,; echo "${cpu_list[*]:0:$n}")" "$@"
}

for name in $(compgen -e); do
    case "$name" in VLMSETUP_*) unset "$name" ;; esac
done
unset TMP INIT SOURCE_DATE_EPOCH
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN {print b - a}'; }
# least NAME VALUE: NAME becomes VALUE when it is unset or greater.
least() {
    local current=${!1:-}
    if [ -z "$current" ] || awk -v a="$2" -v b="$current" 'BEGIN {exit !(a < b)}'; then
        printf -v "$1" %s "$2"
    fi
}
# most NAME VALUE: NAME becomes VALUE when it is unset or smaller.
most() {
    local current=${!1:-0}
    [ "$2" -gt "$current" ] && printf -v "$1" %s "$2"
    return 0
}
peak() { awk -F': ' '/Maximum resident set size/ {print $2}' "$1"; }

bytes=$(find "$work/product" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
files=$(find "$work/product" -type f | wc -l)

# The builds: --fast and --best with 1, 2 and 4 jobs, each pinned to as many CPUs. The
# --fast build with one job makes the disks installed below; every other build must give
# the same archives as one job of its parse.
for parse in fast best; do
    for jobs in 1 2 4; do
        out=$work/disks-$parse-$jobs
        for ((run = 1; run <= runs; run++)); do
            rm -rf "$out"
            t0=$(now)
            pinned $jobs /usr/bin/time -v -o "$work/time.txt" "$pack" build -q --$parse -j $jobs \
                --allow-incomplete "$work/bench.manifest" "$out" >"$work/pack.log" 2>&1 ||
                { cat "$work/pack.log" >&2; exit 1; }
            least "build_${parse}_$jobs" "$(since "$t0")"
            most "build_${parse}_${jobs}_kb" "$(peak "$work/time.txt")"
        done
        if [ $jobs != 1 ]; then
            diff -r "$work/disks-$parse-1" "$out" >/dev/null ||
                { echo "install_bench: the --$parse build with $jobs jobs differs from one job's" >&2; exit 1; }
            rm -rf "$out"
        fi
    done
done
rm -rf "$work/disks" "$work/disks-best-1"
mv "$work/disks-fast-1" "$work/disks"
packed=$(find "$work/disks" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
# The check that build makes of what it made, alone: the disk set tested with one job on
# one CPU, and with 4 jobs on 4 (as a build with 4 jobs tests it); best of the runs.
check_s="" check4_s=""
for ((run = 1; run <= runs; run++)); do
    t0=$(now)
    pinned 1 "$pack" test -q -j 1 "$work/disks/disk1" "$work/disks/disk2" "$work/disks/disk3" >/dev/null 2>&1 || true
    least check_s "$(since "$t0")"
    t0=$(now)
    pinned 4 "$pack" test -q -j 4 "$work/disks/disk1" "$work/disks/disk2" "$work/disks/disk3" >/dev/null 2>&1 || true
    least check4_s "$(since "$t0")"
done

# The whole dialogue for OS/2 with the Small model, then disks 2 and 3 at the prompts (the
# demo's dialogue, tests/e2e/lib/demo_keys.bash; the disks carry the demo's version).
. "$here/tests/e2e/lib/demo_keys.bash"
{
    demo_dialogue s nnynnnnnn title=3.00r5
    demo_next_disk 2
    demo_next_disk 3
    demo_complete
} >"$work/bench.script"

disks=$work/disks
# The installations with 1, 2 and 4 jobs (VLMSETUP_JOBS; an installer that does not read it
# takes one), each pinned to as many CPUs, and cp -r beside them.
install_sync_s="" copy_s="" copy_sync_s=""
for ((run = 1; run <= runs; run++)); do
    for jobs in 1 2 4; do
        rm -rf "$work/c"
        mkdir -p "$work/c/TEMP"
        sync
        t0=$(now)
        (cd "$disks/disk1" && VLMSETUP_DRIVE_A="$disks/disk1:$disks/disk2:$disks/disk3" \
            VLMSETUP_DRIVE_C="$work/c" TEMP="$work/c/TEMP" VLMSETUP_SCRIPT="$work/bench.script" \
            VLMSETUP_SCREEN_LOG="$work/screens.txt" VLMSETUP_JOBS=$jobs \
            pinned $jobs /usr/bin/time -v -o "$work/time.txt" "$setup" >"$work/setup.out" 2>"$work/setup.err") ||
            { cat "$work/setup.err" >&2; echo "install_bench: the installation with $jobs jobs failed (screens in $work/screens.txt)" >&2; exit 1; }
        least "install_$jobs" "$(since "$t0")"
        most "install_${jobs}_kb" "$(peak "$work/time.txt")"
        if [ $jobs = 1 ]; then
            sync -f "$work/c"
            least install_sync_s "$(since "$t0")"
        fi
        # The installed tree is the product, file for file, whatever the jobs.
        installed=$(find "$work/c" -maxdepth 1 -iname velmora)
        diff -r "$work/product" "$installed" >/dev/null || { echo "install_bench: the tree installed with $jobs jobs differs from the product" >&2; exit 1; }
        [ -z "$(ls -A "$work/c/TEMP")" ] || { echo "install_bench: copies left in C:\\TEMP" >&2; exit 1; }
    done

    rm -rf "$work/copy"
    sync
    t0=$(now)
    cp -r "$work/product" "$work/copy"
    least copy_s "$(since "$t0")"
    sync -f "$work/copy"
    least copy_sync_s "$(since "$t0")"
done

awk -v bytes="$bytes" -v files="$files" -v packed="$packed" -v runs="$runs" \
    -v cpus="$(IFS=,; echo "${cpu_list[*]:-}")" -v check="$check_s" -v check4="$check4_s" \
    -v f1="$build_fast_1" -v f2="$build_fast_2" -v f4="$build_fast_4" \
    -v b1="$build_best_1" -v b2="$build_best_2" -v b4="$build_best_4" \
    -v f1k="$build_fast_1_kb" -v f2k="$build_fast_2_kb" -v f4k="$build_fast_4_kb" \
    -v b1k="$build_best_1_kb" -v b2k="$build_best_2_kb" -v b4k="$build_best_4_kb" \
    -v i1="$install_1" -v i2="$install_2" -v i4="$install_4" \
    -v i1k="$install_1_kb" -v i2k="$install_2_kb" -v i4k="$install_4_kb" \
    -v copy="$copy_s" -v instsync="$install_sync_s" -v copysync="$copy_sync_s" '
# a / b as a speed-up, "-" when b is not above 0 (a build quicker than its check alone).
function ratio(a, b) {
    return b > 0 && a > 0 ? sprintf("%.2fx", a / b) : "-"
}
function goal(text, value, wanted, shown) {
    printf "  %-52s %s  %s\n", text, shown, (value >= wanted ? "met" : "NOT met")
}
BEGIN {
    mb = bytes / 1048576
    printf "product        %.1f MB in %d files, 6 archives on 3 disks (%.1f MB packed, %.0f%%)\n", mb, files, packed / 1048576, 100 * packed / bytes
    printf "CPUs           %s (N jobs run on the first N; best of %d runs each)\n", cpus == "" ? "not pinned (no taskset)" : cpus, runs
    printf "vlmpack build  %4s  %9s %6s %9s %10s  %9s %6s %9s %10s\n", "jobs", "--fast", "MB/s", "speed-up", "memory", "--best", "MB/s", "speed-up", "memory"
    split("1 2 4", n, " "); ft[1] = f1; ft[2] = f2; ft[3] = f4; bt[1] = b1; bt[2] = b2; bt[3] = b4
    fk[1] = f1k; fk[2] = f2k; fk[3] = f4k; bk[1] = b1k; bk[2] = b2k; bk[3] = b4k
    for (i = 1; i <= 3; i++)
        printf "               %4d  %7.2f s %6.1f %8.2fx %7d KB  %7.2f s %6.1f %8.2fx %7d KB\n", n[i], ft[i], mb / ft[i], f1 / ft[i], fk[i], bt[i], mb / bt[i], b1 / bt[i], bk[i]
    printf "               of each build, the check of the set it made (vlmpack test of the disks): %.2f s with one job on one CPU, %.2f s with 4 on 4 (%s)\n", check, check4, ratio(check, check4)
    printf "               speed-up less the check: --fast %s with 4 jobs, --best %s with 4\n", ratio(f1 - check, f4 - check4), ratio(b1 - check, b4 - check4)
    printf "installation   %4s  %9s %6s %9s %10s   (MB/s of installed bytes)\n", "jobs", "time", "MB/s", "speed-up", "memory"
    it[1] = i1; it[2] = i2; it[3] = i4; ik[1] = i1k; ik[2] = i2k; ik[3] = i4k
    for (i = 1; i <= 3; i++)
        printf "               %4d  %7.3f s %6.1f %8.2fx %7d KB\n", n[i], it[i], mb / it[i], i1 / it[i], ik[i]
    printf "cp -r          %.3f s  %7.1f MB/s\n", copy, mb / copy
    printf "ratio          %.3f x cp (installation speed with one job / copy speed)\n", copy / i1
    printf "with sync -f:  installation %.3f s (%.1f MB/s, one job), cp -r %.3f s (%.1f MB/s), ratio %.3f x cp\n", instsync, mb / instsync, copysync, mb / copysync, copysync / instsync
    printf "peak memory    %d KB resident (vlmsetup, one job), %d KB with 4 jobs (/usr/bin/time -v)\n", i1k, i4k
    printf "goals\n"
    goal("build --best, 4 jobs on 4 CPUs: >= 3.2x one job", b1 / b4, 3.2, sprintf("%5.2fx", b1 / b4))
    goal("installation, 4 jobs on 4 CPUs: >= 3.0x one job", i1 / i4, 3.0, sprintf("%5.2fx", i1 / i4))
    goal("installation, 2 jobs on 2 CPUs: >= 1.7x one job", i1 / i2, 1.7, sprintf("%5.2fx", i1 / i2))
    goal("peak memory of the installation, 4 jobs: < 32 MB", i4k < 32768, 1, sprintf("%d KB", i4k))
}'
exit 0
