/*
 * Turns the raw bytes of a FAT volume's boot sector and directory entries into named fields and
 * back, and works out from the boot fields where each part of the volume lies. The parsers take
 * any bytes without judging them; layoutOf is the gate that refuses a boot sector which gives no
 * usable FAT12 or FAT16 layout. The name functions convert between the blank-padded 8+3 fields on
 * disk and dotted names, and lookOfRoot guesses from a sector's contents whether it begins a root
 * directory. Nothing here does any input or output or keeps state: callers pass buffers large
 * enough for the fixed offsets.
 */
#include "platform/images/fat_records.h"

#include <cstring>

namespace vlm::images::fat {

namespace {

// Low byte first, whatever the host's byte order: 0x00 0x02 reads as 512. The caller makes sure
// that b[at + 1] exists.
std::uint16_t get16(const unsigned char* b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t get32(const unsigned char* b, std::size_t at) {
    return get16(b, at) | (static_cast<std::uint32_t>(get16(b, at + 2)) << 16);
}
void put16(unsigned char* b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<unsigned char>(v & 0xFF);
    b[at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}
void put32(unsigned char* b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// v & (v - 1) clears the lowest set bit: 8 & 7 is 0, but 6 & 5 leaves 4. Zero would pass that
// test, so it is ruled out first.
bool isPowerOfTwo(std::uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

Outcome notFat(const char* why) {
    return refused(Refusal::NotFat, why);
}

// Blanks inside or in front stay; a field of blanks alone gives an empty string, which shortName
// tests for.
std::string trimmed(const unsigned char* text, std::size_t n) {
    while (n > 0 && text[n - 1] == ' ') --n;
    return std::string(reinterpret_cast<const char*>(text), n);
}

} // namespace

BootSector BootSector::parse(const unsigned char* s) {
    BootSector b;
    std::memcpy(b.jump, s, 3);
    std::memcpy(b.oemName, s + 3, 8);
    b.bytesPerSector = get16(s, 11);
    b.sectorsPerCluster = s[13];
    b.reservedSectors = get16(s, 14);
    b.fatCount = s[16];
    b.rootEntries = get16(s, 17);
    b.totalSectors16 = get16(s, 19);
    b.media = s[21];
    b.sectorsPerFat = get16(s, 22);
    b.sectorsPerTrack = get16(s, 24);
    b.heads = get16(s, 26);
    b.hiddenSectors = get32(s, 28);
    b.totalSectors32 = get32(s, 32);
    b.driveNumber = s[36];
    b.bootSignature = s[38];
    b.volumeId = get32(s, 39);
    std::memcpy(b.volumeLabel, s + 43, 11);
    std::memcpy(b.fileSystemType, s + 54, 8);
    // These four bytes overlap the drive number, the boot signature and the first byte of the
    // volume id. The value means something only when sectorsPerFat is 0, and layoutOf looks at it
    // only then.
    b.sectorsPerFat32 = get32(s, 36);
    b.signature = get16(s, 510);
    return b;
}

// Byte 37 and bytes 62 to 509 are left as the caller's buffer has them, so boot code survives a
// parse, change and store. sectorsPerFat32 is not written, as it would overwrite the drive number
// and boot signature.
void BootSector::store(unsigned char* s) const {
    std::memcpy(s, jump, 3);
    std::memcpy(s + 3, oemName, 8);
    put16(s, 11, bytesPerSector);
    s[13] = sectorsPerCluster;
    put16(s, 14, reservedSectors);
    s[16] = fatCount;
    put16(s, 17, rootEntries);
    put16(s, 19, totalSectors16);
    s[21] = media;
    put16(s, 22, sectorsPerFat);
    put16(s, 24, sectorsPerTrack);
    put16(s, 26, heads);
    put32(s, 28, hiddenSectors);
    put32(s, 32, totalSectors32);
    s[36] = driveNumber;
    s[38] = bootSignature;
    put32(s, 39, volumeId);
    std::memcpy(s + 43, volumeLabel, 11);
    std::memcpy(s + 54, fileSystemType, 8);
    put16(s, 510, signature);
}

// Both the media byte and the exact size must match: 0xFD with 368640 bytes gives the 360 KB
// layout of 720 sectors. `out` is left untouched when nothing matches.
bool BootSector::standardFloppy(std::uint8_t media, std::uint64_t imageBytes, BootSector& out) {
    struct Standard {
        std::uint8_t media;
        std::uint32_t kb;
        std::uint16_t heads, sectorsPerTrack, rootEntries, sectorsPerFat;
        std::uint8_t sectorsPerCluster;
    };
    static constexpr Standard kStandards[] = {
        {0xFE, 160, 1, 8, 64, 1, 1},
        {0xFC, 180, 1, 9, 64, 2, 1},
        {0xFF, 320, 2, 8, 112, 1, 2},
        {0xFD, 360, 2, 9, 112, 2, 2},
    };
    for (const Standard& s : kStandards) {
        if (s.media != media || imageBytes != std::uint64_t{s.kb} * 1024) continue;
        out = BootSector{};
        out.bytesPerSector = 512;
        out.sectorsPerCluster = s.sectorsPerCluster;
        out.reservedSectors = 1;
        out.fatCount = 2;
        out.rootEntries = s.rootEntries;
        out.totalSectors16 = static_cast<std::uint16_t>(s.kb * 2);
        out.media = media;
        out.sectorsPerFat = s.sectorsPerFat;
        out.sectorsPerTrack = s.sectorsPerTrack;
        out.heads = s.heads;
        return true;
    }
    return false;
}

// `out` is emptied first and filled only after the last check, so a refusal leaves an empty
// layout. For a 1.44 MB floppy (2880 sectors, 1 reserved, 2 tables of 9, 224 root entries) the
// root begins at sector 19 and takes 14, the data begins at 33, and 2847 one-sector clusters make
// it FAT12.
Outcome layoutOf(const BootSector& boot, Layout& out) {
    out = Layout{};
    if (std::memcmp(boot.oemName, "NTFS    ", 8) == 0)
        return notFat("an NTFS file system (only FAT12 and FAT16 are read)");
    if (std::memcmp(boot.oemName, "EXFAT   ", 8) == 0)
        return notFat("an exFAT file system (only FAT12 and FAT16 are read)");
    const std::uint32_t bps = boot.bytesPerSector;
    const std::uint32_t spc = boot.sectorsPerCluster;
    if (bps != 512 && bps != 1024 && bps != 2048 && bps != 4096)
        return notFat("no FAT boot sector (bytes per sector)");
    if (!isPowerOfTwo(spc)) return notFat("no FAT boot sector (cluster size)");
    // Must come before the general layout test, which would refuse the same zero fields without
    // naming FAT32.
    if (boot.sectorsPerFat == 0 && boot.rootEntries == 0 && boot.sectorsPerFat32 != 0 &&
        boot.reservedSectors != 0 && boot.fatCount != 0)
        return notFat("a FAT32 file system (only FAT12 and FAT16 are read)");
    const std::uint32_t media = boot.media;
    if (boot.reservedSectors == 0 || boot.fatCount == 0 || boot.fatCount > 4 ||
        boot.rootEntries == 0 || boot.sectorsPerFat == 0 || media < 0xF0 ||
        (media > 0xF0 && media < 0xF8))
        return notFat("no FAT boot sector (layout)");
    const std::uint64_t total = boot.totalSectors();
    // Rounded up, so that a last sector only partly filled with entries still belongs to the root
    // directory.
    const std::uint64_t rootSectors =
        (std::uint64_t{boot.rootEntries} * kEntryBytes + bps - 1) / bps;
    const std::uint64_t fatStart = boot.reservedSectors;
    const std::uint64_t rootStart = fatStart + std::uint64_t{boot.fatCount} * boot.sectorsPerFat;
    const std::uint64_t dataStart = rootStart + rootSectors;
    if (total <= dataStart) return notFat("no FAT boot sector (no data area)");
    // Sectors left over after the last whole cluster belong to no cluster.
    const std::uint64_t clusters = (total - dataStart) / spc;
    if (clusters == 0) return notFat("no FAT boot sector (no clusters)");
    if (clusters > kMostFat16Clusters) return notFat("not a FAT12 or FAT16 file system");
    // The count alone decides the kind of FAT; the fileSystemType text is not consulted.
    out.fatBits = clusters <= kMostFat12Clusters ? 12 : 16;
    // The table must hold an entry for every cluster.
    if (std::uint64_t{boot.sectorsPerFat} * bps * 8 / out.fatBits < clusters + 2) {
        // Entries 0 and 1 name no cluster, hence the two added above: one 512-byte sector of a
        // FAT12 table has room for 341 entries, so for 339 clusters. fatBits is already set here,
        // so the layout is emptied again.
        out = Layout{};
        return refused(Refusal::Damaged, "the allocation table is too small for the clusters");
    }
    out.bytesPerSector = bps;
    out.sectorsPerCluster = spc;
    out.clusterBytes = bps * spc;
    // The casts lose nothing: dataStart is below the 32-bit sector total, and clusters is at most
    // 65524.
    out.fatStart = static_cast<std::uint32_t>(fatStart);
    out.sectorsPerFat = boot.sectorsPerFat;
    out.fatCount = boot.fatCount;
    out.rootStart = static_cast<std::uint32_t>(rootStart);
    out.rootSectors = static_cast<std::uint32_t>(rootSectors);
    out.rootEntries = boot.rootEntries;
    out.dataStart = static_cast<std::uint32_t>(dataStart);
    out.clusterCount = static_cast<std::uint32_t>(clusters);
    out.totalSectors = static_cast<std::uint32_t>(total);
    out.media = boot.media;
    return {};
}

DirEntry DirEntry::parse(const unsigned char* raw) {
    DirEntry e;
    std::memcpy(e.name, raw, 11);
    e.attributes = raw[11];
    e.reserved = raw[12];
    e.createTenths = raw[13];
    e.createTime = get16(raw, 14);
    e.createDate = get16(raw, 16);
    e.accessDate = get16(raw, 18);
    e.clusterHigh = get16(raw, 20);
    e.time = get16(raw, 22);
    e.date = get16(raw, 24);
    e.firstCluster = get16(raw, 26);
    e.size = get32(raw, 28);
    return e;
}

// Writes all 32 bytes, so a parsed entry is stored back unchanged. A default DirEntry stores as
// zeros, which reads as the end of a directory.
void DirEntry::store(unsigned char* raw) const {
    std::memcpy(raw, name, 11);
    raw[11] = attributes;
    raw[12] = reserved;
    raw[13] = createTenths;
    put16(raw, 14, createTime);
    put16(raw, 16, createDate);
    put16(raw, 18, accessDate);
    put16(raw, 20, clusterHigh);
    put16(raw, 22, time);
    put16(raw, 24, date);
    put16(raw, 26, firstCluster);
    put32(raw, 28, size);
}

bool DirEntry::shortName(std::string& out) const {
    unsigned char base[8];
    std::memcpy(base, name, 8);
    // Changed in a copy, so that `name` keeps the stored form; nameFields does the reverse.
    if (base[0] == kNameE5) base[0] = kNameDeleted;
    // With the padding cut, a blank still found lies inside the field: "A B" is refused, "AB"
    // passes.
    const std::string b = trimmed(base, 8), x = trimmed(name + 8, 3);
    if (b.empty() || b.find_first_of(" .") != std::string::npos ||
        x.find_first_of(" .") != std::string::npos)
        return false;
    out = x.empty() ? b : b + "." + x;
    return true;
}

std::string DirEntry::labelText() const {
    return trimmed(name, 11);
}

bool nameFields(const std::string& name, unsigned char out[11]) {
    const std::size_t dot = name.find('.');
    const std::size_t baseLength = dot == std::string::npos ? name.size() : dot;
    const std::size_t extLength = dot == std::string::npos ? 0 : name.size() - dot - 1;
    if (baseLength == 0 || baseLength > 8 || extLength > 3 ||
        (dot != std::string::npos && name.find('.', dot + 1) != std::string::npos))
        return false;
    std::memset(out, ' ', 11);
    // Only a to z change; code page 437 letters above 127 are stored as given.
    auto upper = [](char c) {
        return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    };
    for (std::size_t i = 0; i < baseLength; ++i) out[i] = upper(name[i]);
    for (std::size_t i = 0; i < extLength; ++i) out[8 + i] = upper(name[dot + 1 + i]);
    // Left as 0xE5, the first byte would mark the new entry as deleted.
    if (out[0] == kNameDeleted) out[0] = kNameE5;
    return true;
}

bool sameFields(const unsigned char a[11], const unsigned char b[11]) {
    for (std::size_t i = 0; i < 11; ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

RootLook lookOfRoot(const unsigned char* sector, std::size_t bytes, std::uint32_t clusterCount) {
    if (bytes < kEntryBytes || sector[0] == kNameEnd) return RootLook::Empty;
    for (std::size_t at = 0; at + kEntryBytes <= bytes; at += kEntryBytes) {
        const DirEntry e = DirEntry::parse(sector + at);
        // What follows the end mark may be leftover bytes and must not count against the sector.
        if (e.endOfDirectory()) break;
        if (e.deleted() || e.longNamePiece()) continue;
        if (e.attributes & 0xC0) return RootLook::Implausible;
        for (std::size_t i = 0; i < 11; ++i)
            if (e.name[i] < 0x20 && !(i == 0 && e.name[i] == kNameE5)) return RootLook::Implausible;
        // Clusters are numbered from 2, so the highest is clusterCount + 1: 2848 for 2847
        // clusters. An empty file's 0 passes, and volume labels are exempt.
        if (!(e.attributes & kAttrVolume) && e.firstCluster > clusterCount + 1)
            return RootLook::Implausible;
    }
    return RootLook::Plausible;
}

} // namespace vlm::images::fat
