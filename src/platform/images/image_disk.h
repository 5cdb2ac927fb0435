// Private to the DOS layer: a disk that is a FAT image file. While the image is in its drive,
// its files are laid out in a private read-only host folder (made under TMPDIR) that the
// drive reads like any other disk; the folder goes when the disk is taken out and at every
// end of the program. An image replaced or rewritten while it is in the drive is read again
// at the next look at the disk, as a folder disk is seen as it is now.
#pragma once

#include "platform/images/fat_image.h"

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vlm::dos::detail {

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

// The identity of a regular host file; false when there is none at the path.
bool identifyFile(const std::string& path, FileIdentity& out);

struct ImageFolder {
    std::string folder;      // "" when no image is laid out
    std::size_t disk = 0;    // the drive's disk whose image it holds
    long long freeBytes = 0; // the image's free room
    long clusterBytes = 0;   // the image's cluster size
    // What was made inside the folder, in order of making: each path ends with a NUL and is
    // kept whole here, so that a signal handler can remove it without allocating.
    std::vector<char> paths;
    std::vector<std::size_t> starts;
    std::vector<char> directories; // 1 where the path at the same place is a directory
    // The last reading of the image: whether there was one, the file as it was then, and
    // how it went (when it was refused, there is no folder and `outcome` says why).
    bool read = false;
    FileIdentity identity;
    fat::Outcome outcome;
};

// True when a disk of a drive mapping names an image file rather than a directory.
bool isImageFile(const std::string& hostPath);

// Reads the image and lays out its files; false (nothing left behind) when it is not a
// readable FAT12/FAT16 image or the files cannot be laid out, with the reason in
// out.outcome. Either way out.read is set and out.identity is the file as it was read.
bool layOutImage(const std::string& imagePath, ImageFolder& out);

// True when the last reading of `image` still stands for the file at `now`: the file is
// the same, and it was laid out or refused for what its bytes hold (a host error, or a
// folder that could not be made, is tried again).
bool stillCurrent(const ImageFolder& image, const FileIdentity& now);

// Removes the folder and everything in it, and forgets it.
void removeImageFolder(ImageFolder& image);

// The same with only calls a signal handler may make; the record is left as it is.
void removeImageFolderInHandler(const ImageFolder& image);

} // namespace vlm::dos::detail
