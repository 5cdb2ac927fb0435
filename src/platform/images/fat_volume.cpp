#include "platform/images/fat_volume.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vlm::images::fat {

namespace {

// A table value that lies in a sector no copy of the table gave.
constexpr std::uint32_t kUnknown = 0xFFFFFFFF;
// No DOS directory holds more than 65536 entries; this many (32 MB of them) is a damaged chain.
constexpr std::uint64_t kMostDirectoryEntries = 1u << 20;
// Sectors read at once for a directory or a file's run of clusters.
constexpr std::uint64_t kLargestRead = 1u << 20;

std::string upperCased(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

Outcome damaged(const char* why) {
    return refused(Refusal::Damaged, why);
}

// A copy of the table begins with the media byte and ones in every other bit.
bool hasMediaMark(const std::vector<std::uint32_t>& table, int bits) {
    if (table.empty() || table[0] == kUnknown) return false;
    const std::uint32_t high = bits == 12 ? 0xF00 : 0xFF00;
    return (table[0] & high) == high && (table[0] & 0xFF) >= 0xF0;
}

} // namespace

Node FatVolume::root() {
    Node n;
    n.attributes = kAttrDirectory;
    n.isRoot = true;
    return n;
}

std::unique_ptr<FatVolume> FatVolume::open(std::unique_ptr<SectorSource> source, Outcome& outcome) {
    outcome = {};
    std::unique_ptr<FatVolume> v(new FatVolume());
    v->source_ = std::move(source);
    SectorSource& src = *v->source_;
    std::vector<unsigned char> sector(kBootSectorBytes);
    std::string why;
    if (src.sectorCount() == 0 || !readBytes(src, 0, kBootSectorBytes, sector.data(), why)) {
        outcome = refused(Refusal::NotFat, src.sectorCount() == 0
                                               ? "too short for a boot sector"
                                               : "the boot sector cannot be read: " + why);
        return nullptr;
    }
    v->boot_ = BootSector::parse(sector.data());
    outcome = layoutOf(v->boot_, v->layout_);
    if (!outcome) {
        // A disk of DOS 1 has no parameter block: its media byte begins the first table.
        BootSector standard;
        const std::uint64_t bytes = src.sectorCount() * src.sectorBytes();
        if (outcome.refusal == Refusal::NotFat &&
            readBytes(src, kBootSectorBytes, 3, sector.data(), why) && sector[1] == 0xFF &&
            sector[2] == 0xFF && BootSector::standardFloppy(sector[0], bytes, standard) &&
            layoutOf(standard, v->layout_)) {
            v->boot_ = standard;
            outcome = {};
        } else {
            return nullptr;
        }
    }
    const std::uint64_t sourceBytes = src.sectorCount() * src.sectorBytes();
    const std::uint64_t tablesEnd =
        (std::uint64_t{v->layout_.rootStart} + v->layout_.rootSectors) * v->layout_.bytesPerSector;
    if (tablesEnd > sourceBytes) {
        outcome = damaged("the image is shorter than its allocation tables and root directory");
        return nullptr;
    }
    outcome = v->readTables();
    if (!outcome) return nullptr;
    Directory& rootDirectory = v->directories_[0];
    outcome = v->readDirectory(root(), rootDirectory);
    if (!outcome) {
        outcome.why = "the root directory cannot be read: " + outcome.why;
        return nullptr;
    }
    return v;
}

Outcome FatVolume::readTables() {
    const Layout& l = layout_;
    const std::size_t bps = l.bytesPerSector;
    const std::size_t entries = std::size_t{l.clusterCount} + 2;
    // Only the sectors that hold an entry of a cluster are read: a table may be larger.
    const std::size_t used = (entries * static_cast<std::size_t>(l.fatBits) + 7) / 8 + 1;
    const std::uint32_t sectors =
        static_cast<std::uint32_t>(std::min<std::size_t>(l.sectorsPerFat, (used + bps - 1) / bps));
    const std::size_t tableBytes = std::size_t{sectors} * bps;
    copies_.assign(l.fatCount, {});
    std::vector<unsigned char> raw(tableBytes);
    std::vector<char> readable(sectors);
    std::string why, firstWhy;
    bool anyRead = false;
    for (unsigned k = 0; k < l.fatCount; ++k) {
        const std::uint64_t start = std::uint64_t{l.fatStart} + std::uint64_t{k} * l.sectorsPerFat;
        std::fill(readable.begin(), readable.end(), 1);
        if (!readBytes(*source_, start * bps, tableBytes, raw.data(), why)) {
            // Sector by sector, to keep what can be read.
            for (std::uint32_t s = 0; s < sectors; ++s) {
                if (readBytes(*source_, (start + s) * bps, bps, raw.data() + s * bps, why))
                    continue;
                readable[s] = 0;
                if (firstWhy.empty()) firstWhy = why;
            }
        }
        std::vector<std::uint32_t>& table = copies_[k];
        table.resize(entries);
        for (std::size_t n = 0; n < entries; ++n) {
            const std::size_t at = l.fatBits == 16 ? n * 2 : n + n / 2;
            if (at + 1 >= tableBytes || !readable[at / bps] || !readable[(at + 1) / bps]) {
                table[n] = kUnknown;
                continue;
            }
            anyRead = true;
            const std::uint32_t pair = raw[at] | (raw[at + 1] << 8);
            table[n] = l.fatBits == 16 ? pair : (n & 1 ? pair >> 4 : pair & 0xFFF);
        }
    }
    if (!anyRead)
        return refused(Refusal::Unreadable, "the allocation tables cannot be read: " + firstWhy);
    tableInUse_ = 0;
    for (unsigned k = 0; k < l.fatCount; ++k) {
        if (hasMediaMark(copies_[k], l.fatBits)) {
            tableInUse_ = k;
            break;
        }
    }
    table_ = copies_[tableInUse_];
    for (std::size_t n = 0; n < entries; ++n) {
        for (unsigned k = 0; table_[n] == kUnknown && k < l.fatCount; ++k)
            if (copies_[k][n] != kUnknown) table_[n] = copies_[k][n];
    }
    freeClusters_ = 0;
    for (std::size_t c = 2; c < entries; ++c)
        if (table_[c] == 0) ++freeClusters_;
    return {};
}

Outcome FatVolume::chainIn(const std::vector<std::uint32_t>& table, std::uint32_t first,
                           std::uint64_t neededBytes, std::vector<std::uint32_t>& out) const {
    out.clear();
    const Layout& l = layout_;
    const std::uint64_t needed = (neededBytes + l.clusterBytes - 1) / l.clusterBytes;
    std::uint32_t c = first;
    for (;;) {
        if (c == 0) return damaged("a cluster chain meets a free cluster");
        if (c < 2 || c >= l.clusterCount + 2)
            return damaged("a cluster chain leaves the data area");
        if (out.size() >= l.clusterCount) return damaged("a cluster chain loops");
        out.push_back(c);
        const std::uint32_t next = table[c];
        if (next == kUnknown)
            return refused(Refusal::Unreadable,
                           "a cluster chain runs through an unreadable sector of the allocation "
                           "table");
        if (next >= l.endMark()) break;
        if (next == l.badMark()) return damaged("a cluster chain meets a bad cluster");
        c = next;
    }
    if (out.size() < needed) return damaged("a file is longer than its cluster chain");
    return {};
}

Outcome FatVolume::chain(std::uint32_t first, std::uint64_t neededBytes,
                         std::vector<std::uint32_t>& out) const {
    const Outcome inUse = chainIn(table_, first, neededBytes, out);
    if (inUse) return inUse;
    for (unsigned k = 0; k < copies_.size(); ++k) {
        if (k == tableInUse_) continue;
        if (chainIn(copies_[k], first, neededBytes, out)) return {};
    }
    out.clear();
    return inUse;
}

Outcome FatVolume::readDirectory(const Node& directory, Directory& out) {
    out = Directory{};
    const Layout& l = layout_;
    const std::size_t bps = l.bytesPerSector;
    const bool isRoot = directory.isRoot;
    // Runs of sectors that hold the directory, in order.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
    if (isRoot) {
        runs.emplace_back(l.rootStart, l.rootSectors);
    } else if (directory.firstCluster == 0) {
        return damaged("a directory has no cluster");
    } else {
        std::vector<std::uint32_t> clusters;
        const Outcome walked = chain(directory.firstCluster, 0, clusters);
        if (!walked) return walked;
        if (std::uint64_t{clusters.size()} * l.clusterBytes / kEntryBytes > kMostDirectoryEntries)
            return damaged("a directory is longer than any directory a disk holds");
        for (std::uint32_t c : clusters) {
            if (!runs.empty() && runs.back().first + runs.back().second == l.clusterSector(c))
                runs.back().second += l.sectorsPerCluster;
            else
                runs.emplace_back(l.clusterSector(c), l.sectorsPerCluster);
        }
    }
    std::vector<unsigned char> bytes;
    std::string why;
    for (const auto& [start, length] : runs) {
        // A part that cannot be read at once is read sector by sector: the directory may
        // end before the sector that cannot be read.
        std::uint64_t singly = 0; // sectors still to be read one by one
        for (std::uint64_t done = 0; done < length;) {
            std::uint64_t n =
                singly ? 1 : std::min<std::uint64_t>(length - done, kLargestRead / bps);
            bytes.resize(static_cast<std::size_t>(n * bps));
            if (!readBytes(*source_, (start + done) * bps, bytes.size(), bytes.data(), why)) {
                if (n == 1) return refused(Refusal::Unreadable, why);
                singly = n;
                continue;
            }
            if (singly) --singly;
            done += n;
            for (std::size_t at = 0; at + kEntryBytes <= bytes.size(); at += kEntryBytes) {
                const DirEntry e = DirEntry::parse(bytes.data() + at);
                if (e.endOfDirectory()) return {}; // the rest was never used
                if (e.deleted()) continue;
                if (e.attributes & kAttrVolume) {
                    if (isRoot && label_.empty() && e.volumeLabel()) label_ = e.labelText();
                    continue;
                }
                Node node;
                if (e.dotEntry() || !e.shortName(node.name)) continue;
                node.attributes = e.attributes;
                node.size = e.directory() ? 0 : e.size;
                node.date = e.date;
                node.time = e.time;
                node.firstCluster = e.firstCluster;
                out.entries.push_back(std::move(node));
            }
        }
    }
    return {};
}

Outcome FatVolume::list(const Node& directory, const std::vector<Node>*& entries) {
    entries = nullptr;
    if (!directory.directory()) return damaged("not a directory");
    if (!directory.isRoot && directory.firstCluster == 0)
        return damaged("a directory has no cluster");
    auto at = directories_.find(directory.firstCluster);
    if (at == directories_.end()) {
        Directory read;
        const Outcome outcome = readDirectory(directory, read);
        if (!outcome) return outcome;
        at = directories_.emplace(directory.firstCluster, std::move(read)).first;
    }
    entries = &at->second.entries;
    return {};
}

Outcome FatVolume::find(const Node& directory, const std::string& name, const Node*& found) {
    found = nullptr;
    const std::vector<Node>* entries = nullptr;
    const Outcome outcome = list(directory, entries);
    if (!outcome) return outcome;
    Directory& d = directories_[directory.firstCluster];
    if (!d.indexed) {
        d.byKey.reserve(d.entries.size());
        for (std::size_t i = 0; i < d.entries.size(); ++i)
            d.byKey.emplace(upperCased(d.entries[i].name), i); // the first of a name stays
        d.indexed = true;
    }
    const auto hit = d.byKey.find(upperCased(name));
    if (hit != d.byKey.end()) found = &d.entries[hit->second];
    return {};
}

Outcome FatVolume::lookup(const std::vector<std::string>& names, Node& found, bool& exists) {
    Node at = root();
    exists = true;
    for (const std::string& name : names) {
        if (!at.directory()) {
            exists = false;
            return {};
        }
        const Node* next = nullptr;
        const Outcome outcome = find(at, name, next);
        if (!outcome) return outcome;
        if (!next) {
            exists = false;
            return {};
        }
        at = *next;
    }
    found = at;
    return {};
}

Outcome FatVolume::openFile(const Node& file, VolumeFile& out) {
    out = VolumeFile{};
    if (file.directory()) return damaged("a directory is no file");
    if (file.size > 0) {
        const Outcome outcome = chain(file.firstCluster, file.size, out.clusters_);
        if (!outcome) return outcome;
    }
    out.volume_ = this;
    out.size_ = file.size;
    return {};
}

Outcome VolumeFile::read(std::uint64_t offset, std::size_t count, unsigned char* out,
                         std::size_t& got) {
    got = 0;
    if (!volume_ || offset >= size_) return {};
    const Layout& l = volume_->layout_;
    const std::uint64_t bps = l.bytesPerSector;
    const std::uint64_t end = std::min<std::uint64_t>(size_, offset + count);
    std::string why;
    while (offset < end) {
        // The run of clusters that follow each other on the disk from the one at `offset`.
        std::size_t index = static_cast<std::size_t>(offset / l.clusterBytes);
        const std::uint64_t within = offset % l.clusterBytes;
        std::size_t last = index;
        while (last + 1 < clusters_.size() && clusters_[last + 1] == clusters_[last] + 1 &&
               (std::uint64_t{last + 1} * l.clusterBytes) < end)
            ++last;
        const std::uint64_t runEnd =
            std::min<std::uint64_t>(end, std::uint64_t{last + 1} * l.clusterBytes);
        const std::size_t n = static_cast<std::size_t>(runEnd - offset);
        const std::uint64_t at = l.clusterSector(clusters_[index]) * bps + within;
        if (!readBytes(*volume_->source_, at, n, out + got, why))
            return refused(Refusal::Unreadable, why);
        got += n;
        offset += n;
    }
    return {};
}

} // namespace vlm::images::fat
