// A disk image with one very large directory, for the tests that hold its listing and
// searches to linear time.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vlm::test {

// A FAT16 volume of 2 KB clusters whose directory BIG holds `files` empty files N0000000.TXT
// and on, followed by `again` entries that spell the first names in lower case.
inline std::vector<unsigned char> bigDirectoryImage(std::size_t files, std::size_t again = 0) {
    constexpr std::size_t kSector = 512, kPerCluster = 4, kCluster = kSector * kPerCluster;
    constexpr std::size_t kRootEntries = 512;
    const std::size_t entries = 2 + files + again; // with "." and ".."
    const std::size_t dirClusters = (entries * 32 + kCluster - 1) / kCluster;
    const std::size_t clusters = std::max<std::size_t>(dirClusters + 16, 4200);
    const std::size_t fatSectors = ((clusters + 2) * 2 + kSector - 1) / kSector;
    const std::size_t rootSectors = kRootEntries * 32 / kSector;
    const std::size_t total = 1 + fatSectors + rootSectors + clusters * kPerCluster;
    std::vector<unsigned char> b(total * kSector, 0);
    auto put16 = [&](std::size_t at, std::size_t v) {
        b[at] = v & 0xFF;
        b[at + 1] = (v >> 8) & 0xFF;
    };
    put16(11, kSector);
    b[13] = kPerCluster;
    put16(14, 1);
    b[16] = 1;
    put16(17, kRootEntries);
    b[21] = 0xF8;
    put16(22, fatSectors);
    b[32] = total & 0xFF, b[33] = (total >> 8) & 0xFF, b[34] = (total >> 16) & 0xFF;
    const std::size_t fat = kSector, root = kSector * (1 + fatSectors);
    const std::size_t data = root + rootSectors * kSector;
    put16(fat, 0xFFF8), put16(fat + 2, 0xFFFF);
    for (std::size_t i = 0; i < dirClusters; ++i)
        put16(fat + (2 + i) * 2, i + 1 == dirClusters ? 0xFFFF : 3 + i);
    auto entry = [&](std::size_t at, const char* name11, unsigned char attributes,
                     std::size_t first) {
        std::memcpy(b.data() + at, name11, 11);
        b[at + 11] = attributes;
        put16(at + 26, first);
    };
    entry(root, "BIG        ", 0x10, 2);
    entry(data, ".          ", 0x10, 2);
    entry(data + 32, "..         ", 0x10, 0);
    char name[12];
    for (std::size_t i = 0; i < files + again; ++i) {
        std::snprintf(name, sizeof name, i < files ? "N%07zuTXT" : "n%07zutxt", i % files);
        entry(data + (2 + i) * 32, name, 0x20, 0);
    }
    return b;
}

} // namespace vlm::test
