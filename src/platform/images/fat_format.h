// An empty FAT12 floppy as DOS's FORMAT lays one out, for the PC floppy sizes: the boot
// sector with its parameter block (and a boot program that hands the boot on to the next
// disk, as it holds no system), two empty allocation tables and a root directory holding
// the volume label. Files are then written into it by the volume's writer (fat_volume.h).
#pragma once

#include "platform/images/fat_volume.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vlm::images::fat {

// The layout of a standard floppy of `kb` KB (360, 720, 1200, 1440 or 2880); false for any
// other size.
bool floppyFormat(unsigned kb, BootSector& out);

// The bytes of a freshly formatted floppy of `kb` KB: the volume serial number `serial`,
// the label (up to 11 characters of code page 437, "" for none) in the boot sector and as
// the root's label entry stamped `when`. Empty for a size that is no floppy size.
std::vector<unsigned char> emptyFloppy(unsigned kb, const std::string& label, std::uint32_t serial,
                                       Stamp when);

} // namespace vlm::images::fat
