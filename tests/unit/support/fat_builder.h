// A 1.44 MB FAT12 floppy image made by hand in memory: directory entries with raw 8.3 names
// (bytes from 0x80 up, long-name entries, labels), files laid out cluster after cluster, and
// direct access to the allocation table and entries so that tests can damage them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vlm::test {

class FatBuilder {
  public:
    static constexpr std::size_t kSector = 512;
    static constexpr std::size_t kFatSectors = 9;
    static constexpr std::size_t kRootEntries = 224;
    static constexpr std::size_t kTotalSectors = 2880;
    static constexpr std::size_t kFatOffset = kSector;
    static constexpr std::size_t kRootOffset = kSector * (1 + 2 * kFatSectors);
    static constexpr std::size_t kDataOffset = kRootOffset + kRootEntries * 32;
    static constexpr std::uint16_t kDate = ((1992 - 1980) << 9) | (3 << 5) | 14; // 1992-03-14
    static constexpr std::uint16_t kTime = (10 << 11) | (20 << 5) | (30 / 2);    // 10:20:30

    FatBuilder() : bytes(kTotalSectors * kSector, 0) {
        unsigned char* b = bytes.data();
        b[0] = 0xEB, b[1] = 0x3C, b[2] = 0x90;
        std::memcpy(b + 3, "MSDOS5.0", 8);
        put16(11, kSector);
        b[13] = 1; // sectors per cluster
        put16(14, 1);
        b[16] = 2;
        put16(17, kRootEntries);
        put16(19, kTotalSectors);
        b[21] = 0xF0;
        put16(22, kFatSectors);
        b[510] = 0x55, b[511] = 0xAA;
        setFat(0, 0xFF0);
        setFat(1, 0xFFF);
    }

    // A file in the root (dir 0) or in a directory made by addDirectory; its first cluster.
    std::uint32_t addFile(std::uint32_t dir, const std::string& name11, const std::string& data,
                          std::uint8_t attributes = 0x20) {
        const std::uint32_t first = data.empty() ? 0 : allocate(data);
        entry(dir, name11, attributes, first, static_cast<std::uint32_t>(data.size()));
        return first;
    }

    std::uint32_t addDirectory(std::uint32_t parent, const std::string& name11) {
        const std::uint32_t c = next_++;
        setFat(c, 0xFFF);
        entry(parent, name11, 0x10, c, 0);
        entry(c, ".          ", 0x10, c, 0);
        entry(c, "..         ", 0x10, parent, 0);
        return c;
    }

    // A raw 32-byte entry (a long-name entry, a label, a deleted entry).
    void addRaw(std::uint32_t dir, const unsigned char raw[32]) {
        std::memcpy(bytes.data() + slot(dir), raw, 32);
    }

    void setFat(std::uint32_t cluster, std::uint32_t value) {
        for (std::size_t copy = 0; copy < 2; ++copy) {
            const std::size_t at = kFatOffset + copy * kFatSectors * kSector + cluster * 3 / 2;
            std::uint32_t pair = bytes[at] | (bytes[at + 1] << 8);
            pair = cluster & 1 ? (pair & 0x000F) | (value << 4) : (pair & 0xF000) | (value & 0xFFF);
            bytes[at] = pair & 0xFF;
            bytes[at + 1] = (pair >> 8) & 0xFF;
        }
    }

    // The byte offset of entry `index` of a directory (0 for the root).
    std::size_t entryAt(std::uint32_t dir, std::size_t index) const {
        return (dir == 0 ? kRootOffset : clusterAt(dir)) + index * 32;
    }
    static std::size_t clusterAt(std::uint32_t cluster) {
        return kDataOffset + (cluster - 2) * kSector;
    }
    void put16(std::size_t at, std::uint32_t v) {
        bytes[at] = v & 0xFF;
        bytes[at + 1] = (v >> 8) & 0xFF;
    }
    void put32(std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    }

    std::vector<unsigned char> bytes;

  private:
    std::uint32_t allocate(const std::string& data) {
        const std::uint32_t first = next_;
        const std::size_t clusters = (data.size() + kSector - 1) / kSector;
        for (std::size_t i = 0; i < clusters; ++i) {
            const std::uint32_t c = next_++;
            setFat(c, i + 1 == clusters ? 0xFFF : c + 1);
            const std::size_t n = std::min(kSector, data.size() - i * kSector);
            std::memcpy(bytes.data() + clusterAt(c), data.data() + i * kSector, n);
        }
        return first;
    }

    std::size_t slot(std::uint32_t dir) { return entryAt(dir, used_[dir]++); }

    void entry(std::uint32_t dir, const std::string& name11, std::uint8_t attributes,
               std::uint32_t first, std::uint32_t size) {
        const std::size_t at = slot(dir);
        std::memcpy(bytes.data() + at, name11.data(), 11);
        bytes[at + 11] = attributes;
        put16(at + 22, kTime);
        put16(at + 24, kDate);
        put16(at + 26, first);
        put32(at + 28, size);
    }

    std::uint32_t next_ = 2;
    std::map<std::uint32_t, std::size_t> used_;
};

} // namespace vlm::test
