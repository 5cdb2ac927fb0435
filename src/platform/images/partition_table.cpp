/*
 * Decodes the 512-byte partition sectors of a hard-disk image into one list and picks an entry
 * from it. looksPartitioned judges a first sector by its bytes alone; readPartitions repeats that
 * check itself, lists the used primary entries, then follows the chain of extended tables through
 * the same SectorSource. choosePartition works on the finished list and relies on its order,
 * primaries before logical ones. No state is kept between calls.
 */
#include "platform/images/partition_table.h"

#include <cstdio>

namespace vlm::images {

namespace {

// 446 + 4 * 16 = 510, so the four entries end right where the signature bytes begin.
constexpr std::size_t kTable = 446;
constexpr std::size_t kEntry = 16;
constexpr int kMostLogical = 64; // a chain of extended tables longer than this is broken

// Little-endian, put together byte by byte so that the host's byte order and alignment do not
// matter. The top byte is made unsigned before its shift, as 0x80 or more would not fit a signed
// int there.
std::uint32_t get32(const unsigned char* b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

bool isExtended(std::uint8_t type) {
    return type == 0x05 || type == 0x0F || type == 0x85;
}

struct RawEntry {
    std::uint8_t status, type;
    std::uint32_t first, sectors;
};

// i must be 0 to 3. Start and length come from the sector numbers at bytes 8 and 12; the
// cylinder-head-sector fields are left unread.
RawEntry entryOf(const unsigned char* sector, int i) {
    const unsigned char* e = sector + kTable + i * kEntry;
    return RawEntry{e[0], e[4], get32(e, 8), get32(e, 12)};
}

} // namespace

bool isFatPartition(std::uint8_t type) {
    switch (type) {
    case 0x01: // FAT12
    case 0x04: // FAT16 below 32 MB
    case 0x06: // FAT16
    case 0x0E: // FAT16 addressed by LBA
    case 0x11:
    case 0x14:
    case 0x16:
    case 0x1E: // the same, hidden
        return true;
    default:
        return false;
    }
}

bool isGptProtective(std::uint8_t type) {
    return type == 0xEE;
}

std::string partitionTypeName(std::uint8_t type) {
    switch (type) {
    case 0x01:
    case 0x11:
        return "FAT12";
    case 0x04:
    case 0x06:
    case 0x0E:
    case 0x14:
    case 0x16:
    case 0x1E:
        return "FAT16";
    case 0x0B:
    case 0x0C:
        return "FAT32";
    case 0x07:
        return "NTFS or exFAT";
    case 0x05:
    case 0x0F:
    case 0x85:
        return "extended";
    case 0x82:
        return "Linux swap";
    case 0x83:
        return "Linux";
    case 0xEE:
        return "GPT";
    default: {
        char text[16];
        std::snprintf(text, sizeof text, "type 0x%02X", type);
        return text;
    }
    }
}

bool looksPartitioned(const unsigned char* s) {
    if (s[510] != 0x55 || s[511] != 0xAA) return false;
    int used = 0;
    for (int i = 0; i < 4; ++i) {
        const RawEntry e = entryOf(s, i);
        // A FAT boot sector can end in the same signature, so another status value here shows that
        // these bytes are no partition entry.
        if (e.status != 0x00 && e.status != 0x80) return false;
        if (e.type == 0) continue;
        if (e.first == 0 || e.sectors == 0) return false;
        ++used;
    }
    return used > 0;
}

std::vector<Partition> readPartitions(SectorSource& disk) {
    std::vector<Partition> out;
    if (disk.sectorBytes() != 512) return out;
    unsigned char sector[512];
    std::string why;
    // An empty list stands for a read error and for a disk without a table alike; the reason is
    // dropped.
    if (!disk.read(0, 1, sector, why) || !looksPartitioned(sector)) return out;
    std::uint64_t extended = 0;
    for (int i = 0; i < 4; ++i) {
        const RawEntry e = entryOf(sector, i);
        if (e.type == 0) continue;
        out.push_back(Partition{i + 1, e.type, e.status == 0x80, e.first, e.sectors});
        // Only the first extended entry is followed. 0 can mean none, since looksPartitioned
        // refused used entries that start at 0.
        if (isExtended(e.type) && extended == 0) extended = e.first;
    }
    // The logical partitions: each extended table holds one of them, at a place relative to
    // that table, and the place of the next table, relative to the extended partition.
    std::uint64_t table = extended;
    for (int n = 0; extended != 0 && n < kMostLogical; ++n) {
        if (table >= disk.sectorCount() || !disk.read(table, 1, sector, why)) break;
        if (sector[510] != 0x55 || sector[511] != 0xAA) break;
        const RawEntry logical = entryOf(sector, 0);
        const RawEntry next = entryOf(sector, 1);
        // The number counts tables, so an empty entry leaves a gap. With the extended partition at
        // 1000 and its second table (n = 1) at 3000, a start of 63 gives partition 6 at sector
        // 3063.
        if (logical.type != 0 && logical.sectors != 0 && logical.first != 0)
            out.push_back(Partition{5 + n, logical.type, logical.status == 0x80,
                                    table + logical.first, logical.sectors});
        if (!isExtended(next.type) || next.first == 0) break;
        const std::uint64_t following = extended + next.first;
        // Tables must lie at rising sectors, so a chain cannot loop.
        if (following <= table) break; // a chain that turns back
        table = following;
    }
    return out;
}

Outcome choosePartition(const std::vector<Partition>& partitions, int wanted, Partition& out) {
    if (wanted > 0) {
        for (const Partition& p : partitions) {
            if (p.number != wanted) continue;
            if (isExtended(p.type))
                return refused(Refusal::Unsupported,
                               "partition " + std::to_string(wanted) +
                                   " is an extended partition: name one of its logical "
                                   "partitions (5 and on)");
            out = p;
            return {};
        }
        return refused(Refusal::Unsupported,
                       "the hard-disk image has no partition " + std::to_string(wanted));
    }
    for (const Partition& p : partitions) {
        // Logical partitions come after the primaries in the list, so no primary can follow.
        if (p.number > 4) break;
        if (isGptProtective(p.type))
            return refused(Refusal::Unsupported,
                           "a GPT hard-disk image (only MBR partition tables are read)");
        if (isFatPartition(p.type)) {
            out = p;
            return {};
        }
    }
    std::string seen;
    for (const Partition& p : partitions)
        seen +=
            (seen.empty() ? "" : ", ") + std::to_string(p.number) + " " + partitionTypeName(p.type);
    return refused(
        Refusal::Unsupported,
        "the hard-disk image has no FAT12 or FAT16 primary partition (partitions: " + seen + ")");
}

} // namespace vlm::images
