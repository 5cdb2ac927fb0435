// libFuzzer target: a whole disk image as input, read as the drives read it, in place: the
// boot sector, the allocation tables, every directory and every file.
// Oracle: a second reader, written plainly here from the rules the volume follows (the boot
// sector's fields and the parameter block of DOS 1 disks, the first table with its media
// mark and the others where it cannot be read, chains that stay in the data area and never
// meet a free or bad cluster or loop, read from another copy of the table where the first
// one's is broken; sectors of a file cut short cannot be read), must accept exactly the
// volumes the reader accepts, refuse the others for the same kind of reason, and find the
// same label, geometry and free room, the same entries of every directory in the same order
// with the same fields, and for every file the same bytes or the same refusal.
#include "platform/images/fat_volume.h"
#include "platform/images/sector_source.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using vlm::images::Refusal;

[[noreturn]] void finding(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "fat volume oracle: %s %s\n", what, detail.c_str());
    std::abort();
}

// The input as a disk of 512-byte sectors; a last sector cut short cannot be read.
class InputSource : public vlm::images::SectorSource {
  public:
    explicit InputSource(const Bytes& b) : b_(b) {}
    std::uint32_t sectorBytes() const override { return 512; }
    std::uint64_t sectorCount() const override { return (b_.size() + 511) / 512; }
    bool read(std::uint64_t first, std::uint32_t count, unsigned char* out,
              std::string& why) override {
        if ((first + count) * 512 > b_.size()) {
            why = "cut short";
            return false;
        }
        std::memcpy(out, b_.data() + first * 512, std::size_t{count} * 512);
        return true;
    }
    std::string kind() const override { return "input"; }

  private:
    const Bytes& b_;
};

struct PlainEntry {
    std::string name;
    unsigned attributes = 0;
    unsigned long size = 0, first = 0;
    unsigned date = 0, time = 0;
};

// The second reader: the same rules, each written out directly.
class PlainReader {
  public:
    explicit PlainReader(const Bytes& b) : b_(b) {}

    // Refusal::None when the volume reads.
    Refusal open() {
        if (b_.size() < 512) return Refusal::NotFat;
        Refusal r = geometry(u16(11), b_[13], u16(14), b_[16], u16(17), u16(19), b_[21], u16(22),
                             u32(32), u32(36), std::string(b_.begin() + 3, b_.begin() + 11));
        if (r == Refusal::NotFat && b_.size() >= 1024 && b_[513] == 0xFF && b_[514] == 0xFF) {
            // DOS 1 disks by their media byte and their size.
            const std::uint64_t bytes = (b_.size() + 511) / 512 * 512;
            struct S {
                unsigned media, kb, root, spf, spc;
            } standards[] = {{0xFE, 160, 64, 1, 1},
                             {0xFC, 180, 64, 2, 1},
                             {0xFF, 320, 112, 1, 2},
                             {0xFD, 360, 112, 2, 2}};
            for (const S& s : standards)
                if (b_[512] == s.media && bytes == s.kb * 1024ull)
                    r = geometry(512, s.spc, 1, 2, s.root, s.kb * 2, s.media, s.spf, 0, 0, "");
        }
        if (r != Refusal::None) return r;
        if ((rootStart_ + rootSectors_) * bps_ > (b_.size() + 511) / 512 * 512)
            return Refusal::Damaged;
        // Every copy of the table, an entry unknown where its bytes lie in a sector that
        // cannot be read.
        bool any = false;
        copies_.assign(fats_, {});
        for (unsigned long k = 0; k < fats_; ++k) {
            const std::uint64_t at = (fatStart_ + k * spf_) * bps_;
            for (std::uint64_t c = 0; c < clusters_ + 2; ++c) {
                const std::uint64_t off = bits_ == 16 ? c * 2 : c * 3 / 2;
                const bool known = readable(at + off / bps_ * bps_, bps_) &&
                                   readable(at + (off + 1) / bps_ * bps_, bps_);
                if (!known) {
                    copies_[k].push_back(kUnknown);
                    continue;
                }
                any = true;
                const unsigned long pair = b_[at + off] + 256ul * b_[at + off + 1];
                copies_[k].push_back(bits_ == 16 ? pair : (c % 2 ? pair / 16 : pair % 4096));
            }
        }
        if (!any) return Refusal::Unreadable;
        for (unsigned long k = 0; k < fats_; ++k) {
            const unsigned long t0 = copies_[k][0];
            const unsigned long high = bits_ == 12 ? 0xF00 : 0xFF00;
            if (t0 != kUnknown && (t0 & high) == high && (t0 & 0xFF) >= 0xF0) {
                inUse_ = k;
                break;
            }
        }
        table_ = copies_[inUse_];
        for (std::uint64_t c = 0; c < table_.size(); ++c)
            for (unsigned long k = 0; k < fats_ && table_[c] == kUnknown; ++k)
                table_[c] = copies_[k][c];
        for (std::uint64_t c = 2; c < clusters_ + 2; ++c) free_ += table_[c] == 0;
        if (list(0, true, root_) != Refusal::None) return Refusal::Unreadable;
        return Refusal::None;
    }

