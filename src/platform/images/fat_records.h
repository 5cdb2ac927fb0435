// The records of a FAT12 or FAT16 file system, each as named fields in one place: the boot
// sector with its parameter block, the 32-byte directory entry, and the layout of the volume
// that the boot sector's fields give (where the tables, the root directory and the data area
// lie, how many clusters there are and so which FAT it is). Each record is read from its
// bytes and written back to them, so that reader and writer share one description.
#pragma once

#include "platform/images/image_outcome.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vlm::images::fat {

constexpr std::size_t kBootSectorBytes = 512;
constexpr std::size_t kEntryBytes = 32;

// Directory entry attributes.
constexpr std::uint8_t kAttrReadOnly = 0x01;
constexpr std::uint8_t kAttrHidden = 0x02;
constexpr std::uint8_t kAttrSystem = 0x04;
constexpr std::uint8_t kAttrVolume = 0x08;
constexpr std::uint8_t kAttrDirectory = 0x10;
constexpr std::uint8_t kAttrArchive = 0x20;
constexpr std::uint8_t kAttrLongName = 0x0F; // a VFAT long-name piece

// The first byte of a name field: the end of the directory, a deleted entry, and the stand-in
// for a name whose first character is 0xE5.
constexpr unsigned char kNameEnd = 0x00;
constexpr unsigned char kNameDeleted = 0xE5;
constexpr unsigned char kNameE5 = 0x05;

// File systems with at most this many clusters are FAT12, then FAT16; more are FAT32.
constexpr std::uint32_t kMostFat12Clusters = 4084;
constexpr std::uint32_t kMostFat16Clusters = 65524;

struct BootSector {
    unsigned char jump[3] = {};
    char oemName[8] = {};
    // The BIOS parameter block.
    std::uint16_t bytesPerSector = 0;   // offset 11
    std::uint8_t sectorsPerCluster = 0; // 13
    std::uint16_t reservedSectors = 0;  // 14: the boot sector and any before the tables
    std::uint8_t fatCount = 0;          // 16
    std::uint16_t rootEntries = 0;      // 17
    std::uint16_t totalSectors16 = 0;   // 19: 0 when totalSectors32 holds the count
    std::uint8_t media = 0;             // 21
    std::uint16_t sectorsPerFat = 0;    // 22: 0 on FAT32
    std::uint16_t sectorsPerTrack = 0;  // 24
    std::uint16_t heads = 0;            // 26
    std::uint32_t hiddenSectors = 0;    // 28: sectors before the volume on its disk
    std::uint32_t totalSectors32 = 0;   // 32
    // The extended boot record of FAT12 and FAT16 (bootSignature 0x29).
    std::uint8_t driveNumber = 0;   // 36
    std::uint8_t bootSignature = 0; // 38
    std::uint32_t volumeId = 0;     // 39
    char volumeLabel[11] = {};      // 43
    char fileSystemType[8] = {};    // 54
    // FAT32 keeps its table size here (offset 36) instead.
    std::uint32_t sectorsPerFat32 = 0;
    // The last two bytes of the sector, 0x55 0xAA on a sector a PC boots.
    std::uint16_t signature = 0; // 510

    static BootSector parse(const unsigned char* sector);
    // Writes the fields back into a sector of kBootSectorBytes (the FAT12/16 form).
    void store(unsigned char* sector) const;
    std::uint32_t totalSectors() const { return totalSectors16 ? totalSectors16 : totalSectors32; }

    // The parameter block DOS 1 disks lack: the standard one of a 160, 180, 320 or 360 KB
    // floppy for its media byte (0xFE, 0xFC, 0xFF, 0xFD) and its size in bytes. False when
    // the pair names none of them.
    static bool standardFloppy(std::uint8_t media, std::uint64_t imageBytes, BootSector& out);
};

