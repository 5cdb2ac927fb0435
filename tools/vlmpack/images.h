// Disk images of vlmpack: a built disk written as a FAT12 floppy image (by mkfs.fat and
// mcopy), and the files of an image laid out in a private folder so that list and test can
// read its archives.
#pragma once

#include "platform/images/image_disk.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vlm::pack {

// The largest image file read whole.
constexpr std::size_t kLargestImage = 64u << 20;

// The image size in KB that `text` names (360, 720, 1200, 1440 or 2880); 0 for any other.
unsigned imageSizeKb(const char* text);

// Writes the files of the disk directory `diskDir` into a new FAT12 image of `sizeKb` KB
// at `imagePath`, labelled "DISK n", and names it `shown` in what it prints. A disk whose
// files do not fit is named with the room needed and the room there is, and no image is
// left. False with the reason in `error`. The files keep their times. With `fixedTime`
// (seconds since 1970), the volume serial number follows from it and the disk number, and
// the label's time is mkfs.fat's fixed one, so that the same files make the same image.
bool writeDiskImage(const std::string& diskDir, int diskNumber, unsigned sizeKb,
                    const std::string& imagePath, const std::string& shown,
                    const std::int64_t* fixedTime, std::string& error, std::string& summary);

// The files of a disk that the installer reads: its archives (*.vlm) and the readme archive,
// by name, sorted without regard to case.
std::vector<std::string> archivesOf(const std::string& root);

// True when a host file holds a FAT12 or FAT16 file system.
bool isDiskImage(const std::string& path);

// Lays out the files of an image in a private folder (removed by removeImageFolder). False
// with the reason when the image cannot be read.
bool openDiskImage(const std::string& path, dos::detail::ImageFolder& folder, std::string& why);

} // namespace vlm::pack
