// Private to the DOS layer: a disk that is a FAT image file. While the image is in its drive,
// its files are laid out in a private read-only host folder (made under TMPDIR) that the
// drive reads like any other disk; the folder goes when the disk is taken out and at every
// end of the program.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vlm::dos::detail {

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
};

// True when a disk of a drive mapping names an image file rather than a directory.
bool isImageFile(const std::string& hostPath);

// Reads the image and lays out its files; false (nothing left behind) when it is not a
// readable FAT12/FAT16 image or the files cannot be laid out.
bool layOutImage(const std::string& imagePath, ImageFolder& out);

// Removes the folder and everything in it, and forgets it.
void removeImageFolder(ImageFolder& image);

// The same with only calls a signal handler may make; the record is left as it is.
void removeImageFolderInHandler(const ImageFolder& image);

} // namespace vlm::dos::detail
