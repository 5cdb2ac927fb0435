#!/usr/bin/env bash
# The demo master disks: they build without warnings into three disks, every archive is
# sound, the archive masks hold exactly as many archives per table cell as the installer
# counts (otherwise it would wait for a disk that does not exist, or stop early), numbers
# are unique and fit the set of archives met, the disk notice can be shown, and the Windows
# directory template has what the finishing steps change.
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.bash"
need_vlmpack
src=${VLM_SOURCE_DIR:?}/demo

"$bin" build "$src/disks.manifest" "$WORK/out" >"$WORK/build.log" 2>&1 || failure "vlmpack build"
if grep -qi 'warn' "$WORK/build.log"; then failure "build warnings:"; grep -i warn "$WORK/build.log"; fi
for d in 1 2 3; do [ -d "$WORK/out/disk$d" ] || failure "disk$d missing"; done
[ -e "$WORK/out/disk4" ] && failure "a fourth disk"
[ -f "$WORK/out/disk1/readme.z" ] || failure "readme.z not on disk 1"
[ "$(find "$WORK/out" -name readme.z | wc -l)" = 1 ] || failure "more than one readme.z"
size=$(du -sb "$WORK/out" | cut -f1)
[ "$size" -lt 1000000 ] || failure "the disks take $size bytes"

# Every archive and the readme archive: sound, listed, members with version 3.00r5.
: >"$WORK/archives"  # disk mask number name
: >"$WORK/members"   # member names of the distribution archives
: >"$WORK/windows-members"  # those that go into the Windows directory
for file in "$WORK"/out/disk*/*.VLM "$WORK/out/disk1/readme.z"; do
  rel=${file#"$WORK/out/"}
  "$bin" test "$file" >"$WORK/test.log" 2>&1 || { failure "vlmpack test $rel"; cat "$WORK/test.log"; }
  "$bin" list "$file" >"$WORK/list" 2>&1 || failure "vlmpack list $rel"
  header=$(head -n 1 "$WORK/list")
  [[ $header =~ option\ mask\ 0x([0-9A-F]{8}),\ archive\ number\ ([0-9]+)$ ]] ||
    { failure "$rel: header [$header]"; continue; }
  mask=$((16#${BASH_REMATCH[1]})) number=${BASH_REMATCH[2]}
  members=$(sed -n '3,$p' "$WORK/list" | grep -Ev '^[0-9]+ members?$')
  [ -n "$members" ] || failure "$rel has no member"
  while read -r name _ version _; do
    [ "$version" = 3.00r5 ] || failure "$rel: $name has version $version"
  done <<<"$members"
  if [ "${rel##*/}" = readme.z ]; then
    awk '{print $1}' <<<"$members" >"$WORK/readme-names"
  else
    echo "${rel%%/*} $mask $number ${rel##*/}" >>"$WORK/archives"
    awk '{print $1}' <<<"$members" >>"$WORK/members"
    ((mask & 1)) && awk '{print $1}' <<<"$members" >>"$WORK/windows-members"
  fi
done

# The readme archive: 3 or 4 files, all into the destination's README directory.
n=$(wc -l <"$WORK/readme-names")
[ "$n" -ge 3 ] && [ "$n" -le 4 ] || failure "readme.z holds $n files"
grep -qv '^README\\[^\\]*$' "$WORK/readme-names" && failure "readme file outside README\\"

# Names of installed files are unique, so that no archive asks to overwrite another's file.
dups=$(sort "$WORK/members" | uniq -d)
[ -z "$dups" ] || failure "member names in two archives: $dups"

# Archive numbers: unique and below 96.
dups=$(awk '{print $3}' "$WORK/archives" | sort | uniq -d)
[ -z "$dups" ] || failure "archive numbers used twice: $dups"
awk '$3 >= 96 {print}' "$WORK/archives" | grep . && failure "archive numbers from 96 up"

