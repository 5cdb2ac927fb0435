#!/usr/bin/env bash
# One job or eight (VLMSETUP_JOBS): a table of scripted installations, each run once with one
# job and once with eight, must give byte for byte the same screen log (a snapshot at every
# wait for input), the same standard output and error, the same exit status and the same
# tree on C: (every path, size, digest and member time; nothing left in C:\TEMP, no
# temporary file of a member anywhere). The installations are of the demo and of a larger
# generated product (members of up to 400 KB, so that many progress blocks are shown and
# the workers really expand ahead):
#   good         whole installations, the demo with every option, the product (OS/2, Small)
#   overwrite    files of the product already there: No at the first overwrite question, Yes
#                at the next; a read-only one is named and passed over
#   header       a member's name damaged (its header sum fails): No at the question
#   data         a member's data damaged: the copy fails, the floppy asks, No
#   truncated    an archive cut short in a member's data, and another in a record's fixed
#                part
#   length       a record length five bytes too long: the next record is found where the
#                member's data ends, not where the length says
#   abortdata    Yes at the data checksum question
#   escape       Escape while a member is expanded (after many looks at the input that scroll
#                the tree): No, and later Escape and Yes
#   signal       SIGTERM while the exit question stands over a member being expanded
#   fulldisk     C: of a capacity that a tenth, half and nine tenths of the product fill
# On a difference the logs are kept beside the build (install_jobs-logs).
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
. "$(dirname "${BASH_SOURCE[0]}")/lib/demo_keys.bash"
need_vlmsetup
need_vlmpack
setup=$VLMSETUP_BIN
command -v python3 >/dev/null || { echo "skipped: python3 missing"; exit 77; }
src=${VLM_SOURCE_DIR:?}
case $WORK in *:*) echo "skipped: the work directory holds a ':'"; exit 77 ;; esac
for name in $(compgen -e); do
    case "$name" in VLMSETUP_*) unset "$name" ;; esac
done
unset TMP INIT NO_COLOR

