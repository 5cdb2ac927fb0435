#!/usr/bin/env bash
# Confinement: an archive whose member names try to leave the directory they expand into
# (.., a leading \, a drive letter, /, control bytes, * and ?, the name of an existing
# directory, names that DOS reads as another after trimming or cutting), expanded by
# vlmpack extract into a directory holding planted symbolic and hard links to a directory
# beside it. Nothing outside changes, every refused member is named, and no host entry gets
# a name DOS could not have. Then the installer, on demo disks whose first archive's first
# member has one such name: the member is refused as a damaged header is, the installation
# goes on after No, and nothing outside the destination, TEMP and the Windows settings
# files changes. Last, an installation into a destination holding planted hard and
# symbolic links, to places beside C: and inside it, and a directory where a member's file
# goes: nothing beside C: changes, a file that cannot be replaced is named by the warning,
# each member at a symbolic link or the directory is passed over with a warning that names
# the link or the directory (the rest of its archive is installed), and the run completes,
# saying that files were not installed. The names are given to
# members of archives built by vlmpack (which refuses them) by rename_members.py, with
# their header sums mended.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmpack
command -v python3 >/dev/null || { echo "skipped: python3 missing"; exit 77; }
rename() { python3 "$(dirname "${BASH_SOURCE[0]}")/confinement_helpers/rename_members.py" "$@"; }

# Known faults, mended elsewhere: check name, then why.
known=()
xfail() {
  local e
  for e in "${known[@]}"; do [ "${e%%|*}" = "$1" ] && { echo "XFAIL $1: $2 (known: ${e#*|})"; return 0; }; done
  return 1
}
problem() { xfail "$1" "$2" || { echo "FAILED $1: $2"; failed=1; }; }