    // The entries of a directory (0: the root).
    Refusal list(unsigned long first, bool isRoot, std::vector<PlainEntry>& out) {
        out.clear();
        std::vector<std::uint64_t> sectors;
        if (isRoot) {
            for (std::uint64_t s = 0; s < rootSectors_; ++s) sectors.push_back(rootStart_ + s);
        } else {
            if (first == 0) return Refusal::Damaged;
            std::vector<std::uint64_t> chain;
            const Refusal r = chainOf(first, 0, chain);
            if (r != Refusal::None) return r;
            if (chain.size() * clusterBytes_ / 32 > (1u << 20)) return Refusal::Damaged;
            for (std::uint64_t c : chain)
                for (unsigned long s = 0; s < spc_; ++s)
                    sectors.push_back(dataStart_ + (c - 2) * spc_ + s);
        }
        for (std::uint64_t s : sectors) {
            if (!readable(s * bps_, bps_)) return Refusal::Unreadable;
            for (std::uint64_t at = s * bps_; at < (s + 1) * bps_; at += 32) {
                const unsigned char* e = b_.data() + at;
                if (e[0] == 0) return Refusal::None;
                if (e[0] == 0xE5) continue;
                if (e[11] & 0x08) {
                    if (isRoot && label.empty() && e[11] != 0x0F && !(e[11] & 0x10)) {
                        std::string text(reinterpret_cast<const char*>(e), 11);
                        while (!text.empty() && text.back() == ' ') text.pop_back();
                        label = text;
                    }
                    continue;
                }
                const std::string n = name(e);
                if (n.empty()) continue;
                PlainEntry p;
                p.name = n;
                p.attributes = e[11];
                p.time = e[22] + 256u * e[23];
                p.date = e[24] + 256u * e[25];
                p.first = e[26] + 256ul * e[27];
                p.size = (e[11] & 0x10)
                             ? 0
                             : e[28] + 256ul * e[29] + 65536ul * e[30] + 16777216ul * e[31];
                out.push_back(p);
            }
        }
        return Refusal::None;
    }

    // The bytes of a file.
    Refusal contents(const PlainEntry& f, Bytes& out) {
        out.clear();
        if (f.size == 0) return Refusal::None;
        std::vector<std::uint64_t> chain;
        const Refusal r = chainOf(f.first, f.size, chain);
        if (r != Refusal::None) return r;
        for (std::uint64_t c : chain) {
            if (out.size() == f.size) break;
            const std::uint64_t at = (dataStart_ + (c - 2) * spc_) * bps_;
            const std::uint64_t n = std::min<std::uint64_t>(clusterBytes_, f.size - out.size());
            // The sectors of the disk that hold these bytes.
            if (!readable(at, (n + 511) / 512 * 512)) return Refusal::Unreadable;
            out.insert(out.end(), b_.begin() + static_cast<long>(at),
                       b_.begin() + static_cast<long>(at + n));
        }
        return Refusal::None;
    }

    std::vector<PlainEntry> root_;
    std::string label;
    int bits_ = 0;
    std::uint64_t clusters_ = 0, free_ = 0, clusterBytes_ = 0, totalBytes_ = 0, rootEntries_ = 0;
    unsigned long inUse_ = 0;

