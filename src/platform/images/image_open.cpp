#include "platform/images/image_open.h"

#include "platform/images/dsk_source.h"
#include "platform/images/fat_records.h"
#include "platform/images/partition_table.h"
#include "platform/images/sector_source.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vlm::images {

namespace {

constexpr std::size_t kHeader = 4096;

bool startsWith(const std::vector<unsigned char>& h, const char* magic, std::size_t n) {
    return h.size() >= n && std::memcmp(h.data(), magic, n) == 0;
}

// Images whose kind a magic number at their start tells.
struct Magic {
    const char* bytes;
    std::size_t length;
    const char* driver; // the libdsk driver, or null for a kind this program does not read
    const char* kind;   // the kind (with a driver), or the reason with what to do
};

constexpr Magic kMagics[] = {
    {"IMD ", 4, "imd", "IMD image"},
    {"TD\0", 3, "tele", "TeleDisk image"},
    {"td\0", 3, "tele", "TeleDisk image"},
    {"CQ\x14", 3, "copyqm", "CopyQM image"},
    {"ACT Apricot disk image\x1a\x04", 24, "apridisk", "ApriDisk image"},
    {"MV - CPC", 8, "dsk", "CPCEMU disk image"},
    {"EXTENDED CPC DSK", 16, "edsk", "extended CPCEMU disk image"},
    {"LBS\x01", 4, "ldbs", "LibDsk block store"},
    {"\x1f\x8b", 2, nullptr, "a gzip-compressed file: expand it first (gunzip)"},
    {"BZh", 3, nullptr, "a bzip2-compressed file: expand it first (bunzip2)"},
    {"\xfd"
     "7zXZ",
     5, nullptr, "an xz-compressed file: expand it first (unxz)"},
    {"PK\x03\x04", 4, nullptr, "a zip archive: take the image out of it first (unzip)"},
    {"QFI\xfb", 4, nullptr,
     "a QEMU qcow image: convert it to a raw image first (qemu-img convert -O raw)"},
    {"conectix", 8, nullptr,
     "a VHD image: convert it to a raw image first (qemu-img convert -O raw)"},
    {"KDMV", 4, nullptr, "a VMDK image: convert it to a raw image first (qemu-img convert -O raw)"},
    {"<<< ", 4, nullptr,
     "a VirtualBox image: convert it to a raw image first (qemu-img convert -O raw)"},
};

// True when the whole file is a CFI image: tracks of a length word and runs, each run a
// length word and its bytes, or a word with the top bit set and one byte to repeat, every
// track whole sectors long. The file is read as far as the walk goes, a window at a time:
// another file stops it within its first bytes.
bool isCfi(int fd, std::uint64_t size) {
    if (size < 4 || size > (8u << 20)) return false;
    constexpr std::size_t kWindow = 65536;
    std::vector<unsigned char> window(kWindow);
    std::uint64_t windowStart = 0, windowEnd = 0;
    auto byteAt = [&](std::uint64_t at, unsigned& out) {
        if (at < windowStart || at >= windowEnd) {
            const ssize_t n = ::pread(fd, window.data(), window.size(), static_cast<off_t>(at));
            if (n <= 0) return false;
            windowStart = at;
            windowEnd = at + static_cast<std::uint64_t>(n);
        }
        out = window[static_cast<std::size_t>(at - windowStart)];
        return true;
    };
    auto word = [&](std::uint64_t at, std::uint64_t& out) {
        unsigned lo = 0, hi = 0;
        if (!byteAt(at, lo) || !byteAt(at + 1, hi)) return false;
        out = lo | (hi << 8);
        return true;
    };
    std::uint64_t pos = 0, tracks = 0;
    while (pos < size) {
        std::uint64_t length = 0;
        if (pos + 2 > size || !word(pos, length)) return false;
        pos += 2;
        const std::uint64_t end = pos + length;
        if (length == 0 || end > size) return false;
        std::uint64_t decoded = 0;
        while (pos < end) {
            std::uint64_t h = 0;
            if (pos + 2 > end || !word(pos, h)) return false;
            pos += 2;
            const std::uint64_t n = h & 0x7FFF;
            const std::uint64_t stored = h & 0x8000 ? 1 : n;
            if (n == 0 || pos + stored > end) return false;
            pos += stored;
            decoded += n;
        }
        if (decoded % 128 != 0 || ++tracks > 400) return false;
    }
    return tracks > 0;
}

std::string describeOrder(const char* driver) {
    return std::strcmp(driver, "rawoo") == 0 ? "raw image (sides out and out)"
                                             : "raw image (sides out and back)";
}

// The root directory of a raw floppy as a source holds it: whether it reads as one (an
// empty one when `emptyIsRight`), and whether each subdirectory it names begins with its
// "." entry.
bool rootReadsRight(SectorSource& source, const fat::Layout& l, bool emptyIsRight) {
    std::vector<unsigned char> root(std::size_t{l.rootSectors} * l.bytesPerSector);
    std::string why;
    if (!readBytes(source, std::uint64_t{l.rootStart} * l.bytesPerSector, root.size(), root.data(),
                   why))
        return false;
    const fat::RootLook look = fat::lookOfRoot(root.data(), root.size(), l.clusterCount);
    if (look == fat::RootLook::Empty) return emptyIsRight;
    if (look != fat::RootLook::Plausible) return false;
    std::vector<unsigned char> first(l.bytesPerSector);
    for (std::size_t at = 0; at + fat::kEntryBytes <= root.size(); at += fat::kEntryBytes) {
        const fat::DirEntry e = fat::DirEntry::parse(root.data() + at);
        if (e.endOfDirectory()) break;
        if (e.deleted() || e.longNamePiece() || !e.directory() || e.volumeLabel()) continue;
        if (e.firstCluster < 2 || e.firstCluster >= l.clusterCount + 2) return false;
        if (!readBytes(source, l.clusterSector(e.firstCluster) * l.bytesPerSector, first.size(),
                       first.data(), why))
            return false;
        if (std::memcmp(first.data(), ".          ", 11) != 0) return false;
    }
    return true;
}

// A raw floppy image may hold its tracks side after side instead of cylinder after cylinder
// (as some imaging tools write them). The root directory tells, where it or the first
// cluster of a subdirectory lies on the second side: when it does not read right in the
// usual order but does in another, that order is the image's, and libdsk reads it. Where
// all of them lie on the first side, the orders cannot be told apart and the usual one is
// read.
std::unique_ptr<SectorSource> inTrackOrder(std::unique_ptr<SectorSource> raw,
                                           const std::string& path, std::string& kind) {
    std::vector<unsigned char> sector(fat::kBootSectorBytes);
    std::string why;
    if (!raw->read(0, 1, sector.data(), why)) return raw;
    const fat::BootSector boot = fat::BootSector::parse(sector.data());
    fat::Layout l;
    if (!fat::layoutOf(boot, l) || boot.heads != 2 || boot.sectorsPerTrack == 0 ||
        l.bytesPerSector != raw->sectorBytes() || l.totalSectors != raw->sectorCount() ||
        l.totalSectors % (2u * boot.sectorsPerTrack) != 0 ||
        l.rootStart + l.rootSectors <= boot.sectorsPerTrack || rootReadsRight(*raw, l, true))
        return raw;
    for (const char* driver : {"rawoo", "rawob"}) {
        Outcome ignored;
        std::unique_ptr<SectorSource> other = openDskImage(path, driver, "raw image", ignored);
        if (other && other->sectorCount() == raw->sectorCount() &&
            rootReadsRight(*other, l, false)) {
            kind = describeOrder(driver);
            return other;
        }
    }
    return raw;
}

// The path libdsk is to open: the file already open here, so that both read one file
// even when it is replaced meanwhile.
std::string pathOfDescriptor(int fd, const std::string& path) {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    return ::access(proc.c_str(), R_OK) == 0 ? proc : path;
}

Outcome openVolume(std::unique_ptr<SectorSource> source, OpenedImage& out) {
    Outcome outcome;
    out.volume = fat::FatVolume::open(std::move(source), outcome);
    return outcome;
}

// The identity of a regular file from its status (false for anything else).
bool identityOf(const struct stat& st, FileIdentity& out) {
    if (!S_ISREG(st.st_mode)) return false;
    out = FileIdentity{};
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.size = st.st_size;
    out.changed = st.st_ctim.tv_sec;
    out.changedNs = st.st_ctim.tv_nsec;
    out.modified = st.st_mtim.tv_sec;
    out.modifiedNs = st.st_mtim.tv_nsec;
    return true;
}

} // namespace