# member PLACEHOLDER [HOSTILE]: a member built under a name vlmpack accepts, renamed to the
# hostile name of the same length afterwards.
mkdir -p "$WORK/files"
manifest="$WORK/conf.manifest"
printf 'disk 1\narchive conf.vlm number 1\n' >"$manifest"
renames=()
i=0
member() {
  i=$((i + 1))
  echo "member $i" >"$WORK/files/m$i"
  echo "member files/m$i $1" >>"$manifest"
  [ $# -gt 1 ] && renames+=("$1=$2")
}
member 'AA\OUT1.TXT' '..\\OUT1.TXT'
member 'XROOT.TXT' '\\ROOT.TXT'
member 'CC\DRV.TXT' 'C:\\DRV.TXT'
member 'AASLASH.TX' 'A/SLASH.TX'
member 'CTLA.TXT' 'CTL\x01.TXT'
member 'STAR.TXT' 'ST*R.TXT'
member 'QUE.TXT' 'QU?.TXT'
member 'SUB\OK.TXT'
member 'SUB'
member 'SAME.TXT'
member 'SAMEX.TXT' 'SAME.TXT.'
member 'LONGNAM\1.TXT' 'LONGNAME1.TXT'
member 'LINK\X.TXT'
member 'HARD.TXT'
member 'PLAIN.TXT'
"$VLMPACK_BIN" build --allow-incomplete "$manifest" "$WORK/disks" >"$WORK/out" 2>&1 || fail "vlmpack build"
archive="$WORK/disks/disk1/conf.vlm"
rename "$archive" "${renames[@]}" || fail "renaming the members"

# The directory to expand into, with an existing directory SUB, a symbolic link LINK to
# the directory beside it and a hard link HARD.TXT to a file there.
box="$WORK/box"
mkdir -p "$box/dest/SUB" "$box/outside"
echo "outside, to stay as it is" >"$box/outside/victim.txt"
ln -s ../outside "$box/dest/LINK"
ln "$box/outside/victim.txt" "$box/dest/HARD.TXT"
# Everything beside DIR but the hard link's file, which has a check of its own.
state() {
  (cd "$box" && find . -path ./dest -prune -o ! -name victim.txt -print0 | sort -z |
    xargs -0 -r stat -c '%n %s %Y' &&
    find outside -type f ! -name victim.txt -print0 | sort -z | xargs -0 -r sha1sum)
}
before=$(state)

"$VLMPACK_BIN" extract --force "$archive" "$box/dest" >"$WORK/out" 2>&1
status=$?
check '[ $status = 1 ]'
[ "$(state)" = "$before" ] || problem "outside" "the directory beside DIR changed: $(diff <(echo "$before") <(state) | head -5 | tr '\n' ' ')"
[ "$(cat "$box/outside/victim.txt")" = "outside, to stay as it is" ] || problem "hard link" "the file beside DIR was overwritten"
# Every refused member is named.
for name in '..\OUT1.TXT' '\ROOT.TXT' 'C:\DRV.TXT' 'A/SLASH.TX' 'ST*R.TXT' 'QU?.TXT' 'LINK\X.TXT'; do
  grep -qF -- "$name" "$WORK/out" || problem "named" "$name not named as refused: $(tr '\n' ' ' <"$WORK/out")"
done
grep -q "CTL" "$WORK/out" || problem "named" "the name with a control byte not named"
[ -f "$box/dest/PLAIN.TXT" ] && [ "$(cat "$box/dest/PLAIN.TXT")" = "member 15" ] || problem "sound" "PLAIN.TXT not expanded"
[ -d "$box/dest/SUB" ] || problem "directory" "the existing directory SUB was replaced"
[ -f "$box/dest/SUB/OK.TXT" ] || problem "directory" "SUB\\OK.TXT not expanded into the existing directory"

# ---- the installer ------------------------------------------------------------------
need_vlmsetup
. "$(dirname "${BASH_SOURCE[0]}")/lib/demo_keys.bash"
"$VLMPACK_BIN" build "$VLM_SOURCE_DIR/demo/disks.manifest" "$WORK/demo" >"$WORK/out" 2>&1 || fail "building the demo disks"
first=$("$VLMPACK_BIN" list "$WORK/demo/disk1/COMMON.VLM" | awk 'NR == 3 {print $1}')
length=${#first}
# The script: the whole installation, No to the damaged-header question while disk 1 is
# installed, and the checksum notice after the completion.
demo_install_keys | awk '{print} /^key Enter$/ && prev == "key y" && !done {
    print "expect CRC Error in file header"; print "snapshot refused"; print "key n"; done = 1} {prev = $0}' >"$WORK/refuse.script"
echo "key Enter" >>"$WORK/refuse.script"
for prefix in '..\\..\\..\\' '\\' 'C:\\' 'A/' '\x01' '*' '?'; do
  rm -rf "$WORK/idisks" "$WORK/ibox"
  cp -r "$WORK/demo" "$WORK/idisks"
  pad=$((length - $(printf '%b' "$prefix" | wc -c) - 2))
  hostile="$prefix$(printf 'X%.0s' $(seq $pad)).H"
  rename "$WORK/idisks/disk1/COMMON.VLM" "$first=$hostile" || fail "renaming $first"
  c="$WORK/ibox/c"
  mkdir -p "$c/WINDOWS" "$c/TEMP" "$WORK/ibox/outside"
  cp "$VLM_SOURCE_DIR/demo/windows/"* "$c/WINDOWS/"
  outside_before=$(cd "$WORK/ibox" && find . -path ./c -prune -o -print | sort)
  (cd "$WORK/idisks/disk1" && VLMSETUP_DRIVE_A="$WORK/idisks/disk1:$WORK/idisks/disk2:$WORK/idisks/disk3" \
    VLMSETUP_DRIVE_C="$c" PATH="$c/WINDOWS:$PATH" TEMP="$c/TEMP" VLMSETUP_SCRIPT="$WORK/refuse.script" \
    VLMSETUP_SCREEN_LOG="$WORK/refuse.screens" "$VLMSETUP_BIN" >"$WORK/iout" 2>"$WORK/ierr")
  status=$?
  shown=$(printf '%b' "$hostile" | tr -d '\001')
  [ $status = 0 ] || problem "installer" "$shown: exit status $status: $(head -c 300 "$WORK/ierr")"
  [ -s "$WORK/ierr" ] && [ $status = 0 ] && problem "installer" "$shown: $(head -c 300 "$WORK/ierr")"
  grep -q "VLMSETUP complete." "$WORK/iout" || problem "installer" "$shown: not complete"
  [ "$(cd "$WORK/ibox" && find . -path ./c -prune -o -print | sort)" = "$outside_before" ] ||
    problem "installer" "$shown: written beside C:"
  bad=$(cd "$c" && find . -mindepth 1 | grep -viE '^\./(velmora|TEMP|WINDOWS)(/|$)')
  [ -z "$bad" ] || problem "installer" "$shown: written outside the destination: $(echo $bad)"
  [ -n "$(find "$c" -iname 'ESCAPE*' -o -iname '*XXXX*')" ] && problem "installer" "$shown: the member was written"
done

# Names that DOS reads as another (trailing dots dropped, a part cut to 8 characters): the
# installer writes the name as DOS reads it, or refuses it; no host entry gets a name DOS
# could not have, and nothing is written outside.
demo_fault_script >"$WORK/any.script"
for hostile in 'INCLUDE\\VELMO.H..' 'INCLUDE\\VELMORA1H'; do
  rm -rf "$WORK/idisks" "$WORK/ibox"
  cp -r "$WORK/demo" "$WORK/idisks"
  rename "$WORK/idisks/disk1/COMMON.VLM" "$first=$hostile" || fail "renaming $first"
  c="$WORK/ibox/c"
  mkdir -p "$c/WINDOWS" "$c/TEMP"
  cp "$VLM_SOURCE_DIR/demo/windows/"* "$c/WINDOWS/"
  (cd "$WORK/idisks/disk1" && VLMSETUP_DRIVE_A="$WORK/idisks/disk1:$WORK/idisks/disk2:$WORK/idisks/disk3" \
    VLMSETUP_DRIVE_C="$c" PATH="$c/WINDOWS:$PATH" TEMP="$c/TEMP" VLMSETUP_SCRIPT="$WORK/any.script" \
    VLMSETUP_SCREEN_LOG="$WORK/any.screens" "$VLMSETUP_BIN" >"$WORK/iout" 2>"$WORK/ierr")
  status=$?
  shown=$(printf '%b' "$hostile")
  case $status in 0 | 1) ;; *) problem "installer" "$shown: exit status $status: $(head -c 300 "$WORK/ierr")" ;; esac
  bad=$(cd "$c" && find . -mindepth 1 | grep -viE '^\./(velmora|TEMP|WINDOWS)(/|$)')
  [ -z "$bad" ] || problem "installer" "$shown: written outside the destination: $(echo $bad)"
  bad=$(cd "$c" && find . -mindepth 1 -printf '%f\n' | grep -vE '^[^.]{1,8}(\.[^.]{1,3})?$')
  [ -z "$bad" ] || problem "installer" "$shown: host entries DOS could not name: $(echo $bad)"
