// A disk image file as a drive's disk: which kind of image it is, told by its content (a
// raw FAT volume, a hard-disk image with a partition table, or a format libdsk reads), and
// its FAT volume read in place. `IMAGE@N` names partition N of a hard-disk image; a plain
// hard-disk image gives its first FAT12 or FAT16 primary partition.
#pragma once

#include "platform/images/fat_volume.h"
#include "platform/images/image_outcome.h"
#include "platform/images/work_copy.h"

#include <memory>
#include <string>
#include <sys/types.h>

namespace vlm::images {

// What tells one content of a host file from another without reading it: a file replaced
// has another inode, and one written or changed in place another size or time.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    long long changed = 0, changedNs = 0;   // the time of the last change of the inode
    long long modified = 0, modifiedNs = 0; // the time of the last write
    bool operator==(const FileIdentity&) const = default;
};

// The identity of a regular host file (by path, or by an open descriptor); false when there
// is none.
bool identifyFile(const std::string& path, FileIdentity& out);
bool identifyFile(int fd, FileIdentity& out);

// A drive's disk that names an image: the host file and the partition asked for (0: none).
struct ImageName {
    std::string path;
    int partition = 0;
};

// Reads a disk's name as an image name: "disk.img@2" is partition 2 of disk.img when the
// whole name is no host entry and disk.img is a regular file. False when the name is no
// regular file either way (a folder disk, or nothing there).
bool imageName(const std::string& disk, ImageName& out);

struct OpenedImage {
    std::unique_ptr<fat::FatVolume> volume;
    std::string kind;      // "raw image", "IMD image", "partition 1 (FAT16) of a hard-disk image"
    FileIdentity identity; // the file as it was read
    // For an image opened to be written: the work copy its changes go to, or, for a kind
    // that is not written (the formats libdsk reads), none and the reason.
    std::shared_ptr<WorkCopy> work;
    std::string readOnlyWhy;
};

// Opens the FAT volume of an image. Refused with the kind and the reason when the file
// cannot be read, is of a kind this program does not read, or holds no sound FAT12 or FAT16
// volume; out.identity is then still the file as it was looked at (when it was there).
// With `forWriting`, a raw image or a partition of a hard-disk image is read through its
// work copy and takes changes there (the image itself is never written).
Outcome openImage(const ImageName& name, OpenedImage& out, bool forWriting = false);

} // namespace vlm::images
