// libFuzzer target: a whole disk image as input, read as the drives read it: the boot
// sector, the allocation table, every directory and the contents of every file.
// Oracle: a second reader, written plainly here from the rules the drives follow (the
// boot sector's fields, 8.3 names as DOS sees them, chains that stay in the data area and
// never meet a free or bad cluster, loop or share a cluster), must accept exactly the
// images the reader accepts, refuse the others for the same kind of reason (no FAT file
// system, or a damaged one), and find the same label, geometry, free room, entries in the
// same order with the same fields, and the same bytes in every file.
#include "platform/images/fat_image.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

[[noreturn]] void finding(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "fat image oracle: %s %s\n", what, detail.c_str());
    std::abort();
}

struct PlainEntry {
    std::string path;
    bool directory = false;
    unsigned attributes = 0;
    unsigned long size = 0, first = 0;
    unsigned date = 0, time = 0;
    Bytes data;
};

enum class Verdict { Read, NotFat, Damaged };

// The second reader: the same rules, each written out directly.
class PlainReader {
  public:
    explicit PlainReader(const Bytes& b) : b_(b) {}

    Verdict read() {
        if (b_.size() < 512) return Verdict::NotFat;
        const unsigned long bps = u16(11), spc = b_[13], reserved = u16(14), fats = b_[16];
        const unsigned long rootEntries = u16(17), media = b_[21], spf = u16(22);
        unsigned long long total = u16(19);
        if (total == 0) total = u32(32);
        const bool sectorSize = bps == 512 || bps == 1024 || bps == 2048 || bps == 4096;
        const bool powerOfTwo = spc == 1 || spc == 2 || spc == 4 || spc == 8 || spc == 16 ||
                                spc == 32 || spc == 64 || spc == 128;
        const bool mediaByte = media == 0xF0 || media >= 0xF8;
        if (!sectorSize || !powerOfTwo || reserved == 0 || fats == 0 || fats > 4 ||
            rootEntries == 0 || spf == 0 || !mediaByte)
            return Verdict::NotFat;
        const unsigned long long rootSectors = (rootEntries * 32 + bps - 1) / bps;
        const unsigned long long firstData = reserved + fats * spf + rootSectors;
        if (total <= firstData) return Verdict::NotFat;
        if (total * bps > b_.size()) return Verdict::Damaged;
        clusters_ = (total - firstData) / spc;
        if (clusters_ == 0 || clusters_ > 65524) return Verdict::NotFat;
        bits_ = clusters_ < 4085 ? 12 : 16;
        if (spf * bps * 8 / bits_ < clusters_ + 2) return Verdict::Damaged;
        clusterBytes_ = bps * spc;
        fat_ = reserved * bps;
        data_ = firstData * bps;
        totalBytes_ = total * bps;
        rootEntries_ = rootEntries;
        for (unsigned long long c = 2; c < clusters_ + 2; ++c)
            if (next(c) == 0) ++free_;
        uses_.assign(clusters_ + 2, 0);
        const std::size_t rootAt = (reserved + fats * spf) * bps;
        const Bytes root(b_.begin() + static_cast<long>(rootAt),
                         b_.begin() + static_cast<long>(rootAt + rootEntries * 32));
        if (!walk(root, "", 0)) return Verdict::Damaged;
        for (unsigned char n : uses_)
            if (n > 1) return Verdict::Damaged; // two chains share a cluster
        return Verdict::Read;
    }

    std::vector<PlainEntry> entries;
    std::string label;
    bool labelSeen = false;
    unsigned long long clusters_ = 0, free_ = 0, clusterBytes_ = 0, totalBytes_ = 0;
    unsigned long long rootEntries_ = 0;
    int bits_ = 0;

  private:
    unsigned long u16(std::size_t at) const { return b_[at] + 256ul * b_[at + 1]; }
    unsigned long u32(std::size_t at) const { return u16(at) + 65536ul * u16(at + 2); }

    unsigned long next(unsigned long long c) const {
        if (bits_ == 16) return u16(fat_ + c * 2);
        const unsigned long pair = u16(fat_ + c * 3 / 2);
        return c % 2 == 0 ? pair % 4096 : pair / 16;
    }

    // The clusters of a chain, each counted as used once by it; false when it is damaged.
    bool chain(unsigned long first, std::vector<unsigned long long>& out) {
        const unsigned long end = bits_ == 12 ? 0xFF8 : 0xFFF8;
        unsigned long long c = first;
        for (unsigned long long steps = 0;; ++steps) {
            if (c < 2 || c >= clusters_ + 2) return false;
            if (steps > clusters_) return false; // a loop
            for (unsigned long long seen : out)
                if (seen == c) return false; // a loop
            out.push_back(c);
            const unsigned long n = next(c);
            if (n >= end) break;
            if (n == end - 1) return false; // a bad cluster
            c = n;
        }
        for (unsigned long long c2 : out)
            if (++uses_[c2] > 1) return false; // shared with a chain read before
        return true;
    }

    Bytes clusterBytes(const std::vector<unsigned long long>& chain, unsigned long long n) const {
        Bytes out;
        for (unsigned long long c : chain) {
            const std::size_t at = data_ + (c - 2) * clusterBytes_;
            for (unsigned long long i = 0; i < clusterBytes_ && out.size() < n; ++i)
                out.push_back(b_[at + i]);
        }
        return out;
    }