done
# A destination holding planted links, before an unattended installation: C:\VELMORA\BIN
# holds VCC.EXE, a hard link to a file beside C:, VLINK.EXE, a hard link to a read-only
# file there, VCC32.EXE, a symbolic link to a file there, and VMAKE.EXE, a directory;
# C:\VELMORA\LIB\FLAT is a symbolic link to a directory beside C:, and C:\VELMORA\INCLUDE\TK
# one to C:\INNER (inside the drive). VCC.EXE is replaced after Yes to the overwrite
# question, as a new file; VLINK.EXE cannot be replaced and is named by the warning; each
# member at a symbolic link or at the directory is passed over with a warning that names
# what is in the way, and the members after it are installed. Nothing beside C: changes
# (contents, times, listing), C:\INNER stays empty, no temporary file is left, and the run
# completes with the notice and the closing line that say files were not installed.
box="$WORK/lbox"
c="$box/c"
mkdir -p "$c/WINDOWS" "$c/TEMP" "$c/INNER" "$c/VELMORA/BIN/VMAKE.EXE" "$c/VELMORA/LIB" \
  "$c/VELMORA/INCLUDE" "$box/outside/dir"
cp "$VLM_SOURCE_DIR/demo/windows/"* "$c/WINDOWS/"
echo "hard, to stay as it is" >"$box/outside/hard.txt"
echo "read-only, to stay as it is" >"$box/outside/locked.txt"
echo "linked, to stay as it is" >"$box/outside/file.txt"
echo "in the linked directory" >"$box/outside/dir/old.txt"
chmod a-w "$box/outside/locked.txt"
touch -d 2001-02-03T04:05:06 "$box/outside/"*.txt "$box/outside/dir/old.txt"
ln "$box/outside/hard.txt" "$c/VELMORA/BIN/VCC.EXE"
ln "$box/outside/locked.txt" "$c/VELMORA/BIN/VLINK.EXE"
ln -s "$box/outside/file.txt" "$c/VELMORA/BIN/VCC32.EXE"
ln -s "$box/outside/dir" "$c/VELMORA/LIB/FLAT"
ln -s ../../INNER "$c/VELMORA/INCLUDE/TK"
# Beside C: (every entry with its size and time, every file's sum), and C:\INNER.
beside() {
  (cd "$box" && find . -path ./c -prune -o -print0 | sort -z | xargs -0 -r stat -c '%n %F %s %Y' &&
    find . -path ./c -prune -o -type f -print0 | sort -z | xargs -0 -r sha1sum && find c/INNER | sort)
}
before=$(beside)
# The script: Yes to the overwrite question at VCC.EXE and a key for each warning on disk
# 1 (VLINK.EXE, then the directory VMAKE.EXE), for the two on disk 2 and the two on disk 3
# (each with its member named on the screen), then the notice after the completion.
demo_install_keys | awk '
  function warn(shot, member, text) {
    print "expect Warning - Press any key to continue"; print "expect " text; print "expect " member
    print "snapshot " shot; print "key Enter" }
  {print}
  /^key Enter$/ && prev == "key y" && !started {
    print "expect overwrite existing files ?"; print "snapshot overwrite"; print "key y"
    warn("cannot replace", "VLINK.EXE", "Can'"'"'t replace c:\\velmora\\BIN\\VLINK.EXE : read-only or in use")
    warn("directory", "VMAKE.EXE", "Can'"'"'t replace c:\\velmora\\BIN\\VMAKE.EXE : it is a directory or device")
    started = 1 }
  /^key Enter$/ && prev == "disk 2" {
    warn("VCC32.EXE", "VCC32.EXE", "Can'"'"'t replace c:\\velmora\\BIN\\VCC32.EXE : it is a link")
    warn("LIB\\FLAT", "C32.LIB", "Can'"'"'t install into c:\\velmora\\LIB\\FLAT : it is a link") }
  /^key Enter$/ && prev == "disk 3" {
    warn("INCLUDE\\TK", "LIST.H", "Can'"'"'t install into c:\\velmora\\INCLUDE\\TK : it is a link")
    warn("INCLUDE\\TK again", "MAP.H", "Can'"'"'t install into c:\\velmora\\INCLUDE\\TK : it is a link") }
  {prev = $0}' >"$WORK/links.script"
printf 'expect Some files were not installed\nsnapshot not installed\nkey Enter\n' >>"$WORK/links.script"
(cd "$WORK/demo/disk1" && VLMSETUP_DRIVE_A="$WORK/demo/disk1:$WORK/demo/disk2:$WORK/demo/disk3" \
  VLMSETUP_DRIVE_C="$c" PATH="$c/WINDOWS:$PATH" TEMP="$c/TEMP" VLMSETUP_SCRIPT="$WORK/links.script" \
  VLMSETUP_SCREEN_LOG="$WORK/links.screens" "$VLMSETUP_BIN" >"$WORK/iout" 2>"$WORK/ierr")
status=$?
[ $status = 0 ] || problem "links" "exit status $status: $(head -c 300 "$WORK/ierr")"
[ -s "$WORK/ierr" ] && [ $status = 0 ] && problem "links" "$(head -c 300 "$WORK/ierr")"
grep -q "VLMSETUP complete." "$WORK/iout" || problem "links" "not complete"
grep -q "^NB Some files were not installed" "$WORK/iout" || problem "links" "the closing text does not say that files were not installed"
[ -z "$(find "$c" -name '*~*.$$$')" ] || problem "links" "temporary files left: $(find "$c" -name '*~*.$$$')"
[ "$(beside)" = "$before" ] || problem "links" "beside C: changed: $(diff <(echo "$before") <(beside) | head -5 | tr '\n' ' ')"
bad=$(cd "$c" && find . -mindepth 1 | grep -viE '^\./(velmora|TEMP|WINDOWS|INNER)(/|$)')
[ -z "$bad" ] || problem "links" "written outside the destination: $(echo $bad)"
# The refusals and the warning, each where its member comes.
for shot in overwrite 'cannot replace' directory VCC32.EXE 'LIB\FLAT' 'INCLUDE\TK' 'INCLUDE\TK again' 'not installed'; do
  grep -qxF -- "--- $shot ---" "$WORK/links.screens" || problem "links" "no screen at $shot"
done
# The replaced file is a new one with the member's bytes; the others are as planted.
b="$c/VELMORA/BIN"
[ "$(stat -c %h "$b/VCC.EXE")" = 1 ] && cmp -s "$b/VCC.EXE" "$VLM_SOURCE_DIR/demo/product/bin/vcc.exe" ||
  problem "links" "VCC.EXE not replaced by a new file of the member"
[ "$b/VLINK.EXE" -ef "$box/outside/locked.txt" ] || problem "links" "VLINK.EXE no longer the planted hard link"
[ "$(readlink "$b/VCC32.EXE")" = "$box/outside/file.txt" ] || problem "links" "VCC32.EXE no longer the planted link"
[ "$(readlink "$c/VELMORA/LIB/FLAT")" = "$box/outside/dir" ] || problem "links" "LIB\\FLAT no longer the planted link"
[ "$(readlink "$c/VELMORA/INCLUDE/TK")" = ../../INNER ] || problem "links" "INCLUDE\\TK no longer the planted link"
[ -d "$b/VMAKE.EXE" ] || problem "links" "the directory VMAKE.EXE is gone"
# The members beside those in the way, also in the same archives, are installed.
for f in BIN/VCC.CFG BIN/VGREP.EXE SAMPLES/HELLO/HELLO.CPP INCLUDE/VELMORA.H INCLUDE/VX32.H; do
  [ -f "$c/VELMORA/$f" ] || problem "links" "C:\\VELMORA\\$f not installed"
done
chmod u+w "$box/outside/locked.txt"
exit $failed
