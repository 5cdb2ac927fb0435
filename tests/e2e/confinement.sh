#!/usr/bin/env bash
# Confinement: an archive whose member names try to leave the directory they expand into
# (.., a leading \, a drive letter, /, control bytes, * and ?, the name of an existing
# directory, names that DOS reads as another after trimming or cutting), expanded by
# vlmpack extract into a directory holding planted symbolic and hard links to a directory
# beside it. Nothing outside changes, every refused member is named, and no host entry gets
# a name DOS could not have. Then the installer, on demo disks whose first archive's first
# member has one such name: the member is refused as a damaged header is, the installation
# goes on after No, and nothing outside the destination, TEMP and the Windows settings
# files changes. The names are given to members of archives built by vlmpack (which
# refuses them) by rename_members.py, with their header sums mended.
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
"$VLMPACK_BIN" build "$manifest" "$WORK/disks" >"$WORK/out" 2>&1 || fail "vlmpack build"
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
    xargs -0 stat -c '%n %s %Y' && sha1sum $(find outside -type f ! -name victim.txt))
}
before=$(state)

"$VLMPACK_BIN" extract "$archive" "$box/dest" >"$WORK/out" 2>&1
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
exit $failed