bool identifyFile(int fd, FileIdentity& out) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && identityOf(st, out);
}

bool identifyFile(const std::string& path, FileIdentity& out) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && identityOf(st, out);
}

bool imageName(const std::string& disk, ImageName& out) {
    struct stat st {};
    if (::stat(disk.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return false;
        out = ImageName{disk, 0};
        return true;
    }
    const std::size_t at = disk.rfind('@');
    if (at == std::string::npos || at + 1 >= disk.size() || disk.size() - at > 4) return false;
    int number = 0;
    for (std::size_t i = at + 1; i < disk.size(); ++i) {
        if (disk[i] < '0' || disk[i] > '9') return false;
        number = number * 10 + (disk[i] - '0');
    }
    const std::string path = disk.substr(0, at);
    if (number == 0 || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out = ImageName{path, number};
    return true;
}

Outcome openImage(const ImageName& name, OpenedImage& out, bool forWriting) {
    out = OpenedImage{};
    const int fd = ::open(name.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        identifyFile(name.path, out.identity);
        return refused(Refusal::Unreadable, std::strerror(errno));
    }
    if (!identifyFile(fd, out.identity)) {
        ::close(fd);
        return refused(Refusal::Unreadable, "not a regular file");
    }
    // The descriptor passes to the raw source, which closes it.
    const std::uint64_t size = static_cast<std::uint64_t>(out.identity.size);
    std::unique_ptr<SectorSource> whole =
        std::make_unique<FileRegionSource>(fd, 0, (size + 511) / 512, 512, false, "raw image");
    std::vector<unsigned char> header(
        static_cast<std::size_t>(std::min<std::uint64_t>(size, kHeader)));
    ssize_t got = 0;
    do {
        got = ::pread(fd, header.data(), header.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return refused(Refusal::Unreadable, std::strerror(errno));
    header.resize(static_cast<std::size_t>(got));
    if (header.empty()) return refused(Refusal::NotFat, "an empty file");

    for (const Magic& m : kMagics) {
        if (!startsWith(header, m.bytes, m.length)) continue;
        if (!m.driver) return refused(Refusal::Unsupported, m.kind);
        if (name.partition != 0)
            return refused(Refusal::Unsupported,
                           std::string("a partition is read from raw hard-disk images, and this "
                                       "is a ") +
                               m.kind);
        Outcome outcome;
        std::unique_ptr<SectorSource> source =
            openDskImage(pathOfDescriptor(fd, name.path), m.driver, m.kind, outcome);
        if (!source) return outcome;
        out.kind = m.kind;
        out.readOnlyWhy = std::string(m.kind) + " files are read, not written: a raw image is";
        return openVolume(std::move(source), out);
    }

    if (header.size() < 512) return refused(Refusal::NotFat, "too short for a boot sector");
    const bool partitioned = looksPartitioned(header.data());
    fat::Layout layout;
    const bool volumeFirst =
        static_cast<bool>(fat::layoutOf(fat::BootSector::parse(header.data()), layout));
    if (name.partition != 0 || (!volumeFirst && partitioned)) {
        if (!partitioned)
            return refused(Refusal::Unsupported,
                           "partition " + std::to_string(name.partition) +
                               " was asked for, and the image has no partition table");
        Partition p;
        const Outcome chosen = choosePartition(readPartitions(*whole), name.partition, p);
        if (!chosen) return chosen;
        if (p.firstSector >= whole->sectorCount())
            return refused(Refusal::Damaged, "partition " + std::to_string(p.number) +
                                                 " begins beyond the end of the image");
        const int own = ::dup(fd);
        if (own < 0) return refused(Refusal::Unreadable, std::strerror(errno));
        ::fcntl(own, F_SETFD, FD_CLOEXEC);
        out.kind = "partition " + std::to_string(p.number) + " (" + partitionTypeName(p.type) +
                   ") of a hard-disk image";
        std::unique_ptr<SectorSource> region;
        if (forWriting && (out.work = WorkCopy::of(fd, name.path))) {
            ::close(own);
            region = std::make_unique<WorkCopySource>(out.work, p.firstSector * 512, p.sectors, 512,
                                                      out.kind);
        } else {
            region = std::make_unique<FileRegionSource>(own, p.firstSector * 512, p.sectors, 512,
                                                        false, out.kind);
        }
        Outcome outcome = openVolume(std::move(region), out);
        if (!outcome) outcome.why = "partition " + std::to_string(p.number) + ": " + outcome.why;
        return outcome;
    }
    if (!volumeFirst && isCfi(fd, size)) {
        Outcome outcome;
        std::unique_ptr<SectorSource> source =
            openDskImage(pathOfDescriptor(fd, name.path), "cfi", "CFI image", outcome);
        if (!source) return outcome;
        out.kind = "CFI image";
        out.readOnlyWhy = "CFI image files are read, not written: a raw image is";
        return openVolume(std::move(source), out);
    }
    out.kind = "raw image";
    if (volumeFirst)
        whole = inTrackOrder(std::move(whole), pathOfDescriptor(fd, name.path), out.kind);
    if (forWriting && out.kind != "raw image") {
        out.readOnlyWhy = "an image of sides in another order is read, not written: a raw image "
                          "in the usual order is";
    } else if (forWriting && (out.work = WorkCopy::of(fd, name.path))) {
        const std::uint64_t sectors = whole->sectorCount();
        whole = std::make_unique<WorkCopySource>(out.work, 0, sectors, 512, out.kind);
    }
    return openVolume(std::move(whole), out);
}

} // namespace vlm::images