  private:
    static constexpr unsigned long kUnknown = 0xFFFFFFFFul;

    unsigned long u16(std::size_t at) const { return b_[at] + 256ul * b_[at + 1]; }
    unsigned long u32(std::size_t at) const { return u16(at) + 65536ul * u16(at + 2); }

    bool readable(std::uint64_t at, std::uint64_t n) const { return at + n <= b_.size(); }

    Refusal geometry(unsigned long bps, unsigned long spc, unsigned long reserved,
                     unsigned long fats, unsigned long rootEntries, unsigned long total16,
                     unsigned long media, unsigned long spf, unsigned long total32,
                     unsigned long spf32, const std::string& oem) {
        if (oem == "NTFS    " || oem == "EXFAT   ") return Refusal::NotFat;
        if (bps != 512 && bps != 1024 && bps != 2048 && bps != 4096) return Refusal::NotFat;
        if (spc != 1 && spc != 2 && spc != 4 && spc != 8 && spc != 16 && spc != 32 && spc != 64 &&
            spc != 128)
            return Refusal::NotFat;
        if (spf == 0 && rootEntries == 0 && spf32 != 0 && reserved != 0 && fats != 0)
            return Refusal::NotFat; // FAT32
        if (reserved == 0 || fats == 0 || fats > 4 || rootEntries == 0 || spf == 0 ||
            !(media == 0xF0 || media >= 0xF8))
            return Refusal::NotFat;
        const std::uint64_t total = total16 ? total16 : total32;
        const std::uint64_t rootSectors = (rootEntries * 32 + bps - 1) / bps;
        const std::uint64_t data = reserved + fats * spf + rootSectors;
        if (total <= data) return Refusal::NotFat;
        const std::uint64_t clusters = (total - data) / spc;
        if (clusters == 0 || clusters > 65524) return Refusal::NotFat;
        const int bits = clusters < 4085 ? 12 : 16;
        if (std::uint64_t{spf} * bps * 8 / bits < clusters + 2) return Refusal::Damaged;
        bits_ = bits;
        bps_ = bps;
        spc_ = spc;
        clusterBytes_ = bps * spc;
        clusters_ = clusters;
        fatStart_ = reserved;
        fats_ = fats;
        spf_ = spf;
        rootStart_ = reserved + fats * spf;
        rootSectors_ = rootSectors;
        rootEntries_ = rootEntries;
        dataStart_ = data;
        totalBytes_ = total * bps;
        return Refusal::None;
    }

    // A chain in one copy of the table: false (with the kind) when it is broken.
    Refusal chainIn(const std::vector<unsigned long>& table, unsigned long first,
                    unsigned long size, std::vector<std::uint64_t>& out) const {
        out.clear();
        std::set<std::uint64_t> seen;
        const unsigned long end = bits_ == 12 ? 0xFF8 : 0xFFF8;
        std::uint64_t c = first;
        for (;;) {
            if (c < 2 || c >= clusters_ + 2) return Refusal::Damaged;
            if (!seen.insert(c).second) return Refusal::Damaged; // a loop
            out.push_back(c);
            const unsigned long n = table[c];
            if (n == kUnknown) return Refusal::Unreadable;
            if (n >= end) break;
            if (n == end - 1) return Refusal::Damaged;
            c = n;
        }
        if (out.size() * clusterBytes_ < size) return Refusal::Damaged;
        return Refusal::None;
    }

    // The chain in the table in use, else in the first other copy where it is whole.
    Refusal chainOf(unsigned long first, unsigned long size, std::vector<std::uint64_t>& out) {
        const Refusal r = chainIn(table_, first, size, out);
        if (r == Refusal::None) return r;
        for (unsigned long k = 0; k < fats_; ++k)
            if (k != inUse_ && chainIn(copies_[k], first, size, out) == Refusal::None)
                return Refusal::None;
        return r;
    }

    // The 8.3 name of an entry, "" when its fields form none.
    static std::string name(const unsigned char* e) {
        std::string base(reinterpret_cast<const char*>(e), 8);
        std::string ext(reinterpret_cast<const char*>(e) + 8, 3);
        if (static_cast<unsigned char>(base[0]) == 0x05) base[0] = static_cast<char>(0xE5);
        while (!base.empty() && base.back() == ' ') base.pop_back();
        while (!ext.empty() && ext.back() == ' ') ext.pop_back();
        if (base.empty()) return "";
        for (char c : base + ext)
            if (c == ' ' || c == '.') return "";
        return ext.empty() ? base : base + "." + ext;
    }

