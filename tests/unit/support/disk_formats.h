// Preservation formats written by the tests themselves, for what the converting tools do
// not write: ApriDisk (libdsk's own writer of it crashes) and IMD with sectors marked
// unavailable, as an imaging tool records sectors it could not read.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace vlm::test {

struct FloppyGeometry {
    unsigned cylinders, heads, sectors; // sectors a track, numbered from 1
};

inline void putLittle(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An ApriDisk image of a raw floppy image: its header and one uncompressed record a sector.
inline std::string apriDiskOf(const std::string& raw, const FloppyGeometry& g) {
    std::string out = std::string("ACT Apricot disk image\x1a\x04", 24);
    out.resize(128, '\0');
    for (unsigned c = 0; c < g.cylinders; ++c)
        for (unsigned h = 0; h < g.heads; ++h)
            for (unsigned s = 1; s <= g.sectors; ++s) {
                const std::size_t lba = (std::size_t{c} * g.heads + h) * g.sectors + (s - 1);
                putLittle(out, 0xE31D0001u, 4); // a sector
                putLittle(out, 0x9E90, 2);      // stored as it is
                putLittle(out, 16, 2);          // the record header's length
                putLittle(out, 512, 4);
                putLittle(out, h, 1);
                putLittle(out, s, 1);
                putLittle(out, c, 2);
                out += raw.substr(lba * 512, 512);
            }
    return out;
}

// An IMD image of a raw floppy image (MFM at 250 kbit/s, 512-byte sectors), with the
// sectors in `missing` (by logical number) recorded as unavailable.
inline std::string imdOf(const std::string& raw, const FloppyGeometry& g,
                         const std::set<std::size_t>& missing = {}) {
    std::string out = "IMD 1.18: 01/01/1992 10:20:30\r\nmade by a test\x1a";
    for (unsigned c = 0; c < g.cylinders; ++c)
        for (unsigned h = 0; h < g.heads; ++h) {
            out += static_cast<char>(5); // 250 kbit/s MFM
            out += static_cast<char>(c);
            out += static_cast<char>(h);
            out += static_cast<char>(g.sectors);
            out += static_cast<char>(2); // 128 << 2 bytes a sector
            for (unsigned s = 1; s <= g.sectors; ++s) out += static_cast<char>(s);
            for (unsigned s = 1; s <= g.sectors; ++s) {
                const std::size_t lba = (std::size_t{c} * g.heads + h) * g.sectors + (s - 1);
                if (missing.count(lba)) {
                    out += '\0';
                    continue;
                }
                out += '\1';
                out += raw.substr(lba * 512, 512);
            }
        }
    return out;
}

// A master boot record of 512-byte sectors with up to four entries (type, first sector,
// sectors); the first marked active.
struct MbrEntry {
    std::uint8_t type;
    std::uint32_t first, sectors;
};
inline std::string mbrOf(const std::vector<MbrEntry>& entries) {
    std::string out(512, '\0');
    for (std::size_t i = 0; i < entries.size() && i < 4; ++i) {
        std::string e;
        putLittle(e, i == 0 ? 0x80 : 0x00, 1);
        putLittle(e, 0xFFFFFE, 3); // CHS past what it can say, as for any large disk
        putLittle(e, entries[i].type, 1);
        putLittle(e, 0xFFFFFE, 3);
        putLittle(e, entries[i].first, 4);
        putLittle(e, entries[i].sectors, 4);
        out.replace(446 + 16 * i, 16, e);
    }
    out[510] = '\x55', out[511] = '\xAA';
    return out;
}

} // namespace vlm::test
