#include "platform/images/fat_format.h"

#include <algorithm>
#include <cstring>

namespace vlm::images::fat {

namespace {

struct Floppy {
    unsigned kb;
    std::uint8_t sectorsPerCluster;
    std::uint16_t rootEntries;
    std::uint8_t media;
    std::uint16_t sectorsPerFat;
    std::uint16_t sectorsPerTrack;
};

// DOS's own choices for each size (two sides, one reserved sector, two tables).
constexpr Floppy kFloppies[] = {
    {360, 2, 112, 0xFD, 2, 9},   {720, 2, 112, 0xF9, 3, 9},   {1200, 1, 224, 0xF9, 7, 15},
    {1440, 1, 224, 0xF0, 9, 18}, {2880, 2, 240, 0xF0, 9, 36},
};

// The boot program of a disk without a system: INT 18h asks the BIOS to boot from the next
// device; should it come back, the processor waits there.
constexpr unsigned char kBootProgram[] = {0xCD, 0x18, 0xF4, 0xEB, 0xFD};

void blankPadded(char* field, std::size_t length, const std::string& text) {
    std::memset(field, ' ', length);
    std::memcpy(field, text.data(), std::min(length, text.size()));
}

} // namespace

bool floppyFormat(unsigned kb, BootSector& out) {
    for (const Floppy& f : kFloppies) {
        if (f.kb != kb) continue;
        out = BootSector{};
        out.jump[0] = 0xEB, out.jump[1] = 0x3C, out.jump[2] = 0x90;
        std::memcpy(out.oemName, "MSDOS5.0", 8);
        out.bytesPerSector = 512;
        out.sectorsPerCluster = f.sectorsPerCluster;
        out.reservedSectors = 1;
        out.fatCount = 2;
        out.rootEntries = f.rootEntries;
        out.totalSectors16 = static_cast<std::uint16_t>(kb * 2);
        out.media = f.media;
        out.sectorsPerFat = f.sectorsPerFat;
        out.sectorsPerTrack = f.sectorsPerTrack;
        out.heads = 2;
        out.bootSignature = 0x29;
        blankPadded(out.volumeLabel, sizeof out.volumeLabel, "NO NAME");
        blankPadded(out.fileSystemType, sizeof out.fileSystemType, "FAT12");
        out.signature = 0xAA55;
        return true;
    }
    return false;
}

std::vector<unsigned char> emptyFloppy(unsigned kb, const std::string& label, std::uint32_t serial,
                                       Stamp when) {
    BootSector boot;
    if (!floppyFormat(kb, boot)) return {};
    boot.volumeId = serial;
    if (!label.empty()) blankPadded(boot.volumeLabel, sizeof boot.volumeLabel, label);
    std::vector<unsigned char> bytes(std::size_t{kb} * 1024, 0);
    boot.store(bytes.data());
    std::memcpy(bytes.data() + 62, kBootProgram, sizeof kBootProgram);
    // Each table begins with the media byte and the end mark of cluster 1.
    for (unsigned k = 0; k < boot.fatCount; ++k) {
        unsigned char* table = bytes.data() + (1 + std::size_t{k} * boot.sectorsPerFat) * 512;
        table[0] = boot.media, table[1] = 0xFF, table[2] = 0xFF;
    }
    if (!label.empty()) {
        DirEntry entry;
        std::memcpy(entry.name, boot.volumeLabel, sizeof entry.name);
        entry.attributes = kAttrVolume;
        entry.date = when.date;
        entry.time = when.time;
        entry.store(bytes.data() + (1 + std::size_t{boot.fatCount} * boot.sectorsPerFat) * 512);
    }
    return bytes;
}

} // namespace vlm::images::fat