keep=0
at_exit() {
    if [ $keep = 1 ]; then
        local logs=${VLM_BINARY_DIR:-/tmp}/install_jobs-logs
        rm -rf "$logs" && mkdir -p "$logs" && cp "$WORK"/*.screens "$WORK"/*.out "$WORK"/*.err \
            "$WORK"/*.tree "$logs"/ 2>/dev/null
        echo "logs kept in $logs"
    fi
}

"$pack" build "$src/demo/disks.manifest" "$WORK/demo" >"$WORK/pack.log" 2>&1 || fail "demo build: $(cat "$WORK/pack.log")"

# The product: six archives on three disks with the masks the OS/2 Small selection counts,
# members of text, code-like bytes and noise from 300 bytes to 400 KB in nested folders.
python3 - "$WORK" <<'PY'
import os, random, sys
work = sys.argv[1]
rng = random.Random(18)
product = os.path.join(work, "product")
words = "int char void return static struct while for switch buffer count member header".split()
def text(n):
    out = []
    size = 0
    while size < n:
        line = " " * (4 * rng.randrange(3)) + " ".join(rng.choices(words, k=rng.randrange(2, 9))) + ";\r\n"
        out.append(line)
        size += len(line)
    return "".join(out).encode()[:n]
def code(n):
    alphabet = bytes(rng.choices(range(256), weights=[(i % 13 + 1) ** 2 for i in range(256)], k=2048))
    parts, size = [], 0
    while size < n:
        k = rng.randrange(64, 2048)
        chunk = alphabet[:k] if rng.random() < 0.6 else bytes(rng.randrange(8, 600))
        parts.append(chunk)
        size += len(chunk)
    return b"".join(parts)[:n]
def noise(n):
    return rng.randbytes(n)
archives = [("BASE.VLM", 1, 0x2, "INCLUDE"), ("OS2A.VLM", 1, 0x10, "BIN"),
            ("OS2B.VLM", 2, 0x10, "LIB\\OS2"), ("OS2C.VLM", 2, 0x10, "SAMPLES\\ONE\\TWO"),
            ("OS2D.VLM", 3, 0x10, "DATA"), ("OS2S.VLM", 3, 0x8010, "LIB\\SMALL")]
lines = ["source product", "version 23300", "time 1993-06-01T03:00:00", ""]
os.makedirs(os.path.join(product, "README"))
with open(os.path.join(product, "README", "READ.ME"), "wb") as f:
    f.write(text(3000))
disk = 0
for number, (name, d, mask, folder) in enumerate(archives, 1):
    if d != disk:
        disk = d
        lines.append("disk %d" % d)
        if d == 1:
            lines += ["readme", "  member README/READ.ME"]
    lines.append("archive %s number %d mask 0x%08X" % (name, number, mask))
    for i in range(9):
        sub = folder if i < 6 else folder + "\\X%d" % (i % 2)
        path = sub.replace("\\", "/") + "/F%02d%d.DAT" % (number, i)
        os.makedirs(os.path.join(product, os.path.dirname(path)), exist_ok=True)
        n = rng.choice([300, 3000, 9000, 40000, 120000, 400000])
        gen = (text, code, noise)[(number + i) % 3]
        with open(os.path.join(product, path), "wb") as f:
            f.write(gen(n))
        lines.append("  member " + path)
with open(os.path.join(work, "product.manifest"), "w") as f:
    f.write("\n".join(lines) + "\n")
PY
"$pack" build --allow-incomplete "$WORK/product.manifest" "$WORK/product-disks" >"$WORK/pack.log" 2>&1 ||
    fail "product build: $(cat "$WORK/pack.log")"
mkdir -p "$WORK/orig"
cp "$src/demo/windows/WIN.INI" "$src/demo/windows/PROGMAN.INI" "$src/demo/windows/WMT.INI" "$WORK/orig/"
touch -d "1992-03-10 12:00:00" "$WORK/orig"/*

# Archive surgery: the position of record INDEX (from 0) of an archive, and its fields.
archive_tool() {
    python3 - "$@" <<'PY'
import sys
what, path, index = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = bytearray(open(path, "rb").read())
at = 10
for _ in range(index):
    at += int.from_bytes(data[at + 8:at + 12], "little")
name_length = int.from_bytes(data[at + 16:at + 18], "little") % 50
data_at = at + 18 + name_length + 4
if what == "name":          # the first byte of the name: the header sum fails
    data[at + 18] ^= 0x01
elif what == "data":        # the first byte of the data
    data[data_at] ^= 0xFF
elif what == "cutdata":     # the archive ends in the middle of the member's data
    size = int.from_bytes(data[at + 8:at + 12], "little")
    del data[data_at + (at + size - data_at) // 2:]
elif what == "cutfixed":    # the archive ends inside the record's fixed part
    del data[at + 9:]
elif what == "length":      # the record length five bytes too long
    length = int.from_bytes(data[at + 8:at + 12], "little") + 5
    data[at + 8:at + 12] = length.to_bytes(4, "little")
open(path, "wb").write(data)
PY
}

# A copy of the product's disks with one archive changed: copy NAME DISK ARCHIVE OP INDEX.
damaged_copy() {
    rm -rf "$WORK/$1"
    cp -r "$WORK/product-disks" "$WORK/$1"
    archive_tool "$4" "$WORK/$1/disk$2/$3" "$5"
}

# C: as the runs find it: WINDOWS with the settings files, TEMP, and what the case's
# prepare_c adds (none unless it is defined).
fresh_c() {
    chmod -R u+w "$c" 2>/dev/null
    rm -rf "$c"
    mkdir -p "$c/WINDOWS" "$c/TEMP"
    cp -p "$WORK/orig"/* "$c/WINDOWS/"
    if declare -F prepare_c >/dev/null; then prepare_c; fi
}

# The tree of C: after a run: every directory, every file with its size and digest, and the
# time of every file but the Windows settings files (which keep the run's time).
tree_of() {
    python3 - "$1" <<'PY'
import hashlib, os, re, sys
root = sys.argv[1]
out = []
for d, dirs, files in os.walk(root):
    rel = "." + d[len(root):]
    out += [f"{rel}/{x}/" for x in dirs]
    for x in files:
        p = os.path.join(d, x)
        st = os.lstat(p)
        name = f"{rel}/{x}"
        digest = hashlib.sha1(open(p, "rb").read()).hexdigest()
        when = "" if re.match(r"(?i)\./windows/[^/]*\.(ini|bak)$", name) else str(st.st_mtime_ns)
        out.append(f"{name} {st.st_size} {digest} {when}")
print("\n".join(sorted(out)))
PY
}

# launch JOBS DISKS LOG: the installer on $WORK/$case.script with A: on DISKS (disk1 to
# disk3, the first in the drive), C: in $c (of size_c bytes when set), TEMP on C:\TEMP, in
# the background; pid in $pid.
launch() {
    local jobs=$1 disks=$2 log=$3
    (
        [ -n "${size_c:-}" ] && export VLMSETUP_DRIVE_SIZE_C=$size_c
        cd "$disks/disk1" &&
            exec env VLMSETUP_JOBS="$jobs" VLMSETUP_DRIVE_A="$disks/disk1:$disks/disk2:$disks/disk3" \
                VLMSETUP_DRIVE_C="$c" PATH="$c/WINDOWS:$PATH" TEMP="$c/TEMP" \
                VLMSETUP_SCRIPT="$WORK/$case.script" VLMSETUP_SCREEN_LOG="$log" \
                "$setup" >"$WORK/$case.$jobs.out" 2>"$WORK/$case.$jobs.err"
    ) &
    pid=$!
}

# run JOBS DISKS: one run of the case, to its end.
run() {
    c=$WORK/c-$case-$1
    fresh_c
    rm -f "$WORK/$case.$1.screens" # the driver appends to its log
    launch "$1" "$2" "$WORK/$case.$1.screens"
    wait "$pid"
    echo $? >"$WORK/$case.$1.status"
    tree_of "$c" >"$WORK/$case.$1.tree"
}

# run_held JOBS DISKS: one run whose script ends with "snapshot at the question" and more
# snapshots: the screen log is a FIFO that is read up to that snapshot, so that the installer
# is held there, writing, when SIGTERM comes; then the rest is read.
run_held() {
    local jobs=$1 fifo=$WORK/fifo line
    c=$WORK/c-$case-$jobs
    fresh_c
    rm -f "$fifo"
    mkfifo "$fifo"
    launch "$jobs" "$2" "$fifo"
    exec 3<>"$fifo"
    : >"$WORK/$case.$jobs.screens"
    while IFS= read -r -t 120 -u 3 line; do
        printf '%s\n' "$line" >>"$WORK/$case.$jobs.screens"
        [ "$line" = "--- at the question ---" ] && break
    done
    [ "$line" = "--- at the question ---" ] || failure "$case with $jobs jobs: the question was not reached"
    kill -TERM "$pid"
    cat <&3 >>"$WORK/$case.$jobs.screens" &
    local drain=$!
    wait "$pid"
    echo $? >"$WORK/$case.$jobs.status"
    sleep 0.2
    kill "$drain" 2>/dev/null
    wait "$drain" 2>/dev/null
    exec 3<&-
    rm -f "$fifo"
    tree_of "$c" >"$WORK/$case.$jobs.tree"
}

# same CASE: the runs with one job and with eight agree in everything, and leave no
# temporary file.
same() {
    local what
    for what in status screens out err tree; do
        cmp -s "$WORK/$case.1.$what" "$WORK/$case.8.$what" || {
            failure "$case: the $what differ with 1 and 8 jobs: $(diff "$WORK/$case.1.$what" "$WORK/$case.8.$what" | head -n 6 | tr '\n' ' ')"
            keep=1
        }
    done
    grep -q '~[0-9]\?\.\$\$\$ ' "$WORK/$case.8.tree" && failure "$case: a temporary file left: $(grep '\$\$\$' "$WORK/$case.8.tree" | head -n 2)"
    grep -q '^\./TEMP/[^ ]' "$WORK/$case.8.tree" && failure "$case: left in C:\\TEMP"
    [ -s "$WORK/$case.1.screens" ] || failure "$case: no screen log"
    echo "$case: exit status $(cat "$WORK/$case.1.status"), $(grep -c '^--- ' "$WORK/$case.1.screens") snapshots alike"
}

# compare CASE DISKS [held]: the case's script ($WORK/CASE.script) run with 1 and 8 jobs.
compare() {
    case=$1
    local how=${3:-run}
    [ "$how" = held ] && how=run_held
    $how 1 "$2"
    $how 8 "$2"
    same
    unset -f prepare_c
    size_c=""
}

# A snapshot before every line that hands input to the program: the screen at every wait.
at_every_wait() { sed '/^\(key\|type\|press\|release\|move\|click\)\( \|$\)/i snapshot'; }
product_dialogue() { demo_dialogue s nnynnnnnn "$@"; }
product_end() {
    demo_next_disk 2
    demo_next_disk 3
    demo_complete
}

# ---- good -------------------------------------------------------------------------------
{ demo_dialogue a yyyyyyyyy; demo_next_disk 2; demo_next_disk 3; demo_complete; } | at_every_wait >"$WORK/demo.script"
compare demo "$WORK/demo"
{ product_dialogue; product_end; } | at_every_wait >"$WORK/good.script"
compare good "$WORK/product-disks"

# ---- overwrite --------------------------------------------------------------------------
prepare_c() {
    mkdir -p "$c/velmora/BIN" "$c/velmora/LIB/OS2"
    local f
    for f in BIN/F024.DAT BIN/F025.DAT LIB/OS2/F031.DAT; do
        echo old >"$c/velmora/$f"
        touch -d "1992-03-10 12:00:00" "$c/velmora/$f"
    done
    chmod a-w "$c/velmora/LIB/OS2/F031.DAT"
}
{
    product_dialogue
    echo "expect File exists. Do you want to"
    echo "key n"
    echo "expect File exists. Do you want to"
    echo "key y"
    demo_next_disk 2
    echo "expect Can't replace"
    echo "key Enter"
    demo_next_disk 3
    demo_complete
    echo "key Enter"
} | at_every_wait >"$WORK/overwrite.script"
compare overwrite "$WORK/product-disks"

# ---- damaged archives -------------------------------------------------------------------
damaged_copy header 2 OS2B.VLM name 3
{
    product_dialogue
    demo_next_disk 2
    echo "expect CRC Error in file header"
    echo "key n"
    demo_next_disk 3
    demo_complete
    echo "key Enter"
} | at_every_wait >"$WORK/header.script"
compare header "$WORK/header"

damaged_copy data 1 OS2A.VLM data 4
{
    product_dialogue
    echo "expect CRC Error processing file"
    echo "key n"
    product_end
    echo "key Enter"
} | at_every_wait >"$WORK/data.script"
compare data "$WORK/data"

damaged_copy truncated 2 OS2C.VLM cutdata 5
archive_tool cutfixed "$WORK/truncated/disk3/OS2D.VLM" 6
{
    product_dialogue
    demo_next_disk 2
    echo "expect CRC Error processing file"
    echo "key n"
    demo_next_disk 3
    demo_complete
    echo "key Enter"
} | at_every_wait >"$WORK/truncated.script"
compare truncated "$WORK/truncated"

damaged_copy length 1 BASE.VLM length 2
{ product_dialogue; product_end; } | at_every_wait >"$WORK/length.script"
compare length "$WORK/length"

# ---- aborts -----------------------------------------------------------------------------
{
    product_dialogue
    echo "expect CRC Error processing file"
    echo "key y"
} | at_every_wait >"$WORK/abortdata.script"
compare abortdata "$WORK/data"

# Many looks at the input go by before the Escape: each scrolls the tree a line, the first
# ones while the archive is copied, the rest while members are expanded.
looks() { for _ in $(seq "$1"); do echo "now key ${2:-Down}"; done; }
{
    product_dialogue
    looks 700
    echo "now key Esc"
    echo "expect want to exit ?"
    echo "snapshot escape"
    echo "key n"
    demo_next_disk 2
    looks 1500 Up
    echo "now key Esc"
    echo "expect want to exit ?"
    echo "key y"
} | at_every_wait >"$WORK/escape.script"
compare escape "$WORK/product-disks"

{
    product_dialogue
    demo_next_disk 2
    looks 900
    echo "now key Esc"
    echo "expect want to exit ?"
    echo "snapshot at the question"
    for _ in $(seq 40); do echo "snapshot held"; done
    echo "key n"
} >"$WORK/signal.script"
compare signal "$WORK/product-disks" held

# ---- full disk --------------------------------------------------------------------------
# C: as the runs find it, and what the good run added to it.
used=$(du -sb --apparent-size "$WORK/orig" | awk '{print $1}')
added=$(find "$WORK/c-good-1/velmora" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
# The space question comes after the OS/2 answer when C: is smaller than the estimate:
# space_asked SIZE tells whether it does on a C: of SIZE bytes.
space_asked() {
    case=probe
    { product_dialogue | sed '/^expect 286 DOS extender ?$/,$d'; echo "snapshot probe"; } >"$WORK/probe.script"
    size_c=$1 run 1 "$WORK/product-disks"
    grep -q "Insufficient free disk space" "$WORK/probe.1.screens"
}
for k in 1 5 9; do
    size_c=$((used + added * k / 10))
    answer=""
    space_asked $size_c && answer='expect Insufficient free disk space\nkey n\n'
    {
        product_dialogue | awk -v answer="$answer" '{print} prev == "expect OS/2 compiler ?" && /^key y$/ {printf "%s", answer} {prev = $0}'
        # The prompts for disks 2 and 3 where the disk is not full before; the fatal error
        # takes Escape alone.
        printf 'disk 2\nkey Enter\ndisk 3\nkey Enter\nkey Esc\nkey Esc\n'
    } | at_every_wait >"$WORK/full$k.script"
    size_c=$((used + added * k / 10))
    compare "full$k" "$WORK/product-disks"
    grep -q "Error writing file (Full disk?)" "$WORK/full$k.1.screens" || failure "full$k: no full disk"
done

exit $failed