# The archive table (archives per cell) the installer counts with.
table=(
  "1 5 3 4 1 8"
  "2 0 1 1 0 1"
  "1 0 2 1 0 1"
  "2 0 1 1 0 0"
  "0 0 0 0 0 0"
  "1 0 0 0 0 2"
  "3 2 1 0 0 0"
  "0 1 0 1 0 1"
  "0 1 0 1 0 1"
  "0 1 0 1 0 1"
  "0 1 0 1 0 1"
  "0 1 0 0 0 0"
)
# The installer's own table, when it can print it, must be the one written here.
if [ -n "${VLMSETUP_BIN:-}" ] && [ -x "$VLMSETUP_BIN" ]; then
  "$VLMSETUP_BIN" '?' >"$WORK/config" 2>&1 </dev/null
  for r in $(seq 0 11); do
    got=$(grep -E "^Line $r " "$WORK/config" | tr '\t' ' ' | sed -E 's/^Line [0-9]+ //; s/-?[0-9]+://g; s/ +$//')
    [ "$got" = "${table[$r]}" ] || failure "installer's archive table row $r is [$got], not [${table[$r]}]"
  done
fi
# The option mask of the archives of cell (row, column).
cellMask() {
  local r=$1 c=$2
  local platform=$((1 << (c + 1)))  # column c: bit c + 1 (SEL_COMMON for column 0 of row 0)
  if [ "$r" = 0 ]; then echo $platform
  elif [ "$r" -le 5 ]; then
    local addon=$((1 << (r + 6)))
    if [ "$c" = 0 ]; then echo $addon; else echo $((addon | platform)); fi
  elif [ "$r" = 6 ]; then
    local cpu286=0x2000 cpu386=0x4000 dos16=0x4 debugger=0x100
    case $c in
    0) echo $((dos16 | cpu286)) ;; 1) echo $((dos16 | cpu386)) ;;
    2) echo $((debugger | cpu286)) ;; 3) echo $((debugger | cpu386)) ;; *) echo 0 ;;
    esac
  else
    echo $((platform | (1 << (r + 8))))  # rows 7..11: model bits 15..19
  fi
}
declare -A expected=()
total=0
for r in $(seq 0 11); do
  read -r -a row <<<"${table[$r]}"
  for c in 0 1 2 3 4 5; do
    count=${row[$c]}
    [ "$count" = 0 ] && continue
    m=$(cellMask "$r" "$c")
    expected[$m]=$((${expected[$m]:-0} + count))
    total=$((total + count))
  done
done
[ "$total" = 58 ] || failure "the table counts $total archives"

# Bit 0 (into the Windows directory) only on Windows tool archives; it is not a cell's bit.
declare -A actual=()
windowsDir=0
while read -r disk mask number name; do
  if ((mask & 1)); then
    ((mask & 0x40)) || failure "$disk/$name sends a non-Windows archive into the Windows directory"
    windowsDir=$((windowsDir + 1))
    mask=$((mask & ~1))
  fi
  actual[$mask]=$((${actual[$mask]:-0} + 1))
done <"$WORK/archives"
for m in "${!expected[@]}"; do
  [ "${actual[$m]:-0}" = "${expected[$m]}" ] ||
    failure "$(printf 'mask 0x%08X' "$m"): ${actual[$m]:-0} archives, the table counts ${expected[$m]}"
done
for m in "${!actual[@]}"; do
  [ -n "${expected[$m]:-}" ] ||
    failure "$(printf 'mask 0x%08X' "$m"): ${actual[$m]} archives that the table never counts"
done
[ "$(wc -l <"$WORK/archives")" = 58 ] || failure "$(wc -l <"$WORK/archives") archives, not 58"
[ "$windowsDir" -ge 1 ] || failure "no archive for the Windows directory"
# The group file that the Program Manager step registers must land in the Windows directory.
grep -qx 'VLM30.GRP' "$WORK/windows-members" || failure "no VLM30.GRP for the Windows directory"

