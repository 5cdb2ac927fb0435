#!/usr/bin/env bash
# Builds the installer and the demo disks, and runs the installer in this terminal on them:
# A: holds the three demo disks (disk 1 at start; F12 changes disks) and is the current
# drive; C: is a fresh folder under the build directory with a WINDOWS directory holding
# WIN.INI, PROGMAN.INI and WMT.INI, which the finishing steps change. Leading switches:
#   --images  the three disks are 1.44 MB FAT12 floppy images (disk1.img ...) made by
#             vlmpack build --images, and the installation runs from them;
#   --hdd     C: is a fresh hard-disk image instead, build/demo/drive-c.img (32 MB, an MBR
#             and one FAT16 partition holding the same WINDOWS and TEMP, made by mtools),
#             which the installer writes itself; DOSBox or QEMU can then use it.
# The other arguments are passed to the installer (for example "/m" for monochrome).
set -euo pipefail
images=0
hdd=0
while [ $# -gt 0 ]; do
  case "$1" in
  --images) images=1 ;;
  --hdd) hdd=1 ;;
  *) break ;;
  esac
  shift
done
here=$(cd "$(dirname "$0")/.." && pwd -P)
build="$here/build/demo"
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
log="$build/demo-build.log"
mkdir -p "$build"
echo "Building the installer and the demo disks in $build ..."
if ! { cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVLM_TESTS=OFF \
  -DVLM_BENCH=OFF && cmake --build "$build" -j "$jobs"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "demo.sh: the build failed (log: $log)" >&2
  exit 1
fi

disks="$build/demo/disks"
drive_c="$build/drive-c"
for d in disk1 disk2 disk3; do
  [ -d "$disks/$d" ] || { echo "demo.sh: $disks/$d was not built" >&2; exit 1; }
done
if [ $images = 1 ]; then
  disks="$build/demo/images"
  rm -rf "$disks"
  if ! "$build/vlmpack" build --images 1440 "$here/demo/disks.manifest" "$disks" \
    >"$build/demo-images.log" 2>&1; then
    cat "$build/demo-images.log" >&2
    echo "demo.sh: the disk images could not be made" >&2
    exit 1
  fi
fi
case "$disks$drive_c" in
*:*) echo "demo.sh: the build directory $build holds a ':', which separates the disks" >&2; exit 1 ;;
esac

# A fresh C: each time, so that every run installs into an empty drive.
rm -rf "$drive_c"
mkdir -p "$drive_c/WINDOWS" "$drive_c/TEMP"
cp "$here/demo/windows/WIN.INI" "$here/demo/windows/PROGMAN.INI" "$here/demo/windows/WMT.INI" \
  "$drive_c/WINDOWS/"
if [ $hdd = 1 ]; then
  # The hard disk: 65 cylinders of 16 heads and 63 sectors, one FAT16 partition from sector
  # 63, holding the folder's WINDOWS and TEMP.
  hdd_image="$build/drive-c.img"
  geometry=512,63,16,65
  sectors=$((65 * 16 * 63))
  for tool in mpartition mformat mmd mcopy; do
    command -v $tool >/dev/null ||
      { echo "demo.sh: $tool is needed for --hdd (apt-get install mtools)" >&2; exit 1; }
  done
  rm -f "$hdd_image" "$hdd_image.vlmsetup-work"
  truncate -s $((sectors * 512)) "$hdd_image"
  printf 'drive c: file="%s" partition=1\n' "$hdd_image" >"$build/demo-mtoolsrc"
  if ! { MTOOLSRC="$build/demo-mtoolsrc" mpartition -I c: &&
    MTOOLSRC="$build/demo-mtoolsrc" mpartition -c -t 65 -h 16 -s 63 -a c: &&
    mformat -i "$hdd_image@@$((63 * 512))" -T $((sectors - 63)) -h 16 -s 63 -H 63 :: &&
    mmd -i "$hdd_image@@$((63 * 512))" ::/WINDOWS ::/TEMP &&
    mcopy -m -i "$hdd_image@@$((63 * 512))" "$drive_c/WINDOWS/"*.INI ::/WINDOWS/; } \
    >"$build/demo-hdd.log" 2>&1; then
    cat "$build/demo-hdd.log" >&2
    echo "demo.sh: the hard-disk image could not be made" >&2
    exit 1
  fi
  rm -rf "$drive_c" "$build/demo-mtoolsrc"
fi

# Only the demo's drives: no drive mappings or sizes from the caller's environment.
for name in $(compgen -e); do
  case "$name" in VLMSETUP_DRIVE_*) unset "$name" ;; esac
done
if [ $images = 1 ]; then
  export VLMSETUP_DRIVE_A="$disks/disk1.img:$disks/disk2.img:$disks/disk3.img"
else
  export VLMSETUP_DRIVE_A="$disks/disk1:$disks/disk2:$disks/disk3"
fi
unset TMP INIT
if [ $hdd = 1 ]; then
  export VLMSETUP_DRIVE_C="$hdd_image"
  # The same PATH and TEMP as the folder's, given in DOS form (nothing of an image is a host
  # directory).
  dos_path='C:\WINDOWS' dos_temp='C:\TEMP'
  echo "C: is the hard-disk image $hdd_image: it takes the installation when the run is" \
    "complete. Then, in DOSBox: imgmount c \"$hdd_image\" -size $geometry -t hdd;" \
    "in QEMU: -drive file=\"$hdd_image\",format=raw,index=1 (beside a DOS boot disk)."
else
  export VLMSETUP_DRIVE_C="$drive_c"
  # The installer sees PATH in DOS form: host directories inside C: become C:\... and the
  # rest is dropped, so PATH is C:\WINDOWS (where it finds WIN.INI). TEMP is C:\TEMP, where
  # an archive is copied before it is expanded.
  dos_path="$drive_c/WINDOWS:$PATH" dos_temp="$drive_c/TEMP"
fi

# A: is the current drive: the working directory is its first disk, or (for images, which
# are no directories) one outside every drive.
if [ $images = 1 ]; then
  cd "$disks"
else
  cd "$disks/disk1"
fi
PATH="$dos_path" TEMP="$dos_temp" exec "$build/vlmsetup" "$@"
