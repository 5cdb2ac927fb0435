// Disk images of vlmpack: a built disk written as a FAT12 floppy image (by mkfs.fat and
// mcopy), and the files of an image laid out in a private folder so that list and test can
// read its archives.
#pragma once

#include "platform/image_disk.h"

#include <string>

namespace vlm::pack {

// The image size in KB that `text` names (360, 720, 1200, 1440 or 2880); 0 for any other.
unsigned imageSizeKb(const char* text);

// Writes the files of the disk directory `diskDir` into a new FAT12 image of `sizeKb` KB
// at `imageName`, labelled "DISK n". A disk whose files do not fit is named with the room
// needed and the room there is, and no image is left. False after a message on stderr.
bool writeDiskImage(const std::string& diskDir, int diskNumber, unsigned sizeKb,
                    const std::string& imageName);

// True when a host file holds a FAT12 or FAT16 file system.
bool isDiskImage(const std::string& path);

// Lays out the files of an image in a private folder (removed by removeImageFolder). False
// with the reason when the image cannot be read.
bool openDiskImage(const std::string& path, dos::detail::ImageFolder& folder, std::string& why);

} // namespace vlm::pack