    const Bytes& b_;
    std::uint64_t bps_ = 0, spc_ = 0, fatStart_ = 0, fats_ = 0, spf_ = 0;
    std::uint64_t rootStart_ = 0, rootSectors_ = 0, dataStart_ = 0;
    std::vector<std::vector<unsigned long>> copies_;
    std::vector<unsigned long> table_;
};

bool refusedAlike(const vlm::images::Outcome& o, Refusal plain) {
    return o.refusal == plain && (o.refusal == Refusal::None) == o.why.empty();
}

// Compares one directory of the volume with the plain reader's, and everything below it.
void compare(vlm::images::fat::FatVolume& v, PlainReader& plain, const vlm::images::fat::Node& dir,
             const std::vector<PlainEntry>& expected, std::set<std::uint32_t>& visited, int depth) {
    std::vector<vlm::images::fat::Node> own;
    const vlm::images::Outcome listed = v.list(dir, own);
    if (!listed) finding("a directory the plain reader lists is refused:", listed.why);
    if (own.size() != expected.size()) finding("another number of entries");
    for (std::size_t i = 0; i < own.size(); ++i) {
        const vlm::images::fat::Node& n = own[i];
        const PlainEntry& p = expected[i];
        if (n.name != p.name || n.attributes != p.attributes || n.size != p.size ||
            n.date != p.date || n.time != p.time || n.firstCluster != p.first)
            finding("another entry:", n.name + " against " + p.name);
        if (n.directory()) {
            std::vector<PlainEntry> inner;
            const Refusal r = plain.list(p.first, false, inner);
            std::vector<vlm::images::fat::Node> innerEntries;
            const vlm::images::Outcome o = v.list(n, innerEntries);
            if (!refusedAlike(o, r))
                finding("a directory refused otherwise:", n.name + " " + o.why);
            if (r == Refusal::None && depth < 6 && visited.insert(n.firstCluster).second)
                compare(v, plain, n, inner, visited, depth + 1);
            continue;
        }
        Bytes bytes;
        const Refusal r = plain.contents(p, bytes);
        vlm::images::fat::VolumeFile file;
        vlm::images::Outcome o = v.openFile(n, file);
        // Read in pieces: a size field may claim far more than the input holds.
        Bytes read;
        unsigned char piece[4096];
        std::size_t got = 0;
        while (o && read.size() < n.size) {
            o = file.read(read.size(), sizeof piece, piece, got);
            if (o && got == 0) break;
            if (o) read.insert(read.end(), piece, piece + got);
        }
        if (!refusedAlike(o, r)) finding("a file refused otherwise:", n.name + " " + o.why);
        if (r == Refusal::None && (read.size() != n.size || read != bytes))
            finding("other bytes in", n.name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes bytes(data, data + size);
    vlm::images::Outcome outcome;
    auto v = vlm::images::fat::FatVolume::open(std::make_unique<InputSource>(bytes), outcome);
    PlainReader plain(bytes);
    const Refusal verdict = plain.open();
    if (!v) {
        if (outcome.why.empty()) finding("a refusal without a reason");
        if (outcome.refusal != verdict) finding("another kind of refusal:", outcome.why);
        return 0;
    }
    if (verdict != Refusal::None) finding("read a volume the plain reader refuses");
    if (v->fatBits() != plain.bits_ || v->clusterBytes() != plain.clusterBytes_ ||
        v->clusterCount() != plain.clusters_ || v->freeClusters() != plain.free_ ||
        v->rootEntries() != plain.rootEntries_ || v->totalBytes() != plain.totalBytes_ ||
        v->tableInUse() != plain.inUse_)
        finding("another geometry");
    if (v->label() != plain.label) finding("another label:", v->label());
    std::set<std::uint32_t> visited;
    compare(*v, plain, vlm::images::fat::FatVolume::root(), plain.root_, visited, 0);
    return 0;
}
