// A reader of FAT12 and FAT16 disk images (floppy images such as 1.44 MB .img files): the
// boot sector's geometry, the volume label, free room, and every file and directory of the
// root directory and its subdirectories by their 8.3 names. Long-name (VFAT) entries are
// passed over as DOS passes over them. Every offset and cluster chain is checked against the
// image: a chain that leaves the data area, meets a free or bad cluster, loops, or shares a
// cluster with another chain makes the image damaged, never a read outside the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vlm::fat {

constexpr std::uint8_t kAttrReadOnly = 0x01;
constexpr std::uint8_t kAttrHidden = 0x02;
constexpr std::uint8_t kAttrSystem = 0x04;
constexpr std::uint8_t kAttrVolume = 0x08;
constexpr std::uint8_t kAttrDirectory = 0x10;

struct Entry {
    std::string dosPath; // code page 437 bytes, components joined by backslashes
    bool directory = false;
    std::uint8_t attributes = 0;
    std::uint32_t size = 0; // 0 for a directory
    std::uint16_t date = 0; // DOS date and time words as stored
    std::uint16_t time = 0;
    std::uint32_t firstCluster = 0;
};

struct Image {
    int fatBits = 0; // 12 or 16
    std::uint32_t bytesPerSector = 0;
    std::uint32_t clusterBytes = 0;
    std::uint32_t clusterCount = 0; // data clusters, numbered from 2
    std::uint32_t freeClusters = 0;
    std::uint32_t rootEntries = 0; // room of the root directory, in entries
    std::uint64_t totalBytes = 0;  // the file system's size as its boot sector gives it
    std::string label;             // the root directory's volume label, trailing blanks cut
    std::vector<Entry> entries;    // each directory before what it holds
    // Where the first file allocation table and the data area begin in the bytes.
    std::uint64_t fatOffset = 0;
    std::uint64_t dataOffset = 0;
};

// Why an image was not read.
enum class Refusal {
    None,       // it was read
    Unreadable, // the host file cannot be read, or is larger than any disk image
    NotFat,     // its bytes hold no FAT12 or FAT16 file system
    Damaged,    // a FAT12 or FAT16 file system whose structures are damaged
};

// How reading an image went: Refusal::None, or the kind of refusal with a short reason for
// the user ("a cluster chain loops or shares a cluster").
struct Outcome {
    Refusal refusal = Refusal::None;
    std::string why;
    explicit operator bool() const { return refusal == Refusal::None; }
};

// Reads the structure of an image held in `bytes`; `image` is left empty when it is refused.
Outcome checkImage(const std::vector<unsigned char>& bytes, Image& image);

// The same, with only the reason: false with it in `why` when the image is refused.
bool readImage(const std::vector<unsigned char>& bytes, Image& image, std::string& why);

// Appends the contents of a file entry of an image that readImage accepted.
void appendFileData(const std::vector<unsigned char>& bytes, const Image& image, const Entry& entry,
                    std::vector<unsigned char>& out);

// The bytes of a whole host file of at most `limit` bytes. False with a reason when it
// cannot be read or is larger.
bool readImageFile(const std::string& path, std::size_t limit, std::vector<unsigned char>& out,
                   std::string& why);

// Reads a host image file of at most `limit` bytes whole (into `bytes`) and its structure.
Outcome loadImage(const std::string& path, std::size_t limit, std::vector<unsigned char>& bytes,
                  Image& image);

} // namespace vlm::fat
