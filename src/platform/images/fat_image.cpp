#include "platform/images/fat_image.h"

#include "platform/dos/dos_names.h"
#include "platform/host_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace vlm::fat {

namespace {

constexpr std::size_t kEntryBytes = 32;
constexpr std::uint8_t kLongNameAttributes = 0x0F;
constexpr std::uint8_t kDeleted = 0xE5;
constexpr std::uint8_t kDeletedStandIn = 0x05; // a first byte 0xE5 is stored as 0x05
// A DOS path has at most 64 characters, so no directory lies deeper than this.
constexpr int kDeepest = 32;
// The file systems of disks: at most this many clusters, beyond them FAT32.
constexpr std::uint32_t kMostFat12Clusters = 4084;
constexpr std::uint32_t kMostFat16Clusters = 65524;

std::uint32_t word(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8);
}
std::uint32_t dword(const std::vector<unsigned char>& b, std::size_t at) {
    return word(b, at) | (word(b, at + 2) << 16);
}

// The table entry of a cluster (the cluster is within the table: the geometry checks it).
std::uint32_t fatNext(const std::vector<unsigned char>& b, const Image& image,
                      std::uint32_t cluster) {
    const std::size_t at = static_cast<std::size_t>(image.fatOffset);
    if (image.fatBits == 16) return word(b, at + cluster * 2);
    const std::uint32_t pair = word(b, at + cluster + cluster / 2);
    return cluster & 1 ? pair >> 4 : pair & 0xFFF;
}

// Appends the first `count` bytes of a data cluster (2 up to the last one).
void appendCluster(const std::vector<unsigned char>& b, const Image& image, std::uint32_t cluster,
                   std::uint32_t count, std::vector<unsigned char>& out) {
    const std::size_t at = static_cast<std::size_t>(image.dataOffset + std::uint64_t{cluster - 2} *
                                                                           image.clusterBytes);
    out.insert(out.end(), b.begin() + static_cast<long>(at),
               b.begin() + static_cast<long>(at + count));
}

class Reader {
  public:
    Reader(const std::vector<unsigned char>& bytes, Image& image, Outcome& outcome)
        : b_(bytes), image_(image), outcome_(outcome) {}

    bool run() {
        if (!geometry()) return false;
        owned_.assign(image_.clusterCount + 2, false);
        for (std::uint32_t c = 2; c < image_.clusterCount + 2; ++c)
            if (next(c) == 0) ++image_.freeClusters;
        std::vector<unsigned char> root(b_.begin() + static_cast<long>(rootOffset_),
                                        b_.begin() + static_cast<long>(rootOffset_ + rootBytes_));
        return directory(root, "", 0);
    }

  private:
    // A file system that is there but damaged.
    bool fail(const char* reason) {
        outcome_ = Outcome{Refusal::Damaged, reason};
        return false;
    }
    // Bytes that hold no FAT12 or FAT16 file system at all.
    bool notFat(const char* reason) {
        outcome_ = Outcome{Refusal::NotFat, reason};
        return false;
    }

