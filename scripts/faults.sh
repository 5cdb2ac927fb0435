#!/usr/bin/env bash
# Fault injection: unattended installations of the demo (all options, disks 1 to 3, as
# tests/e2e/install_demo.sh "full" runs it) through the script driver, each with one fault:
#   alloc N    the allocations after the first N fail (VLMSETUP_FAIL_ALLOCATION), for every
#              allocation point in turn
#   full K     C: is a disk only K tenths of a clean installation larger than its start
#   readonly D the destination's directory D already there and write-protected, so that the
#              installation is refused part way; readonly-file: one installed file read-only
#   SIG T      SIGTERM, SIGHUP or SIGKILL T milliseconds into the installation (counted from
#              the moment the program's signal handling is in; 0 is its first moment)
# For each: no crash (exit status 0 or 1, no sanitizer report), a message naming what failed,
# no local copy of an archive left in TEMP (unless killed outright), no installed file cut
# short or otherwise unlike a clean installation's under its name and no member's temporary
# file left (unless killed outright), nothing written but the destination, TEMP and the
# Windows settings files, and then a second installation over the first that ends identical
# to a clean one.
#
#   scripts/faults.sh           every point (several minutes)
#   scripts/faults.sh --brief   a few representative points (the test command runs this)
# FAULT_KINDS picks kinds of point (default "alloc full readonly signal"); FAULT_JOBS how
# many points run side by side (default: every core).
# VLMSETUP_BIN and VLMPACK_BIN name the programs to test; without them the test build
# (build/test) is made and used. KEEP_WORK=1 keeps the work directory. Exit status 1 when a
# point fails unexpectedly. Points whose fault is known and being mended elsewhere are
# marked below as expected to fail: they are run and reported, but do not fail the run.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
mode=full
case "${1:-}" in
--brief) mode=brief ;;
"" | --full) ;;
*) echo "usage: scripts/faults.sh [--brief]" >&2; exit 2 ;;
esac

bin=${VLMSETUP_BIN:-}
pack=${VLMPACK_BIN:-}
if [ -z "$bin" ] || [ -z "$pack" ]; then
  build="$here/build/test"
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVLM_SANITIZE=ON >/dev/null &&
    cmake --build "$build" --target vlmsetup vlmpack -j "$(nproc 2>/dev/null || echo 2)" >/dev/null ||
    { echo "faults.sh: the build failed" >&2; exit 1; }
  bin="$build/vlmsetup" pack="$build/vlmpack"
fi
command -v python3 >/dev/null || { echo "skipped: python3 missing"; exit 77; }

# Known faults that are being mended elsewhere: "point pattern|why", for example
# "SIGHUP *|SIGHUP ends without the exit question's clean-up". Such points still run and
# are reported (XFAIL), without failing the run; one that passes is listed so that its mark
# can go. None at present.
expected_failures=()

work=$(mktemp -d)
case $work in *:*) echo "skipped: the work directory holds a ':'"; exit 77 ;; esac
cleanup() {
  chattr -R -i "$work" >/dev/null 2>&1
  chmod -R u+w "$work" 2>/dev/null
  if [ -n "${KEEP_WORK:-}" ]; then echo "work: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
unset TMP INIT NO_COLOR
for name in $(compgen -e); do
  case "$name" in VLMSETUP_*) unset "$name" ;; esac
done
export LC_ALL=C.UTF-8

"$pack" build "$here/demo/disks.manifest" "$work/disks" >"$work/pack.log" 2>&1 ||
  { cat "$work/pack.log"; exit 1; }