// Where the parts of a volume lie, in sectors of bytesPerSector from the boot sector.
struct Layout {
    int fatBits = 0; // 12 or 16
    std::uint32_t bytesPerSector = 0;
    std::uint32_t clusterBytes = 0;
    std::uint32_t sectorsPerCluster = 0;
    std::uint32_t fatStart = 0; // the first table; table k begins k * sectorsPerFat later
    std::uint32_t sectorsPerFat = 0;
    std::uint32_t fatCount = 0;
    std::uint32_t rootStart = 0;
    std::uint32_t rootSectors = 0;
    std::uint32_t rootEntries = 0;
    std::uint32_t dataStart = 0;    // the first sector of cluster 2
    std::uint32_t clusterCount = 0; // data clusters, numbered from 2
    std::uint32_t totalSectors = 0;
    std::uint8_t media = 0;

    std::uint64_t totalBytes() const { return std::uint64_t{totalSectors} * bytesPerSector; }
    // The first sector of a data cluster (2 up to clusterCount + 1).
    std::uint64_t clusterSector(std::uint32_t cluster) const {
        return dataStart + std::uint64_t{cluster - 2} * sectorsPerCluster;
    }
    // Table values from this one up mark the end of a chain; the one below it a bad cluster.
    std::uint32_t endMark() const { return fatBits == 12 ? 0xFF8 : 0xFFF8; }
    std::uint32_t badMark() const { return endMark() - 1; }
};

// Checks the fields of a boot sector and works out the layout. NotFat with the reason when
// they describe no FAT12 or FAT16 file system (FAT32, NTFS and exFAT are named as such).
Outcome layoutOf(const BootSector& boot, Layout& out);

struct DirEntry {
    unsigned char name[11] = {}; // base (8) and extension (3), blank-padded
    std::uint8_t attributes = 0;
    std::uint8_t reserved = 0;      // 12: letter-case flags of Windows NT
    std::uint8_t createTenths = 0;  // 13
    std::uint16_t createTime = 0;   // 14
    std::uint16_t createDate = 0;   // 16
    std::uint16_t accessDate = 0;   // 18
    std::uint16_t clusterHigh = 0;  // 20: FAT32 only
    std::uint16_t time = 0;         // 22: last write, DOS time word
    std::uint16_t date = 0;         // 24: last write, DOS date word
    std::uint16_t firstCluster = 0; // 26
    std::uint32_t size = 0;         // 28

    static DirEntry parse(const unsigned char* raw);
    void store(unsigned char* raw) const;

    bool endOfDirectory() const { return name[0] == kNameEnd; }
    bool deleted() const { return name[0] == kNameDeleted; }
    bool longNamePiece() const { return attributes == kAttrLongName; }
    bool volumeLabel() const {
        return (attributes & kAttrVolume) && !longNamePiece() && !(attributes & kAttrDirectory);
    }
    bool directory() const { return (attributes & kAttrDirectory) != 0; }
    bool dotEntry() const { return name[0] == '.'; }
    // The 8.3 name ("README.Z", bytes of code page 437, a first byte 0x05 read as 0xE5).
    // False when the fields form none: a blank or full stop inside a field (which would read
    // as another name), an empty base.
    bool shortName(std::string& out) const;
    // The label text of a volume-label entry, trailing blanks cut.
    std::string labelText() const;
};

// The name fields of an 8.3 name ("README.Z" becomes "README  Z  "), as they are compared
// and stored: letters a to z upper-cased, a first byte 0xE5 stored as 0x05. False when the
// name has no 8.3 form (an empty base, a base over 8 or an extension over 3 characters).
bool nameFields(const std::string& name, unsigned char out[11]);

// True when two name fields are the same name to DOS (A to Z compared without case).
bool sameFields(const unsigned char a[11], const unsigned char b[11]);

// How the first sector of a root directory looks, to tell the order in which an image holds
// its sectors: Empty when it begins with the end of the directory, Plausible when every entry
// before the end is deleted, a long-name piece or a sane entry, Implausible otherwise.
enum class RootLook { Empty, Plausible, Implausible };
RootLook lookOfRoot(const unsigned char* sector, std::size_t bytes, std::uint32_t clusterCount);

} // namespace vlm::images::fat