    bool geometry() {
        if (b_.size() < 512) return notFat("too short for a boot sector");
        const std::uint32_t bps = word(b_, 11);
        const std::uint32_t spc = b_[13];
        const std::uint32_t reserved = word(b_, 14);
        const std::uint32_t fats = b_[16];
        const std::uint32_t rootEntries = word(b_, 17);
        std::uint32_t total = word(b_, 19);
        const std::uint32_t media = b_[21];
        const std::uint32_t spf = word(b_, 22);
        if (total == 0) total = dword(b_, 32);
        if (bps != 512 && bps != 1024 && bps != 2048 && bps != 4096)
            return notFat("no FAT boot sector (bytes per sector)");
        if (spc == 0 || (spc & (spc - 1)) != 0) return notFat("no FAT boot sector (cluster size)");
        if (reserved == 0 || fats == 0 || fats > 4 || rootEntries == 0 || spf == 0 ||
            media < 0xF0 || (media > 0xF0 && media < 0xF8))
            return notFat("no FAT boot sector (layout)");
        const std::uint64_t rootSectors = (rootEntries * kEntryBytes + bps - 1) / bps;
        const std::uint64_t firstData = reserved + std::uint64_t{fats} * spf + rootSectors;
        if (total <= firstData) return notFat("no FAT boot sector (no data area)");
        if (std::uint64_t{total} * bps > b_.size())
            return fail("the image is shorter than its file system");
        const std::uint64_t clusters = (total - firstData) / spc;
        if (clusters == 0) return notFat("no FAT boot sector (no clusters)");
        if (clusters > kMostFat16Clusters) return notFat("not a FAT12 or FAT16 file system");
        image_.fatBits = clusters <= kMostFat12Clusters ? 12 : 16;
        image_.bytesPerSector = bps;
        image_.clusterBytes = bps * spc;
        image_.clusterCount = static_cast<std::uint32_t>(clusters);
        image_.totalBytes = std::uint64_t{total} * bps;
        // The table must hold an entry for every cluster.
        if (std::uint64_t{spf} * bps * 8 / image_.fatBits < clusters + 2)
            return fail("the allocation table is too small for the clusters");
        image_.fatOffset = std::uint64_t{reserved} * bps;
        rootOffset_ = (reserved + std::uint64_t{fats} * spf) * bps;
        rootBytes_ = rootEntries * kEntryBytes;
        image_.rootEntries = rootEntries;
        image_.dataOffset = firstData * bps;
        return true;
    }

    std::uint32_t next(std::uint32_t cluster) const { return fatNext(b_, image_, cluster); }

    // Walks a chain from `first`, claiming each cluster; false when it is damaged.
    bool chain(std::uint32_t first, std::vector<std::uint32_t>& out) {
        const std::uint32_t endMark = image_.fatBits == 12 ? 0xFF8 : 0xFFF8;
        const std::uint32_t badMark = endMark - 1;
        std::uint32_t c = first;
        for (;;) {
            if (c < 2 || c >= image_.clusterCount + 2)
                return fail("a cluster chain leaves the data area or meets a free cluster");
            if (owned_[c]) return fail("a cluster chain loops or shares a cluster");
            owned_[c] = true;
            out.push_back(c);
            const std::uint32_t n = next(c);
            if (n >= endMark) return true;
            if (n == badMark) return fail("a cluster chain meets a bad cluster");
            c = n;
        }
    }

    bool directory(const std::vector<unsigned char>& dir, const std::string& prefix, int depth) {
        // The names met so far, upper-cased as DOS compares them: one look each, so that a
        // directory of any size is read in time proportional to its entries.
        std::unordered_set<std::string> names;
        for (std::size_t at = 0; at + kEntryBytes <= dir.size(); at += kEntryBytes) {
            const unsigned char* e = dir.data() + at;
            if (e[0] == 0) break; // the rest of the directory was never used
            if (e[0] == kDeleted) continue;
            const std::uint8_t attributes = e[11];
            if (attributes == kLongNameAttributes) continue;
            if (attributes & kAttrVolume) {
                if (depth == 0 && image_.label.empty() && !(attributes & kAttrDirectory))
                    image_.label = trimmed(e, 11);
                continue;
            }
            std::string name;
            if (!shortName(e, name)) continue; // "." and "..", or a name DOS cannot use
            // DOS finds the first of two entries of one name.
            if (!names.insert(upperCased(name)).second) continue;

            Entry entry;
            entry.dosPath = prefix.empty() ? name : prefix + "\\" + name;
            entry.attributes = attributes;
            entry.directory = (attributes & kAttrDirectory) != 0;
            entry.time = static_cast<std::uint16_t>(e[22] | (e[23] << 8));
            entry.date = static_cast<std::uint16_t>(e[24] | (e[25] << 8));
            entry.firstCluster = static_cast<std::uint32_t>(e[26] | (e[27] << 8));
            const std::uint32_t size =
                static_cast<std::uint32_t>(e[28] | (e[29] << 8) | (e[30] << 16)) |
                (static_cast<std::uint32_t>(e[31]) << 24);
            if (entry.directory) {
                if (depth + 1 >= kDeepest) return fail("directories nested too deeply");
                std::vector<std::uint32_t> clusters;
                if (!chain(entry.firstCluster, clusters)) return false;
                image_.entries.push_back(entry);
                std::vector<unsigned char> inner;
                for (std::uint32_t c : clusters) append(c, image_.clusterBytes, inner);
                if (!directory(inner, entry.dosPath, depth + 1)) return false;
                continue;
            }
            entry.size = size;
            if (size > 0) {
                std::vector<std::uint32_t> clusters;
                if (!chain(entry.firstCluster, clusters)) return false;
                if (std::uint64_t{clusters.size()} * image_.clusterBytes < size)
                    return fail("a file is longer than its cluster chain");
            }
            image_.entries.push_back(entry);
        }
        return true;
    }