# The disk notice: on one disk, short enough, and wrapped into at most 7 lines of 33 columns
# the way the installer wraps it (its last byte is never shown).
notices=("$WORK"/out/disk*/setup.upd)
if [ ${#notices[@]} != 1 ] || [ ! -f "${notices[0]}" ]; then
  failure "setup.upd on ${#notices[@]} disks"
else
  text=$(cat "${notices[0]}"; echo x)
  text=${text%x}
  len=${#text}
  [ "$len" -ge 1 ] && [ "$len" -le 199 ] || failure "setup.upd has $len bytes"
  text=${text:0:len-1}
  text=${text//$'\n'/ }
  col=0 breaks=0 i=0 wrapped=1
  while [ $wrapped = 1 ] && [ $i -lt ${#text} ]; do
    if [ $col = 33 ]; then
      j=$i
      while [ $j -gt 0 ] && [ "${text:j:1}" != ' ' ]; do j=$((j - 1)); done
      [ $j = 0 ] && wrapped=0
      text=${text:0:j}$'\n'${text:j+1}
      breaks=$((breaks + 1))
      [ $breaks -ge 7 ] && wrapped=0
      col=0 i=$((j + 1))
      continue
    fi
    col=$((col + 1)) i=$((i + 1))
  done
  [ $wrapped = 1 ] || failure "setup.upd cannot be wrapped into 7 lines of 33 columns"
fi

# The Windows directory template.
win=$src/windows
for f in WIN.INI PROGMAN.INI WMT.INI; do [ -f "$win/$f" ] || failure "windows/$f missing"; done
tr -d '\r' <"$win/PROGMAN.INI" >"$WORK/progman"
grep -qix '\[groups\]' "$WORK/progman" || failure "PROGMAN.INI has no [Groups]"
grep -qx '\[Settings\]' "$WORK/progman" || failure "PROGMAN.INI has no [Settings]"
numbers=$(awk '/^\[/{in_groups = tolower($0) == "[groups]"; next} in_groups && /^Group[0-9]+=/ {
  sub(/^Group/, ""); sub(/=.*/, ""); print}' "$WORK/progman")
[ "$(wc -w <<<"$numbers")" -ge 2 ] || failure "PROGMAN.INI has fewer than 2 groups"
[ "$numbers" = "$(sort -n <<<"$numbers")" ] || failure "PROGMAN.INI groups out of order"
grep -iq 'vlm30.grp' "$WORK/progman" && failure "PROGMAN.INI already names vlm30.grp"
tr -d '\r' <"$win/WMT.INI" >"$WORK/wmt"
[ "$(grep -c 'AutoOpen=' "$WORK/wmt")" = 1 ] && grep -qx 'AutoOpen=Yes' "$WORK/wmt" ||
  failure "WMT.INI: AutoOpen=Yes once"
for key in BMP ICO CUR; do
  [ "$(grep -c "$key=" "$WORK/wmt")" = 1 ] || failure "WMT.INI: $key= not once"
  grep -Eq "^$key= {71,}$" "$WORK/wmt" || failure "WMT.INI: $key= without room for a 71-character path"
done
# Each key is found where it stands by the prototyper writer's scan: at a byte equal to the
# key's first letter it reads as many bytes as the key is long (fewer after a line end) and
# one more, and goes on after them when they are not the key.
wmt=$(cat "$win/WMT.INI"; echo x)
wmt=${wmt%x}
for key in AutoOpen= BMP= ICO= CUR=; do
  found=-1 p=0 n=${#key}
  while [ $p -lt ${#wmt} ]; do
    if [ "${wmt:p:1}" != "${key:0:1}" ]; then p=$((p + 1)); continue; fi
    k=0 read=""
    while [ $k -lt $n ] && [ $((p + k)) -lt ${#wmt} ]; do
      ch=${wmt:p+k:1}
      read+=$ch
      k=$((k + 1))
      [[ $ch == $'\n' || $ch == $'\r' ]] && break
    done
    if [ "$read" = "$key" ]; then found=$p; break; fi
    p=$((p + k + 1))
  done
  at=$(grep -bo "$key" "$win/WMT.INI" | head -n 1 | cut -d: -f1)
  [ "$found" = "${at:--2}" ] || failure "WMT.INI: the scan finds $key at $found, not at ${at:-none}"
done
grep -qi '^\[windows\]' "$win/WIN.INI" || failure "WIN.INI has no [windows]"

exit $failed
