#!/usr/bin/env bash
# Installation benchmark: a whole unattended installation of a large generated product
# through the script driver, against a plain copy (cp -r) of the same files.
#
#   bench/install_bench.sh [--mb N] [--runs N] [--build DIR] [--work DIR]
#
# It generates a product of about N MB (default 40) of mixed files (C-like text, binaries
# with code-like and table-like parts, a share of incompressible data) in six archives over
# three disks, builds the disks with vlmpack, and installs them with vlmsetup on the script
# driver (OS/2 with the Small model: exactly the six archives the selection counts; the
# archives' masks are 0 or bits of that selection). Each run starts from an empty C: with
# TEMP on C:\TEMP, so that every archive is first copied to the hard disk, as on a machine
# with room for it. It prints the best of --runs (default 3) wall times, MB/s of installed
# bytes, the speed as a fraction of cp -r's, and vlmsetup's peak resident memory
# (/usr/bin/time -v). The installed tree is compared with the product, file by file.
#
# The binaries are VLMSETUP_BIN and VLMPACK_BIN when set, else those of the release build
# in --build (default build-release in the repository, configured and built when missing).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd -P)
mb=40 runs=3 build=$here/build-release work=""
while [ $# -gt 0 ]; do
    case $1 in
    --mb) mb=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) echo "usage: $0 [--mb N] [--runs N] [--build DIR] [--work DIR]" >&2; exit 2 ;;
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

bytes=$(find "$work/product" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
files=$(find "$work/product" -type f | wc -l)
start=$(date +%s.%N)
"$pack" build --allow-incomplete "$work/bench.manifest" "$work/disks" >"$work/pack.log" 2>&1 || { cat "$work/pack.log" >&2; exit 1; }
end=$(date +%s.%N)
packed=$(find "$work/disks" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
pack_time=$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')

# The whole dialogue for OS/2 with the Small model, then disks 2 and 3 at the prompts (the
# demo's dialogue, tests/e2e/lib/demo_keys.bash; the disks carry the demo's version).
. "$here/tests/e2e/lib/demo_keys.bash"
{
    demo_dialogue s nnynnnnnn title=3.00r5
    demo_next_disk 2
    demo_next_disk 3
    demo_complete
} >"$work/bench.script"

for name in $(compgen -e); do
    case "$name" in VLMSETUP_*) unset "$name" ;; esac
done
unset TMP INIT
disks=$work/disks
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN {print b - a}'; }
# least NAME VALUE: NAME becomes VALUE when it is unset or greater.
least() {
    local current=${!1:-}
    if [ -z "$current" ] || awk -v a="$2" -v b="$current" 'BEGIN {exit !(a < b)}'; then
        printf -v "$1" %s "$2"
    fi
}
install_s="" install_sync_s="" copy_s="" copy_sync_s="" peak_kb=0
for ((run = 1; run <= runs; run++)); do
    rm -rf "$work/c" "$work/copy"
    mkdir -p "$work/c/TEMP"
    sync
    t0=$(now)
    (cd "$disks/disk1" && VLMSETUP_DRIVE_A="$disks/disk1:$disks/disk2:$disks/disk3" \
        VLMSETUP_DRIVE_C="$work/c" TEMP="$work/c/TEMP" VLMSETUP_SCRIPT="$work/bench.script" \
        VLMSETUP_SCREEN_LOG="$work/screens.txt" \
        /usr/bin/time -v -o "$work/time.txt" "$setup" >"$work/setup.out" 2>"$work/setup.err") ||
        { cat "$work/setup.err" >&2; echo "install_bench: the installation failed (screens in $work/screens.txt)" >&2; exit 1; }
    least install_s "$(since "$t0")"
    sync -f "$work/c"
    least install_sync_s "$(since "$t0")"
    kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
    [ "$kb" -gt "$peak_kb" ] && peak_kb=$kb

    sync
    t0=$(now)
    cp -r "$work/product" "$work/copy"
    least copy_s "$(since "$t0")"
    sync -f "$work/copy"
    least copy_sync_s "$(since "$t0")"
done

# The installed tree is the product, file for file.
installed=$(find "$work/c" -maxdepth 1 -iname velmora)
diff -r "$work/product" "$installed" >/dev/null || { echo "install_bench: the installed tree differs from the product" >&2; exit 1; }
[ -z "$(ls -A "$work/c/TEMP")" ] || { echo "install_bench: copies left in C:\\TEMP" >&2; exit 1; }

awk -v bytes="$bytes" -v files="$files" -v packed="$packed" -v pack="$pack_time" \
    -v inst="$install_s" -v copy="$copy_s" -v instsync="$install_sync_s" \
    -v copysync="$copy_sync_s" -v peak="$peak_kb" -v runs="$runs" 'BEGIN {
    mb = bytes / 1048576
    printf "product        %.1f MB in %d files, 6 archives on 3 disks (%.1f MB packed, %.0f%%)\n", mb, files, packed / 1048576, 100 * packed / bytes
    printf "vlmpack build  %.2f s  %.1f MB/s\n", pack, mb / pack
    printf "installation   %.3f s  %7.1f MB/s of installed bytes (best of %d)\n", inst, mb / inst, runs
    printf "cp -r          %.3f s  %7.1f MB/s\n", copy, mb / copy
    printf "ratio          %.3f x cp (installation speed / copy speed)\n", copy / inst
    printf "with sync -f:  installation %.3f s (%.1f MB/s), cp -r %.3f s (%.1f MB/s), ratio %.3f x cp\n", instsync, mb / instsync, copysync, mb / copysync, copysync / instsync
    printf "peak memory    %d KB resident (vlmsetup, /usr/bin/time -v)\n", peak
}'
