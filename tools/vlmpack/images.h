// Disk images of vlmpack: a built disk written as a FAT12 floppy image (by the volume's own
// writer, no other program), and the archives of an image of any kind the installer reads (raw floppies,
// partitions of hard-disk images, the preservation formats) read in place for list, test
// and extract.
#pragma once

#include "platform/images/fat_volume.h"
#include "platform/stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vlm::pack {

// The image size in KB that `text` names (360, 720, 1200, 1440 or 2880); 0 for any other.
unsigned imageSizeKb(const char* text);

// Writes the files of the disk directory `diskDir` into a new FAT12 image of `sizeKb` KB
// at `imagePath`, labelled "DISK n", and names it `shown` in what it prints. A disk whose
// files do not fit is named with the room needed and the room there is, and no image is
// left. False with the reason in `error`. The files keep their times, their names in upper
// case. With `fixedTime` (seconds since 1970), the volume serial number and the label's time
// follow from it and the disk number, so that the same files make the same image; without
// it they come from the clock.
bool writeDiskImage(const std::string& diskDir, int diskNumber, unsigned sizeKb,
                    const std::string& imagePath, const std::string& shown,
                    const std::int64_t* fixedTime, std::string& error, std::string& summary);

// The files of a disk directory that the installer reads: its archives (*.vlm) and the
// readme archive, by name, sorted without regard to case.
std::vector<std::string> archivesOf(const std::string& root);

// A disk image read in place (IMAGE, or IMAGE@N for partition N of a hard-disk image).
struct DiskImage {
    std::shared_ptr<images::fat::FatVolume> volume;
    std::string kind; // "raw image", "IMD image", ...
};

// Opens a disk image; false with the reason when the file is no image that can be read.
bool openDiskImage(const std::string& path, DiskImage& out, std::string& why);
// True when a host file (or IMAGE@N) is a disk image that can be read.
bool isDiskImage(const std::string& path);

// The archives of an image's root directory, as for a disk directory.
std::vector<std::string> archivesOf(const DiskImage& image);

// Where an archive is read: a host file, or a file of the root directory of an image.
struct ArchivePlace {
    ArchivePlace(std::string hostPath) : path(std::move(hostPath)) {}
    ArchivePlace(std::shared_ptr<images::fat::FatVolume> v, std::string name)
        : volume(std::move(v)), member(std::move(name)) {}
    std::string path;
    std::shared_ptr<images::fat::FatVolume> volume;
    std::string member;
};

// Opens an archive for reading; null with the reason. A read of an image's archive that
// fails later puts the reason in *readFailure (when given).
Stream* openArchive(const ArchivePlace& place, std::string& why,
                    std::string* readFailure = nullptr);
// Its length in bytes, 0 when it cannot be had.
unsigned long long archiveLength(const ArchivePlace& place);

} // namespace vlm::pack