    static bool refused(unsigned char c) {
        return c <= ' ' || c == 0x7F || std::strchr("\"*+,./:;<=>?[\\]|", c) != nullptr;
    }

    // The name of an entry as DOS sees it; "" when it has none.
    static std::string name(const unsigned char* e) {
        std::string base(reinterpret_cast<const char*>(e), 8);
        std::string ext(reinterpret_cast<const char*>(e) + 8, 3);
        if (static_cast<unsigned char>(base[0]) == 0x05) base[0] = static_cast<char>(0xE5);
        while (!base.empty() && base.back() == ' ') base.pop_back();
        while (!ext.empty() && ext.back() == ' ') ext.pop_back();
        if (base.empty()) return "";
        for (char c : base + ext)
            if (refused(static_cast<unsigned char>(c))) return "";
        std::string upper;
        for (char c : base) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        static const char* const devices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                              "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
        for (const char* d : devices)
            if (upper == d) return "";
        return ext.empty() ? base : base + "." + ext;
    }

    static bool sameName(const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            char x = a[i], y = b[i];
            if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
            if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
            if (x != y) return false;
        }
        return true;
    }

    bool walk(const Bytes& dir, const std::string& prefix, int depth) {
        std::vector<std::string> names; // few enough in an image of this size
        for (std::size_t at = 0; at + 32 <= dir.size(); at += 32) {
            const unsigned char* e = dir.data() + at;
            if (e[0] == 0x00) return true;
            if (e[0] == 0xE5 || e[11] == 0x0F) continue;
            if (e[11] & 0x08) {
                if (depth == 0 && !labelSeen && !(e[11] & 0x10)) {
                    std::string text(reinterpret_cast<const char*>(e), 11);
                    while (!text.empty() && text.back() == ' ') text.pop_back();
                    label = text;
                    labelSeen = !text.empty();
                }
                continue;
            }
            const std::string n = name(e);
            if (n.empty()) continue;
            bool again = false;
            for (const std::string& m : names) again = again || sameName(m, n);
            if (again) continue;
            names.push_back(n);
            PlainEntry entry;
            entry.path = prefix.empty() ? n : prefix + "\\" + n;
            entry.attributes = e[11];
            entry.directory = (e[11] & 0x10) != 0;
            entry.time = e[22] + 256u * e[23];
            entry.date = e[24] + 256u * e[25];
            entry.first = e[26] + 256ul * e[27];
            const unsigned long size = e[28] + 256ul * e[29] + 65536ul * e[30] + 16777216ul * e[31];
            std::vector<unsigned long long> clusters;
            if (entry.directory) {
                if (depth >= 31) return false; // deeper than any DOS path reaches
                if (!chain(entry.first, clusters)) return false;
                entries.push_back(entry);
                if (!walk(clusterBytes(clusters, clusters.size() * clusterBytes_), entry.path,
                          depth + 1))
                    return false;
                continue;
            }
            entry.size = size;
            if (size > 0) {
                if (!chain(entry.first, clusters)) return false;
                if (clusters.size() * clusterBytes_ < size) return false;
                entry.data = clusterBytes(clusters, size);
            }
            entries.push_back(std::move(entry));
        }
        return true;
    }

    const Bytes& b_;
    unsigned long long fat_ = 0, data_ = 0;
    std::vector<unsigned char> uses_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes bytes(data, data + size);
    vlm::fat::Image image;
    const vlm::fat::Outcome outcome = vlm::fat::checkImage(bytes, image);
    PlainReader plain(bytes);
    const Verdict verdict = plain.read();

    if (!outcome) {
        if (outcome.why.empty()) finding("a refusal without a reason");
        if (!image.entries.empty()) finding("entries left by a refusal");
        if (verdict == Verdict::Read) finding("refused a sound image:", outcome.why);
        const bool notFat = outcome.refusal == vlm::fat::Refusal::NotFat;
        if (notFat != (verdict == Verdict::NotFat))
            finding("another kind of refusal:", outcome.why);
        if (outcome.refusal == vlm::fat::Refusal::Unreadable) finding("bytes read as unreadable");
        return 0;
    }
    if (verdict != Verdict::Read) finding("accepted an image the plain reader refuses");
    if (image.fatBits != plain.bits_ || image.clusterBytes != plain.clusterBytes_ ||
        image.clusterCount != plain.clusters_ || image.freeClusters != plain.free_ ||
        image.rootEntries != plain.rootEntries_ || image.totalBytes != plain.totalBytes_)
        finding("another geometry");
    if (image.label != plain.label) finding("another label:", image.label);
    if (image.entries.size() != plain.entries.size()) finding("another number of entries");
    std::uint64_t total = 0;
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i < image.entries.size(); ++i) {
        const vlm::fat::Entry& e = image.entries[i];
        const PlainEntry& p = plain.entries[i];
        if (e.dosPath != p.path || e.directory != p.directory || e.attributes != p.attributes ||
            e.size != p.size || e.date != p.date || e.time != p.time || e.firstCluster != p.first)
            finding("another entry:", e.dosPath + " against " + p.path);
        out.clear();
        vlm::fat::appendFileData(bytes, image, e, out);
        if (out != p.data) finding("other bytes in", e.dosPath);
        total += out.size();
    }
    if (total > size) finding("more file bytes than the image holds");
    return 0;
}