    // Letter case is ignored for A to Z only, as in every other DOS name.
    static std::string upperCased(std::string name) {
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return name;
    }

    static std::string trimmed(const unsigned char* text, std::size_t n) {
        while (n > 0 && text[n - 1] == ' ') --n;
        return std::string(reinterpret_cast<const char*>(text), n);
    }

    // The 8.3 name of an entry; false for the dot entries and names DOS cannot use.
    static bool shortName(const unsigned char* e, std::string& out) {
        unsigned char base[8];
        std::memcpy(base, e, 8);
        if (base[0] == kDeletedStandIn) base[0] = kDeleted;
        std::string b = trimmed(base, 8), x = trimmed(e + 8, 3);
        out = x.empty() ? b : b + "." + x;
        // A blank or a full stop inside a field (which would read as another name), a
        // device name, a character DOS refuses: not a name.
        return b.find_first_of(" .") == std::string::npos &&
               x.find_first_of(" .") == std::string::npos && dos::detail::validName(out, false);
    }

    void append(std::uint32_t cluster, std::uint32_t count, std::vector<unsigned char>& out) const {
        appendCluster(b_, image_, cluster, count, out);
    }

    const std::vector<unsigned char>& b_;
    Image& image_;
    Outcome& outcome_;
    std::uint64_t rootOffset_ = 0;
    std::uint64_t rootBytes_ = 0;
    std::vector<bool> owned_;
};

} // namespace

Outcome checkImage(const std::vector<unsigned char>& bytes, Image& image) {
    image = Image{};
    Outcome outcome;
    Reader reader(bytes, image, outcome);
    if (reader.run()) return Outcome{};
    image.entries.clear();
    return outcome;
}

bool readImage(const std::vector<unsigned char>& bytes, Image& image, std::string& why) {
    const Outcome outcome = checkImage(bytes, image);
    if (!outcome) why = outcome.why;
    return static_cast<bool>(outcome);
}

void appendFileData(const std::vector<unsigned char>& bytes, const Image& image, const Entry& entry,
                    std::vector<unsigned char>& out) {
    if (entry.directory || entry.size == 0) return;
    const std::uint32_t endMark = image.fatBits == 12 ? 0xFF8 : 0xFFF8;
    std::uint32_t left = entry.size;
    std::uint32_t c = entry.firstCluster;
    // The chain was checked when the image was read; the count bounds the walk all the same.
    for (std::uint32_t steps = 0; left > 0 && steps < image.clusterCount; ++steps) {
        if (c < 2 || c >= image.clusterCount + 2) return;
        const std::uint32_t part = left < image.clusterBytes ? left : image.clusterBytes;
        appendCluster(bytes, image, c, part, out);
        left -= part;
        c = fatNext(bytes, image, c);
        if (c >= endMark) return;
    }
}

bool readImageFile(const std::string& path, std::size_t limit, std::vector<unsigned char>& out,
                   std::string& why) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = "not a regular file";
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > limit) {
        ::close(fd);
        why = "larger than a disk image";
        return false;
    }
    out.resize(static_cast<std::size_t>(st.st_size));
    const std::size_t done = hostio::readFully(fd, out.data(), out.size());
    ::close(fd);
    out.resize(done);
    return true;
}

Outcome loadImage(const std::string& path, std::size_t limit, std::vector<unsigned char>& bytes,
                  Image& image) {
    image = Image{};
    std::string why;
    if (!readImageFile(path, limit, bytes, why)) return Outcome{Refusal::Unreadable, why};
    return checkImage(bytes, image);
}

} // namespace vlm::fat