mkdir -p "$work/orig" "$work/logs"
cp "$here/demo/windows/WIN.INI" "$here/demo/windows/PROGMAN.INI" "$here/demo/windows/WMT.INI" "$work/orig/"
touch -d "1992-03-10 12:00:00" "$work/orig"/*
c="$work/c"

# The whole installation as keys alone (no expectations, so that a fault does not stop the
# script), and its form for a run that a fault may stop anywhere.
. "$here/tests/e2e/lib/demo_keys.bash"
install_keys() { demo_install_keys "$@"; }
fault_script() { demo_fault_script "$@"; }

fresh_c() {
  chattr -R -i "$c" >/dev/null 2>&1
  chmod -R u+w "$c" 2>/dev/null
  rm -rf "$c"
  mkdir -p "$c/WINDOWS" "$c/TEMP"
  cp -p "$work/orig"/* "$c/WINDOWS/"
}

# launch NAME SCRIPT [VAR=VALUE...]: starts the installer in the background on C: as it is;
# its pid in $pid. finish: waits for it, status in $status.
launch() {
  local name=$1 script=$2
  run_name=${name%.again}
  shift 2
  (
    cd "$work/disks/disk1" &&
      exec env "$@" VLMSETUP_DRIVE_A="$work/disks/disk1:$work/disks/disk2:$work/disks/disk3" \
        VLMSETUP_DRIVE_C="$c" PATH="$c/WINDOWS:$PATH" TEMP="$c/TEMP" \
        VLMSETUP_SCRIPT="$script" VLMSETUP_SCREEN_LOG="$work/logs/$name.screens" \
        "${tracer[@]}" "$bin" >"$work/logs/$name.out" 2>"$work/logs/$name.err"
  ) &
  pid=$!
}
finish() { wait "$pid" 2>/dev/null; status=$?; }
# ready: waits until the launched program has its own signal handling (it is the installer
# and catches SIGTERM), which it installs first thing. A signal before that, while the
# process is still being started, ends it by the default action before any of the
# installer has run; the signal points count their time from here.
bin_real=$(readlink -f "$bin")
ready() {
  local i=0 mask
  [ -d "/proc/$pid" ] || return 0
  while [ $i -lt 5000 ]; do
    [ -e "/proc/$pid/exe" ] || return 0 # already ended
    if [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$bin_real" ]; then
      mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
      [ -n "$mask" ] && (((0x$mask >> (15 - 1)) & 1)) && return 0
    fi
    sleep 0.001
    i=$((i + 1))
  done
}
tracer=() # the command the program runs under, one word each (paths may hold blanks)

# tree_state listing|result DIR: one line per entry of the tree under DIR, sorted.
# listing: path, size, time and a digest of each file, directories by name (what a run must
# not change). result: what an installation must give, to compare with a clean one: each
# file's contents and, but for the Windows settings files (which keep the run's time), its
# time; the directories.
tree_state() {
  python3 - "$@" <<'EOF2'
import hashlib, os, sys
kind, root = sys.argv[1], sys.argv[2]
out = []
for d, dirs, files in os.walk(root):
    rel = "." + d[len(root):]
    for x in dirs:
        out.append(f"{rel}/{x}/" if kind == "listing" else f"{rel}/{x}")
    for x in files:
        path = os.path.join(d, x)
        st = os.lstat(path)
        digest = hashlib.sha1(open(path, "rb").read()).hexdigest() if os.path.isfile(path) else "-"
        name = f"{rel}/{x}"
        if kind == "listing":
            out.append(f"{name} {st.st_size} {st.st_mtime_ns} {digest}")
        elif name in ("./WINDOWS/PROGMAN.INI", "./WINDOWS/WMT.INI"):
            out.append(f"{name} {digest}")
        else:
            out.append(f"{name} {int(st.st_mtime)} {digest}")
if kind == "result":
    out.append(".")
try:
    print("\n".join(sorted(out)))
except BrokenPipeError:  # the reader has seen enough (a difference found early)
    sys.stderr.close()
EOF2
}
listing() { tree_state listing "$1"; }
result() { tree_state result "$c"; }

fail=0
point="" problems=""
problem() { problems+="${problems:+; }$*"; }
expected_reason() {
  local e pattern
  for e in "${expected_failures[@]}"; do
    pattern=${e%%|*}
    # shellcheck disable=SC2053
    [[ $point == $pattern ]] && { echo "${e#*|}"; return 0; }
  done
  return 1
}
# One line per point in $work/verdicts: ok, FAIL, XFAIL (known) or XPASS (known, passed).
verdict() {
  local why
  if why=$(expected_reason); then
    if [ -n "$problems" ]; then
      echo "XFAIL $point: $problems (known: $why)"
      echo "XFAIL $point" >>"$work/verdicts"
    else
      echo "XPASS $point" >>"$work/verdicts"
    fi
  elif [ -n "$problems" ]; then
    echo "FAIL  $point: $problems"
    echo "FAIL  $point" >>"$work/verdicts"
  else
    [ "$mode" = brief ] && echo "ok    $point"
    echo "ok    $point" >>"$work/verdicts"
    rm -rf "$work/logs/$run_name".* "$c"
  fi
  problems=""
}
# run_point FUNCTION ARG: runs one point in the background on a C: of its own, at most $jobs at
# a time.
jobs=${FAULT_JOBS:-$(nproc 2>/dev/null || echo 2)}
run_point() {
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  ( c="$work/c-$1-$2-${3:-}"; "$@" ) &
}

# The checks every faulted run is held to. $1: killed outright (no clean-up expected).
check_run() {
  local name=$1 killed=${2:-} err="$work/logs/$1.err" out="$work/logs/$1.out"
  case $status in
  0 | 1) ;;
  137) [ -n "$killed" ] || problem "killed (status 137)" ;;
  *) problem "exit status $status" ;;
  esac
  grep -qE "AddressSanitizer|LeakSanitizer|runtime error|UndefinedBehavior" "$err" && problem "sanitizer: $(grep -m1 -E 'ERROR|runtime error' "$err")"
  grep -q "^script end" "$err" && problem "the program waited after the script's end"
  if [ -z "$killed" ]; then
    [ -z "$(ls -A "$c/TEMP")" ] || problem "left in C:\\TEMP: $(ls -A "$c/TEMP" | tr '\n' ' ')"
    [ -e "$c/WINDOWS/progman.)(" ] && problem "progman.)( left"
    [ -e "$c/WINDOWS/wmt.)(" ] && problem "wmt.)( left"
  fi
  # Every installed file under its name (the destination, the Windows directory's SYSTEM)
  # is whole, with its time, as a clean installation leaves it; a member's temporary file
  # (NAME~.$$$) stays only after a kill outright.
  local unlike
  unlike=$(result | grep -iE '^\./(velmora|WINDOWS/SYSTEM)/' | grep -vxFf "$work/clean.result" | awk '{print $1}')
  [ -n "$killed" ] && unlike=$(echo "$unlike" | grep -vE '~[0-9]?\.\$\$\$$')
  [ -n "$unlike" ] && problem "left unlike a clean installation: $(echo $unlike)"
  # Nothing written outside the destination, TEMP and the Windows settings files: every
  # path that changed is one a clean installation changes too, or lies in VELMORA or TEMP.
  local changed
  changed=$(diff <(listing "$work/disks") "$work/disks.before" >/dev/null || echo "the disks changed")
  [ -n "$changed" ] && problem "$changed"
  changed=$(listing "$c" | grep -vxFf "$work/c.before" | awk '{print $1}' | sed 's|/$||' |
    grep -viE '^\./(velmora|TEMP)(/|$)' | grep -vxFf "$work/clean.paths" | grep -vxF -e './WINDOWS/progman.)(' -e './WINDOWS/wmt.)(')
  # A kill outright may leave the temporary file of a member for the Windows directory.
  [ -n "$killed" ] && changed=$(echo "$changed" | grep -vE '^\./WINDOWS/[^/]*~[0-9]?\.\$\$\$$')
  [ -n "$changed" ] && problem "written outside: $(echo $changed)"
  [ -e "$work/outside" ] && [ -n "$(ls -A "$work/outside")" ] && problem "written in the directory beside C:"
}
# Message named: one of the texts given is on the final screen or in the closing text.
check_message() {
  local name=$1 text
  shift
  for text in "$@"; do
    grep -qF -- "$text" "$work/logs/$name.out" "$work/logs/$name.screens" 2>/dev/null && return 0
  done
  problem "no message (\"$1\"...): $(tr -s '\n' ' ' <"$work/logs/$name.out" | cut -c1-160)"
}
# A second installation over what the faulted run left, which must end as a clean one.
second_run() {
  local name=$1 overwrite=""
  chattr -R -i "$c" >/dev/null 2>&1
  chmod -R u+w "$c" 2>/dev/null
  [ -n "$(find "$c" -ipath "$c/velmora/*" -type f ! -name '*~*.$$$' | head -n 1)" ] && overwrite=overwrite
  install_keys "" $overwrite >"$work/$name.again.script"
  launch "$name.again" "$work/$name.again.script"
  finish
  [ "$status" = 0 ] || { problem "second installation: exit status $status: $(head -c 300 "$work/logs/$name.again.err")"; return; }
  grep -q "VLMSETUP complete." "$work/logs/$name.again.out" || problem "second installation not complete"
  [ -s "$work/logs/$name.again.err" ] && problem "second installation: $(head -c 300 "$work/logs/$name.again.err")"
  diff <(result) "$work/clean.result" >"$work/logs/$name.diff" ||
    problem "second installation differs from a clean one: $(head -n 4 "$work/logs/$name.diff" | tr '\n' ' ')"
}

# ---- the clean installation: the reference -------------------------------------------
listing "$work/disks" >"$work/disks.before"
fresh_c
listing "$c" >"$work/c.before"
install_keys >"$work/clean.script"
start=$(date +%s%N)
launch clean "$work/clean.script"
finish
clean_ms=$((($(date +%s%N) - start) / 1000000))
if [ "$status" != 0 ] || ! grep -q "VLMSETUP complete." "$work/logs/clean.out"; then
  echo "faults.sh: the clean installation failed (status $status):"
  cat "$work/logs/clean.err"
  exit 1
fi
result >"$work/clean.result"
listing "$c" | grep -vxFf "$work/c.before" | awk '{print $1}' | sed 's|/$||' >"$work/clean.paths"
used_before=$(awk 'NF == 4 {s += $2} END {print s + 0}' "$work/c.before")
clean_bytes=$(($(find "$c" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}') - used_before))

# The same installation traced, where strace works: every file call that writes names a
# path in C:'s VELMORA, TEMP or WINDOWS.
if command -v strace >/dev/null && strace -f -o /dev/null true 2>/dev/null; then
  fresh_c
  tracer=(strace -f -qq -o "$work/logs/traced.trace" -e trace=%file)
  launch traced "$work/clean.script"
  finish
  tracer=()
  python3 - "$work/logs/traced.trace" "$c" <<'EOF2' || fail=1
import codecs, re, sys
trace, c = sys.argv[1], sys.argv[2]
bad = []
for line in open(trace, errors="replace"):
    m = re.match(r'\s*(?:\d+\s+)?(openat|open|creat|mkdir|mkdirat|unlink|unlinkat|rename|renameat2?|utimensat|chmod|fchmodat|truncate|link|linkat|symlink|symlinkat)\((.*)', line)
    if not m or "= -1" in line:
        continue
    call, args = m.group(1), m.group(2)
    if call.startswith("open") and not re.search(r'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC', args):
        continue
    for p in re.findall(r'"((?:[^"\\]|\\.)*)"', args):
        # strace writes bytes outside ASCII as octal escapes.
        p = codecs.escape_decode(p.encode())[0].decode("utf-8", "surrogateescape")
        if not p.startswith("/"):
            continue
        ok = any(p.lower().startswith((c + d).lower()) for d in ("/velmora", "/temp", "/windows/")) or \
            p.startswith(("/dev/", "/proc/")) or "/logs/" in p
        if not ok:
            bad.append(f"{call} {p}")
if bad:
    print("FAIL  traced: file calls that write outside the destination, TEMP and WINDOWS:", *sorted(set(bad))[:10], sep="\n  ")
    sys.exit(1)
print("ok    traced: every file call that writes stays in C:\\VELMORA, C:\\TEMP and C:\\WINDOWS")
EOF2
fi

# ---- allocation failures ----------------------------------------------------------------
fault_script >"$work/fault.script"
alloc_point() {
  local n=$1 name="alloc$1"
  fresh_c
  launch "$name" "$work/fault.script" VLMSETUP_FAIL_ALLOCATION="$n"
  finish
  point="alloc $n"
  # An out-of-memory stop, or the readme viewer's shortage report; the settings-file
  # steps give up silently (the installation is complete then).
  if grep -qF "Unable to open file" "$work/logs/$name.out" "$work/logs/$name.screens" 2>/dev/null; then
    point="alloc-open $n"
  fi
  check_run "$name"
  if ! { [ "$status" = 0 ] && diff -q <(result) "$work/clean.result" >/dev/null; }; then
    [ "$status" = 0 ] && ! grep -qF "Memory shortage" "$work/logs/$name.screens" "$work/logs/$name.out" 2>/dev/null &&
      ! grep -q "VLMSETUP complete." "$work/logs/$name.out" && problem "status 0 without completion"
    [ "$status" = 1 ] && check_message "$name" "Out of memory"
    second_run "$name"
  fi
  verdict
}
# reaches N: true when failing the allocations after the first N changes the run.
reaches() {
  c="$work/c-count"
  fresh_c
  launch count "$work/fault.script" VLMSETUP_FAIL_ALLOCATION="$1"
  finish
  ! { [ "$status" = 0 ] && diff -q <(result) "$work/clean.result" >/dev/null; }
}
kinds=" ${FAULT_KINDS:-alloc full readonly signal} "
wanted() { [[ $kinds == *" $1 "* ]]; }
if ! wanted alloc; then
  :
elif [ "$mode" = brief ]; then
  for n in 0 2 40 400 1200 2000; do run_point alloc_point "$n"; done
else
  # The number of allocation points: the first N whose failure no longer changes the run.
  high=1
  while reaches "$high"; do high=$((high * 2)); done
  low=$((high / 2))
  while [ $((high - low)) -gt 1 ]; do
    mid=$(((low + high) / 2))
    if reaches "$mid"; then low=$mid; else high=$mid; fi
  done
  echo "allocation points: $high (each failed in turn, and a few beyond)"
  for ((n = 0; n < high + 5; n++)); do run_point alloc_point "$n"; done
fi
wait

# ---- a full destination at every tenth of the installation ------------------------------
# (clean_bytes: what a clean installation adds to C:, measured after the clean run)
full_point() {
  local k=$1 name="full$1"
  fresh_c
  fault_script ask_space >"$work/$name.script"
  launch "$name" "$work/$name.script" VLMSETUP_DRIVE_SIZE_C=$((used_before + clean_bytes * k / 10))
  finish
  point="full $k/10"
  check_run "$name"
  [ "$status" = 1 ] || problem "exit status $status on a full disk"
  check_message "$name" "Error writing file (Full disk?)" "Insufficient disk space"
  second_run "$name"
  verdict
}
wanted full && for k in $([ "$mode" = brief ] && echo 5 || echo 1 2 3 4 5 6 7 8 9); do run_point full_point "$k"; done

# ---- the destination write-protected part way -------------------------------------------
protect() {
  if [ "$(id -u)" = 0 ]; then chattr +i "$1" 2>/dev/null; else chmod a-w "$1"; fi
}
readonly_point() {
  local dir=$1 name="readonly-$1"
  fresh_c
  mkdir -p "$c/velmora/$dir"
  protect "$c/velmora/$dir" || { echo "skipped readonly $dir: cannot write-protect here"; return; }
  launch "$name" "$work/fault.script"
  finish
  point="readonly $dir"
  check_run "$name"
  [ "$status" = 1 ] || problem "exit status $status with $dir write-protected"
  check_message "$name" "Can't create" "Error writing file" "Unable to create" "Disk Error" "Write protect"
  second_run "$name"
  verdict
}
wanted readonly && for d in $([ "$mode" = brief ] && echo LIB || echo README BIN INCLUDE LIB SAMPLES SOURCE); do run_point readonly_point "$d"; done

# ---- signals part way, then a second installation ---------------------------------------
signal_point() {
  local sig=$1 ms=$2 name="$1-$2"
  fresh_c
  launch "$name" "$work/fault.script"
  ready
  [ "$ms" -gt 0 ] && sleep "$(awk -v ms="$ms" 'BEGIN {printf "%.3f", ms / 1000}')"
  kill -s "$sig" "$pid" 2>/dev/null
  finish
  point="SIG$sig ${ms}ms"
  if [ "$sig" = KILL ]; then
    [ "$status" = 137 ] || [ "$status" = 0 ] || problem "exit status $status after SIGKILL"
    check_run "$name" killed
  else
    check_run "$name"
    if grep -q "VLMSETUP complete." "$work/logs/$name.out"; then
      : # ended before the signal came
    else
      [ "$status" = 1 ] || problem "exit status $status after SIG$sig"
      check_message "$name" "Installation aborted at user request"
    fi
  fi
  second_run "$name"
  verdict
}
# Tenth 0 is the first moment, while the current drive's first archive is read and before
# the script or the screen exist.
wanted signal && for sig in TERM HUP KILL; do
  for tenth in $([ "$mode" = brief ] && echo 0 5 || echo 0 1 3 5 7 9); do
    run_point signal_point "$sig" $((clean_ms * tenth / 10))
  done
done

wait
touch "$work/verdicts"
count() { grep -c "^$1" "$work/verdicts"; }
echo "faults: $(wc -l <"$work/verdicts") points: $(count ok) passed, $(count XFAIL) expected failures, $(count FAIL) unexpected failures (clean installation ${clean_ms} ms)"
[ "$(count XPASS)" -gt 0 ] && echo "passed although marked as expected to fail (the mark can go): $(grep ^XPASS "$work/verdicts" | cut -c7- | tr '\n' ',')"
[ "$(count FAIL)" -gt 0 ] && { echo "unexpected failures: $(grep ^FAIL "$work/verdicts" | cut -c7- | tr '\n' ',')"; fail=1; }
exit $fail
