/*
 * Opens a FAT12 or FAT16 volume on a sector source, finds and reads its files, and changes them in
 * place. Opening reads the allocation tables and the root directory; other directories are read
 * when first needed and kept in directories_, keyed by first cluster. Callers hold Node copies,
 * which liveNode matches against the kept entries before most changes. Directory entries and file
 * data go straight to the source, while table changes gather in memory until flushLocked writes
 * them to every copy of the table. Public methods take mutex_ around the shared state, and the
 * Locked helpers expect it to be held.
 */
#include "platform/images/fat_volume.h"

#include <algorithm>
#include <atomic>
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
// DOS keeps a directory to 65536 entries.
constexpr std::uint32_t kMostSlots = 65536;
// The largest file a directory entry's size field holds.
constexpr std::uint64_t kLargestFile = 0xFFFFFFFFull;

// Atomic, so that volumes made on different threads still get different ids; the constructor adds
// one before use, so the first id is 1.
std::atomic<std::uint64_t> volumesMade{0};

// Makes the keys of Directory::byKey. Stored and sought names both pass through it, which is what
// makes finding a name independent of the case of a to z.
std::string upperCased(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// The volume's node of a directory entry that stands at `slot` of the directory that begins
// at cluster `parent` (0: the root), as its entry number `index` there.
Node nodeOf(const DirEntry& e, std::string name, std::uint32_t parent, std::size_t index,
            std::uint32_t slot, std::uint32_t nameStart, std::uint64_t serial) {
    Node node;
    node.name = std::move(name);
    node.attributes = e.attributes;
    node.size = e.directory() ? 0 : e.size;
    node.date = e.date;
    node.time = e.time;
    node.firstCluster = e.firstCluster;
    node.parent = parent;
    // `index` counts the kept entries and `slot` the 32-byte places on disk: with a volume label
    // in slot 0, the first file has index 0 and slot 1. nameStart is the first slot of the entry's
    // long name, or `slot` itself when it has none.
    node.index = index;
    node.slot = slot;
    node.nameStart = nameStart;
    // The serial identifies the file and goes with it when a rename or replace gives it another
    // place.
    node.serial = serial;
    return node;
}

Outcome damaged(const char* why) {
    return refused(Refusal::Damaged, why);
}

// A copy of the table begins with the media byte and ones in every other bit.
bool hasMediaMark(const std::vector<std::uint32_t>& table, int bits) {
    // kUnknown has to be ruled out first, since its set bits would pass the test below. A FAT12
    // table with media byte 0xF0 begins with 0xFF0, a FAT16 one with 0xF8 begins with 0xFFF8; a
    // zeroed table fails.
    if (table.empty() || table[0] == kUnknown) return false;
    const std::uint32_t high = bits == 12 ? 0xF00 : 0xFF00;
    return (table[0] & high) == high && (table[0] & 0xFF) >= 0xF0;
}

} // namespace

FatVolume::FatVolume() : id_(++volumesMade) {}

FatVolume::~FatVolume() = default;

// The root has no directory entry of its own, so it is told by isRoot. Elsewhere it goes by key 0,
// which no subdirectory can have, because chains begin at cluster 2 or later.
Node FatVolume::root() {
    Node n;
    n.attributes = kAttrDirectory;
    n.isRoot = true;
    return n;
}

// Takes ownership of the source. Null comes back with the reason in `outcome`, and the source is
// then destroyed along with the half-made volume.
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
        // Only a NotFat refusal leads to this second try; a Damaged one stands. The first table is
        // taken to begin at byte 512: FE FF FF there, with a source of 163840 bytes, gives the 160
        // KB format. When the try fails, the first refusal is the one reported.
        const std::uint64_t bytes = src.sectorCount() * src.sectorBytes();
        if (outcome.refusal == Refusal::NotFat &&
            readBytes(src, kBootSectorBytes, 3, sector.data(), why) && sector[1] == 0xFF &&
            sector[2] == 0xFF && BootSector::standardFloppy(sector[0], bytes, standard) &&
            layoutOf(standard, v->layout_)) {
            // Keeps boot_ in step with layout_, which the condition above has just filled from the
            // standard block.
            v->boot_ = standard;
            outcome = {};
        } else {
            return nullptr;
        }
    }
    // Only the tables and the root directory must lie inside the source; the data area is not
    // checked here. On a 1.44 MB floppy that is 33 sectors, or 16896 bytes.
    const std::uint64_t sourceBytes = src.sectorCount() * src.sectorBytes();
    const std::uint64_t tablesEnd =
        (std::uint64_t{v->layout_.rootStart} + v->layout_.rootSectors) * v->layout_.bytesPerSector;
    if (tablesEnd > sourceBytes) {
        outcome = damaged("the image is shorter than its allocation tables and root directory");
        return nullptr;
    }
    outcome = v->readTables();
    if (!outcome) return nullptr;
    // Stored under the root's key, so directoryOf finds it without a second read. Reading the root
    // is also what fills label_.
    Directory& rootDirectory = v->directories_[0];
    outcome = v->readDirectory(root(), rootDirectory);
    if (!outcome) {
        outcome.why = "the root directory cannot be read: " + outcome.why;
        return nullptr;
    }
    return v;
}

// Decodes each copy of the table into copies_, then builds table_, the one used for walking
// chains: the copy in use, with its unreadable entries filled from the others. One readable entry
// in one copy is enough to go on.
Outcome FatVolume::readTables() {
    const Layout& l = layout_;
    const std::size_t bps = l.bytesPerSector;
    const std::size_t entries = std::size_t{l.clusterCount} + 2;
    // Only the sectors that hold an entry of a cluster are read: a table may be larger.
    const std::size_t used = (entries * static_cast<std::size_t>(l.fatBits) + 7) / 8 + 1;
    // For 2847 clusters there are 2849 entries of 12 bits, so 4275 bytes with the spare one, or 9
    // sectors of 512. The cap keeps the spare byte from reaching past the table.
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
                // `raw` is shared by the copies, so this sector's bytes may be those of an earlier
                // copy; the mark keeps them from being decoded as this one's.
                readable[s] = 0;
                if (firstWhy.empty()) firstWhy = why;
            }
        }
        std::vector<std::uint32_t>& table = copies_[k];
        table.resize(entries);
        for (std::size_t n = 0; n < entries; ++n) {
            // Two FAT12 entries share three bytes, so entry n begins at byte n + n / 2: entry 3 at
            // byte 4.
            const std::size_t at = l.fatBits == 16 ? n * 2 : n + n / 2;
            // An entry can straddle two sectors, and both must have been read: with 512-byte
            // sectors, FAT12 entry 341 takes bytes 511 and 512.
            if (at + 1 >= tableBytes || !readable[at / bps] || !readable[(at + 1) / bps]) {
                table[n] = kUnknown;
                continue;
            }
            anyRead = true;
            const std::uint32_t pair = raw[at] | (raw[at + 1] << 8);
            // In FAT12 an even entry is the low 12 bits of the pair and an odd one the high 12: a
            // pair of 0x1234 gives 0x234 or 0x123.
            table[n] = l.fatBits == 16 ? pair : (n & 1 ? pair >> 4 : pair & 0xFFF);
        }
    }
    if (!anyRead)
        return refused(Refusal::Unreadable, "the allocation tables cannot be read: " + firstWhy);
    // The first copy that begins with the media mark is used. When none does, the first copy is.
    tableInUse_ = 0;
    for (unsigned k = 0; k < l.fatCount; ++k) {
        if (hasMediaMark(copies_[k], l.fatBits)) {
            tableInUse_ = k;
            break;
        }
    }
    table_ = copies_[tableInUse_];
    for (std::size_t n = 0; n < entries; ++n) {
        // The loop stops at the first copy that knows the entry. copies_ keep their gaps, which
        // writableLocked looks for later.
        for (unsigned k = 0; table_[n] == kUnknown && k < l.fatCount; ++k)
            if (copies_[k][n] != kUnknown) table_[n] = copies_[k][n];
    }
    // An entry that is still unknown counts as in use, so it is never offered as free room.
    freeClusters_ = 0;
    for (std::size_t c = 2; c < entries; ++c)
        if (table_[c] == 0) ++freeClusters_;
    return {};
}

// Follows one table from `first` and collects the clusters in order. neededBytes is rounded up to
// whole clusters: 1025 bytes with 512-byte clusters need 3. A longer chain is accepted, and 0 asks
// for no minimum, which is how directories are walked. After a refusal `out` may hold part of the
// chain.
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
        // A chain without a repeat has at most clusterCount clusters, so this bound catches loops
        // without marking the clusters visited.
        if (out.size() >= l.clusterCount) return damaged("a cluster chain loops");
        out.push_back(c);
        const std::uint32_t next = table[c];
        // Must be tested before the end mark: kUnknown is larger than any end mark and would pass
        // as a proper end.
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

// Tries the merged table first and then each other copy, so a file whose chain is broken in one
// table can still be read through another. When all fail, the refusal from the table in use is
// reported and `out` is emptied. The caller holds mutex_.
Outcome FatVolume::chainLocked(std::uint32_t first, std::uint64_t neededBytes,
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

Outcome FatVolume::chain(std::uint32_t first, std::uint64_t neededBytes,
                         std::vector<std::uint32_t>& out) const {
    // std::mutex cannot be taken twice by one thread, so code that already holds it must call
    // chainLocked instead.
    std::lock_guard<std::mutex> lock(mutex_);
    return chainLocked(first, neededBytes, out);
}

std::uint32_t FatVolume::freeClusters() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return freeClusters_;
}

std::vector<std::uint32_t> FatVolume::table() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return table_;
}

// Gathers the directory's sectors into runs, reads them in order and sorts each 32-byte slot: end,
// free, long-name piece, label or named entry. It fills `out` only; putting the result into
// directories_ is left to the caller.
Outcome FatVolume::readDirectory(const Node& directory, Directory& out) {
    out = Directory{};
    const Layout& l = layout_;
    const std::size_t bps = l.bytesPerSector;
    const bool isRoot = directory.isRoot;
    const std::uint32_t parent = isRoot ? 0 : directory.firstCluster;
    // Runs of sectors that hold the directory, in order.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
    if (isRoot) {
        runs.emplace_back(l.rootStart, l.rootSectors);
        out.capacity = l.rootEntries;
    } else if (directory.firstCluster == 0) {
        return damaged("a directory has no cluster");
    } else {
        // A directory's entry gives no size, so no length is asked of its chain.
        const Outcome walked = chainLocked(directory.firstCluster, 0, out.clusters);
        if (!walked) return walked;
        if (std::uint64_t{out.clusters.size()} * l.clusterBytes / kEntryBytes >
            kMostDirectoryEntries)
            return damaged("a directory is longer than any directory a disk holds");
        for (std::uint32_t c : out.clusters) {
            // Clusters that follow each other on disk are joined, to be read together: 5, 6, 9
            // make two runs, 5 to 6 and 9.
            if (!runs.empty() && runs.back().first + runs.back().second == l.clusterSector(c))
                runs.back().second += l.sectorsPerCluster;
            else
                runs.emplace_back(l.clusterSector(c), l.sectorsPerCluster);
        }
        out.capacity =
            static_cast<std::uint32_t>(out.clusters.size() * (l.clusterBytes / kEntryBytes));
    }
    // Holds unless an end mark is met below: a full directory has none.
    out.end = out.capacity;
    std::vector<unsigned char> bytes;
    std::string why;
    std::uint32_t slot = 0;
    std::uint32_t piecesFrom = 0; // the first slot of the long-name pieces just read
    bool pieces = false;
    for (const auto& [start, length] : runs) {
        // A part that cannot be read at once is read sector by sector: the directory may
        // end before the sector that cannot be read.
        std::uint64_t singly = 0; // sectors still to be read one by one
        // Reads up to 1 MB at a time. When a read fails, `done` stays put and the same stretch is
        // read again sector by sector; large reads resume once `singly` has counted down to 0.
        for (std::uint64_t done = 0; done < length;) {
            std::uint64_t n =
                singly ? 1 : std::min<std::uint64_t>(length - done, kLargestRead / bps);
            bytes.resize(static_cast<std::size_t>(n * bps));
            if (!readBytes(*source_, (start + done) * bps, bytes.size(), bytes.data(), why)) {
                // Reached only when no end mark came before this sector, so entries may really be
                // missing.
                if (n == 1) return refused(Refusal::Unreadable, why);
                singly = n;
                continue;
            }
            if (singly) --singly;
            done += n;
            for (std::size_t at = 0; at + kEntryBytes <= bytes.size(); at += kEntryBytes, ++slot) {
                const DirEntry e = DirEntry::parse(bytes.data() + at);
                if (e.endOfDirectory()) {
                    out.end = slot; // the rest was never used
                    return {};
                }
                if (e.deleted()) {
                    // Freed slots are kept for takeSlot to hand out again.
                    out.freeSlots.insert(slot);
                    pieces = false;
                    continue;
                }
                if (e.longNamePiece()) {
                    // With pieces in slots 4 and 5 and the entry in slot 6, nameStart becomes 4,
                    // so deleting the file later frees slots 4 to 6.
                    if (!pieces) piecesFrom = slot;
                    pieces = true;
                    continue;
                }
                // Cleared before the tests below, so that pieces in front of a skipped entry are
                // not taken for the name of the next one.
                const bool named = pieces;
                pieces = false;
                // An entry with the volume bit is not listed in any directory. The first non-empty
                // label in the root gives the volume's label.
                if (e.attributes & kAttrVolume) {
                    if (isRoot && label_.empty() && e.volumeLabel()) label_ = e.labelText();
                    continue;
                }
                std::string name;
                // Skipped entries keep their slots: they are not put among the free ones, so new
                // entries do not overwrite them.
                if (e.dotEntry() || !e.shortName(name)) continue;
                out.entries.push_back(nodeOf(e, std::move(name), parent, out.entries.size(), slot,
                                             named ? piecesFrom : slot, nextSerial_++));
            }
        }
    }
    return {};
}

// Gives the kept directory, reading it on first use. `out` points into directories_, so mutex_
// must be held for as long as it is used. A read that fails is not kept, and the next call tries
// again.
Outcome FatVolume::directoryOf(const Node& directory, Directory*& out) {
    out = nullptr;
    if (!directory.directory()) return damaged("not a directory");
    if (!directory.isRoot && directory.firstCluster == 0)
        return damaged("a directory has no cluster");
    const std::uint32_t key = directory.isRoot ? 0 : directory.firstCluster;
    auto at = directories_.find(key);
    if (at == directories_.end()) {
        Directory read;
        const Outcome outcome = readDirectory(directory, read);
        if (!outcome) return outcome;
        at = directories_.emplace(key, std::move(read)).first;
    }
    out = &at->second;
    return {};
}

// Hands out copies, which the caller may keep after the lock is released. Entries with an empty
// name are those that forget has dropped.
Outcome FatVolume::list(const Node& directory, std::vector<Node>& entries) {
    entries.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    Directory* d = nullptr;
    const Outcome outcome = directoryOf(directory, d);
    if (!outcome) return outcome;
    entries.reserve(d->entries.size());
    for (const Node& n : d->entries)
        if (!n.name.empty()) entries.push_back(n);
    return {};
}

// Does nothing until findLocked has turned the index on. emplace keeps the entry already there, so
// the first of two equal names is the one found; `duplicates` tells forget that a second may be
// waiting.
void FatVolume::index(Directory& d, std::size_t at) {
    if (!d.indexed) return;
    if (!d.byKey.emplace(upperCased(d.entries[at].name), at).second) d.duplicates = true;
}

// Builds the name index on the first search of a directory, so that listing alone does not pay for
// it. A missing name is a success with `exists` false; a refusal means the directory could not be
// read.
Outcome FatVolume::findLocked(const Node& directory, const std::string& name, Node& found,
                              bool& exists) {
    exists = false;
    Directory* d = nullptr;
    const Outcome outcome = directoryOf(directory, d);
    if (!outcome) return outcome;
    if (!d->indexed) {
        // Set before the loop, because index() returns at once while it is false.
        d->indexed = true;
        d->byKey.reserve(d->entries.size());
        for (std::size_t i = 0; i < d->entries.size(); ++i)
            if (!d->entries[i].name.empty()) index(*d, i); // the first of a name stays
    }
    const auto hit = d->byKey.find(upperCased(name));
    if (hit != d->byKey.end()) {
        found = d->entries[hit->second];
        exists = true;
    }
    return {};
}

Outcome FatVolume::find(const Node& directory, const std::string& name, Node& found, bool& exists) {
    std::lock_guard<std::mutex> lock(mutex_);
    return findLocked(directory, name, found, exists);
}

// Walks the path one name at a time under a single lock, so no change can come between two steps.
// No names at all gives the root. `found` is set only when the whole path exists.
Outcome FatVolume::lookup(const std::vector<std::string>& names, Node& found, bool& exists) {
    std::lock_guard<std::mutex> lock(mutex_);
    Node at = root();
    exists = true;
    for (const std::string& name : names) {
        // A file in the middle of a path means that the path does not exist; directoryOf would
        // call it damage.
        if (!at.directory()) {
            exists = false;
            return {};
        }
        Node next;
        bool there = false;
        const Outcome outcome = findLocked(at, name, next, there);
        if (!outcome) return outcome;
        if (!there) {
            exists = false;
            return {};
        }
        at = next;
    }
    found = at;
    return {};
}

// Copies the file's chain into `out`, so later reads need neither the table nor the lock. An empty
// file skips the walk, as its first cluster is normally 0 and chainIn refuses that. `out` keeps a
// plain pointer, so the volume must outlive it.
Outcome FatVolume::openFile(const Node& file, VolumeFile& out) {
    out = VolumeFile{};
    if (file.directory()) return damaged("a directory is no file");
    if (file.size > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        const Outcome outcome = chainLocked(file.firstCluster, file.size, out.clusters_);
        if (!outcome) return outcome;
    }
    out.volume_ = this;
    out.size_ = file.size;
    out.serial_ = file.serial;
    return {};
}

// Reads at most up to the end of the file; starting at or past it is a success with `got` 0. After
// a failed read, `got` counts the bytes of the runs that were read before it.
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
        // With clusters 10, 11, 20 of 1024 bytes, reading 3000 bytes from the start takes 2048 in
        // one read and then 952 from cluster 20.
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

// ---- changes ----

namespace {

void setStampOf(DirEntry& e, Stamp when) {
    e.date = when.date;
    e.time = when.time;
}

// A new entry's moment of creation and last access, as later systems keep them beside the
// last change (and some readers show).
void setCreatedOf(DirEntry& e, Stamp when) {
    e.createDate = when.date;
    e.createTime = when.time;
    e.accessDate = when.date;
}

} // namespace

// The refusal is final: writableLocked returns it from now on, and nothing resets it. Reading goes
// on working. The caller holds mutex_.
Outcome FatVolume::failed(const std::string& why) {
    // A change that went part way leaves the volume's own view and its sectors apart: it
    // takes no more changes.
    writeChecked_ = true;
    writeOutcome_ = refused(Refusal::Failed, why);
    return writeOutcome_;
}

Outcome FatVolume::writable() {
    std::lock_guard<std::mutex> lock(mutex_);
    return writableLocked();
}

// The gate that changes pass through before they touch the table or the entries. The source is
// asked each time, but the tables are checked once and the result kept. Success also fills
// tableBytes_ and dirtySectors_, which setTableEntry needs.
Outcome FatVolume::writableLocked() {
    if (writeChecked_ && !writeOutcome_) return writeOutcome_;
    std::string why;
    // The source is readied each time until it takes writes: a refusal may pass (a lock
    // of another run, no room for a copy).
    if (!source_->beginWrites(why)) return refused(Refusal::ReadOnly, why);
    if (writeChecked_) return writeOutcome_;
    writeChecked_ = true;
    const Layout& l = layout_;
    const std::size_t bps = l.bytesPerSector;
    const std::size_t entries = std::size_t{l.clusterCount} + 2;
    // The same sum as in readTables, so tableBytes_ covers each entry that was decoded there.
    const std::size_t used = (entries * static_cast<std::size_t>(l.fatBits) + 7) / 8 + 1;
    const std::size_t sectors = std::min<std::size_t>(l.sectorsPerFat, (used + bps - 1) / bps);
    for (const std::vector<std::uint32_t>& copy : copies_) {
        if (std::find(copy.begin(), copy.end(), kUnknown) != copy.end()) {
            writeOutcome_ =
                refused(Refusal::ReadOnly, "a sector of its allocation table cannot be read");
            return writeOutcome_;
        }
        // Compared from entry 2 on: the first two entries stand for no cluster, so a difference
        // there does not stop writing.
        if (!std::equal(copy.begin() + 2, copy.end(), copies_[tableInUse_].begin() + 2)) {
            writeOutcome_ =
                refused(Refusal::ReadOnly, "the copies of its allocation table differ (check "
                                           "the disk first, with fsck.fat or CHKDSK)");
            return writeOutcome_;
        }
    }
    // The raw bytes are kept beside the decoded table so that a flush writes whole sectors, with
    // the first two entries and whatever follows the last one unchanged.
    tableBytes_.assign(sectors * bps, 0);
    const std::uint64_t start =
        std::uint64_t{l.fatStart} + std::uint64_t{tableInUse_} * l.sectorsPerFat;
    if (!readBytes(*source_, start * bps, tableBytes_.size(), tableBytes_.data(), why)) {
        writeOutcome_ = refused(Refusal::ReadOnly, "its allocation table cannot be read: " + why);
        return writeOutcome_;
    }
    // The first flush puts the table in use on every copy, so that they are the same.
    dirtySectors_.assign(sectors, true);
    anyDirty_ = true;
    writeOutcome_ = {};
    return writeOutcome_;
}

// Changes the merged table, the decoded copies and the raw bytes together, so that they cannot
// drift apart. Nothing reaches the disk before flushLocked. It may be called only after
// writableLocked has succeeded, which gives tableBytes_ its size.
void FatVolume::setTableEntry(std::uint32_t cluster, std::uint32_t value) {
    table_[cluster] = value;
    for (std::vector<std::uint32_t>& copy : copies_) copy[cluster] = value;
    const std::size_t bps = layout_.bytesPerSector;
    std::size_t at = 0;
    if (layout_.fatBits == 16) {
        at = std::size_t{cluster} * 2;
        tableBytes_[at] = static_cast<unsigned char>(value & 0xFF);
        tableBytes_[at + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
    } else {
        at = std::size_t{cluster} + cluster / 2;
        // The pair also holds four bits of the neighbouring entry, which must be kept. Storing
        // 0xFFF in a pair of 0x1234 gives 0x1FFF for an even cluster and 0xFFF4 for an odd one.
        std::uint32_t pair = tableBytes_[at] | (tableBytes_[at + 1] << 8);
        pair = cluster & 1 ? (pair & 0x000F) | ((value & 0xFFF) << 4)
                           : (pair & 0xF000) | (value & 0xFFF);
        tableBytes_[at] = static_cast<unsigned char>(pair & 0xFF);
        tableBytes_[at + 1] = static_cast<unsigned char>((pair >> 8) & 0xFF);
    }
    // A FAT12 entry may lie across two sectors, so the sector of each byte is marked.
    dirtySectors_[at / bps] = true;
    dirtySectors_[(at + 1) / bps] = true;
    anyDirty_ = true;
}

// Takes a free cluster, marked as the end of a chain so that it is not handed out twice, and
// returns 0 when the disk is full. Linking it to a previous cluster is the caller's part. The
// cluster right behind `after` is preferred, because neighbouring clusters are read and written in
// one run; 0 states no preference.
std::uint32_t FatVolume::takeCluster(std::uint32_t after) {
    const std::uint32_t last = layout_.clusterCount + 1;
    if (freeClusters_ == 0) return 0;
    std::uint32_t found = 0;
    if (after >= 2 && after < last && table_[after + 1] == 0) {
        found = after + 1;
    } else {
        // The search goes on from where the last one ended and wraps round to cluster 2, looking
        // at each cluster at most once.
        std::uint32_t c = nextFree_ < 2 || nextFree_ > last ? 2 : nextFree_;
        for (std::uint32_t tried = 0; tried < layout_.clusterCount; ++tried) {
            if (table_[c] == 0) {
                found = c;
                break;
            }
            c = c == last ? 2 : c + 1;
        }
    }
    if (found == 0) return 0;
    setTableEntry(found, layout_.fatBits == 12 ? 0xFFF : 0xFFFF); // the end of a chain
    --freeClusters_;
    nextFree_ = found == last ? 2 : found + 1;
    return found;
}

// Gives a chain back, in memory until the next flush. A first cluster of 0, as an empty file has,
// ends it at once, and the step count bounds the walk on a looping chain.
void FatVolume::freeChain(std::uint32_t first) {
    std::uint32_t c = first;
    for (std::uint32_t n = 0; n < layout_.clusterCount; ++n) {
        if (c < 2 || c >= layout_.clusterCount + 2) return;
        // Must be read before the entry is cleared, as it is the only way to the rest of the
        // chain.
        const std::uint32_t next = table_[c];
        if (next == 0 || next == layout_.badMark()) return; // not this chain's any more
        setTableEntry(c, 0);
        ++freeClusters_;
        if (next >= layout_.endMark()) return;
        c = next;
    }
}

Outcome FatVolume::zeroCluster(std::uint32_t cluster) {
    const std::vector<unsigned char> zeros(layout_.clusterBytes, 0);
    std::string why;
    if (!writeBytes(*source_, layout_.clusterSector(cluster) * layout_.bytesPerSector, zeros.size(),
                    zeros.data(), why))
        return failed(why);
    return {};
}

// Finds a slot's byte position on the source. The root is one stretch of sectors and has no
// clusters; another directory goes through its chain. With 2048-byte clusters slot 70 begins at
// byte 2240, so 192 bytes into the second cluster. The slot must be below d.capacity.
std::uint64_t FatVolume::slotOffset(const Directory& d, std::uint32_t slot) const {
    const Layout& l = layout_;
    const std::uint64_t byte = std::uint64_t{slot} * kEntryBytes;
    if (d.clusters.empty()) return std::uint64_t{l.rootStart} * l.bytesPerSector + byte;
    const std::uint32_t cluster = d.clusters[static_cast<std::size_t>(byte / l.clusterBytes)];
    return l.clusterSector(cluster) * l.bytesPerSector + byte % l.clusterBytes;
}

// Changes start from the entry on disk, not from the Node, which lacks fields such as the creation
// date; these would otherwise be lost when the entry is written back.
Outcome FatVolume::readEntry(const Directory& d, std::uint32_t slot, DirEntry& out) {
    unsigned char raw[kEntryBytes];
    std::string why;
    if (!readBytes(*source_, slotOffset(d, slot), kEntryBytes, raw, why)) return failed(why);
    out = DirEntry::parse(raw);
    return {};
}

Outcome FatVolume::writeEntry(const Directory& d, std::uint32_t slot, const DirEntry& entry) {
    unsigned char raw[kEntryBytes];
    entry.store(raw);
    std::string why;
    if (!writeBytes(*source_, slotOffset(d, slot), kEntryBytes, raw, why)) return failed(why);
    return {};
}

// Marks the slots `from` to `to`, both included, by overwriting just their first byte. The
// clusters are not touched; freeChain does that.
Outcome FatVolume::markDeleted(Directory& d, std::uint32_t from, std::uint32_t to) {
    const unsigned char mark = kNameDeleted;
    std::string why;
    for (std::uint32_t slot = from; slot <= to; ++slot) {
        if (!writeBytes(*source_, slotOffset(d, slot), 1, &mark, why)) return failed(why);
        // Slots from d.end on are handed out by counting d.end up, so they must not be among the
        // free ones as well.
        if (slot < d.end) d.freeSlots.insert(slot);
    }
    return {};
}

// Looks for room in three places in turn: a freed slot, the unused slots behind the last entry,
// and a new cluster at the end of the directory's chain. The slot counts as taken on return, and
// the caller must write an entry there.
Outcome FatVolume::takeSlot(Directory& d, std::uint32_t& slot) {
    if (!d.freeSlots.empty()) {
        slot = *d.freeSlots.begin();
        d.freeSlots.erase(d.freeSlots.begin());
        return {};
    }
    if (d.end < d.capacity) {
        slot = d.end++;
        // What follows the last entry must read as the end of the directory.
        if (d.end < d.capacity) {
            // With d.end at 5, slot 5 is handed out and slot 6 must now begin with 0x00, or old
            // bytes there would be read as entries. It is written only if it does not already.
            DirEntry next;
            Outcome o = readEntry(d, d.end, next);
            if (o && !next.endOfDirectory()) o = writeEntry(d, d.end, DirEntry{});
            if (!o) return o;
        }
        return {};
    }
    // Only the root has no clusters; its room is fixed when the disk is formatted and cannot grow.
    if (d.clusters.empty()) return refused(Refusal::NoRoom, "the root directory is full");
    const std::uint32_t perCluster = layout_.clusterBytes / kEntryBytes;
    if (d.capacity + perCluster > kMostSlots)
        return refused(Refusal::NoRoom, "the directory holds no more entries");
    const std::uint32_t c = takeCluster(d.clusters.back());
    if (c == 0) return refused(Refusal::NoRoom, "the disk is full");
    // Cleared before it is linked in: the cluster's old contents would otherwise show up as
    // directory entries, and the zeros also mark the end behind the new one.
    const Outcome zeroed = zeroCluster(c);
    if (!zeroed) return zeroed;
    setTableEntry(d.clusters.back(), c);
    d.clusters.push_back(c);
    d.capacity += perCluster;
    slot = d.end++;
    return {};
}

Outcome FatVolume::addEntry(Directory& d, std::uint32_t parent, const DirEntry& e,
                            const std::string& name, std::uint64_t serial, Node& made) {
    std::uint32_t slot = 0;
    Outcome o = takeSlot(d, slot);
    if (o) o = writeEntry(d, slot, e);
    if (!o) return o;
    // `slot` is given twice because the entry is written without long-name pieces, so its name
    // begins at the entry itself.
    const Node node = nodeOf(e, name, parent, d.entries.size(), slot, slot, serial);
    // This can move the nodes in memory, so a Node pointer into the same directory is no longer
    // valid afterwards. rename calls addEntry only for a different directory.
    d.entries.push_back(node);
    index(d, node.index);
    made = node;
    return {};
}

// Empties the name and leaves the node in place, because other nodes are found by their index and
// removing one would shift those behind it.
void FatVolume::forget(Directory& d, Node& live) {
    if (d.indexed) {
        const std::string key = upperCased(live.name);
        const auto hit = d.byKey.find(key);
        // With two entries of one name, the key may belong to the other one and must then stay.
        if (hit != d.byKey.end() && hit->second == live.index) {
            d.byKey.erase(hit);
            // Another entry of the same name (two were read) is the one found from now on.
            if (d.duplicates)
                for (std::size_t i = 0; i < d.entries.size(); ++i)
                    if (i != live.index && !d.entries[i].name.empty() &&
                        upperCased(d.entries[i].name) == key) {
                        d.byKey.emplace(key, i);
                        break;
                    }
        }
    }
    live.name.clear();
}

// Finds the kept entry behind a caller's copy. The serial catches a place that replace has since
// given to another file, and the empty name an entry that was removed or moved. The root has no
// entry and is refused.
Outcome FatVolume::liveNode(const Node& entry, Directory*& directory, Node*& live) {
    const auto at = directories_.find(entry.parent);
    if (entry.isRoot || at == directories_.end() || entry.index >= at->second.entries.size() ||
        at->second.entries[entry.index].serial != entry.serial ||
        at->second.entries[entry.index].name.empty())
        return damaged("the entry is no longer there");
    directory = &at->second;
    live = &at->second.entries[entry.index];
    return {};
}

// Adds to liveNode the conditions for removing or opening a file: the volume takes writes, the
// entry is a file, and nobody is writing to it.
Outcome FatVolume::closedFileLocked(const Node& file, Directory*& directory, Node*& live) {
    Outcome o = writableLocked();
    if (o) o = liveNode(file, directory, live);
    if (!o) return o;
    if (live->directory()) return damaged("a directory is no file");
    if (writers_.count(live->serial)) return refused(Refusal::Unsupported, "the file is open");
    return {};
}

Outcome FatVolume::createFile(const Node& directory, const std::string& name,
                              std::uint8_t attributes, Stamp when, Node& made) {
    std::lock_guard<std::mutex> lock(mutex_);
    Outcome o = writableLocked();
    Directory* d = nullptr;
    if (o) o = directoryOf(directory, d);
    if (!o) return o;
    DirEntry e;
    if (!nameFields(name, e.name)) return refused(Refusal::Unsupported, "no 8.3 name");
    e.attributes = attributes;
    setStampOf(e, when);
    setCreatedOf(e, when);
    // The entry is written with size 0 and no cluster; clusters come with the first write and are
    // recorded in the entry by close.
    o = addEntry(*d, directory.isRoot ? 0 : directory.firstCluster, e, name, nextSerial_++, made);
    // Flushed even when adding failed, since takeSlot may have changed the table before that. The
    // first error is the one returned.
    const Outcome flushed = flushLocked();
    return o ? flushed : o;
}

Outcome FatVolume::makeDirectory(const Node& directory, const std::string& name, Stamp when,
                                 Node& made) {
    std::lock_guard<std::mutex> lock(mutex_);
    Outcome o = writableLocked();
    Directory* d = nullptr;
    if (o) o = directoryOf(directory, d);
    if (!o) return o;
    DirEntry e;
    if (!nameFields(name, e.name)) return refused(Refusal::Unsupported, "no 8.3 name");
    const std::uint32_t parent = directory.isRoot ? 0 : directory.firstCluster;
    // The cluster is filled before the entry that names it is written, so the entry does not lead
    // to old data.
    const std::uint32_t c = takeCluster(0);
    if (c == 0) return refused(Refusal::NoRoom, "the disk is full");
    // The new directory's cluster: "." and "..", then the end.
    std::vector<unsigned char> first(layout_.clusterBytes, 0);
    DirEntry dot;
    std::memcpy(dot.name, ".          ", 11);
    dot.attributes = kAttrDirectory;
    setStampOf(dot, when);
    setCreatedOf(dot, when);
    dot.firstCluster = static_cast<std::uint16_t>(c);
    dot.store(first.data());
    std::memcpy(dot.name, "..         ", 11);
    // 0 when the parent is the root, as FAT keeps it in "..".
    dot.firstCluster = static_cast<std::uint16_t>(parent);
    dot.store(first.data() + kEntryBytes);
    std::string why;
    if (!writeBytes(*source_, layout_.clusterSector(c) * layout_.bytesPerSector, first.size(),
                    first.data(), why))
        return failed(why);
    e.attributes = kAttrDirectory;
    setStampOf(e, when);
    setCreatedOf(e, when);
    e.firstCluster = static_cast<std::uint16_t>(c);
    o = addEntry(*d, parent, e, name, nextSerial_++, made);
    if (!o) {
        // No entry names the cluster, so it goes back to the free ones.
        freeChain(c);
    } else {
        Directory fresh;
        fresh.clusters.push_back(c);
        fresh.capacity = layout_.clusterBytes / kEntryBytes;
        // Slots 0 and 1 hold "." and "..", and the zeros behind them read as the end. Keeping the
        // directory now saves reading it back.
        fresh.end = 2;
        directories_.emplace(c, std::move(fresh));
    }
    const Outcome flushed = flushLocked();
    return o ? flushed : o;
}

Outcome FatVolume::removeFile(const Node& file) {
    std::lock_guard<std::mutex> lock(mutex_);
    Directory* d = nullptr;
    Node* live = nullptr;
    Outcome o = closedFileLocked(file, d, live);
    if (!o) return o;
    freeChain(live->firstCluster);
    // Starts at nameStart, so that the long-name pieces go together with the entry they belong to.
    o = markDeleted(*d, live->nameStart, live->slot);
    forget(*d, *live);
    const Outcome flushed = flushLocked();
    return o ? flushed : o;
}

// Within one directory the entry is rewritten in its own slot; to another one, a new entry is made
// and the old one marked deleted. The contents stay where they are in both cases, and the serial
// stays with the file.
Outcome FatVolume::rename(const Node& entry, const Node& directory, const std::string& name,
                          Node& moved) {
    std::lock_guard<std::mutex> lock(mutex_);
    Directory* from = nullptr;
    Directory* to = nullptr;
    Node* live = nullptr;
    Outcome o = writableLocked();
    if (o) o = liveNode(entry, from, live);
    if (o) o = directoryOf(directory, to);
    if (!o) return o;
    unsigned char fields[11];
    if (!nameFields(name, fields)) return refused(Refusal::Unsupported, "no 8.3 name");
    DirEntry e;
    o = readEntry(*from, live->slot, e);
    if (!o) return o;
    std::memcpy(e.name, fields, 11);
    e.reserved = 0; // the letter-case flags belonged to the old name
    if (to == from) {
        o = writeEntry(*from, live->slot, e);
        // The old long name no longer fits. Its pieces are marked deleted but not the entry
        // itself: pieces in 4 and 5 before slot 6 free 4 to 5.
        if (o && live->nameStart < live->slot)
            o = markDeleted(*from, live->nameStart, live->slot - 1);
        if (!o) return o;
        // Copied before forget, which empties the name. forget also drops the old key, and index()
        // adds the new one below.
        Node renamed = *live;
        forget(*from, *live);
        renamed.name = name;
        renamed.nameStart = renamed.slot;
        *live = renamed;
        index(*from, live->index);
        moved = *live;
        return flushLocked();
    }
    // The ".." entry inside it names the old parent's cluster and would be wrong after a move.
    if (live->directory())
        return refused(Refusal::Unsupported, "a directory is renamed in its own directory only");
    const std::uint32_t parent = directory.isRoot ? 0 : directory.firstCluster;
    // The new entry is written before the old one is marked, so the file has an entry on disk at
    // each moment in between.
    o = addEntry(*to, parent, e, name, live->serial, moved);
    if (o) o = markDeleted(*from, live->nameStart, live->slot);
    if (!o) return o;
    forget(*from, *live);
    // close finds the entry through this record, so a file that is open for writing must have it
    // pointed to the new place.
    if (auto w = writers_.find(moved.serial); w != writers_.end())
        w->second = Writer{moved.parent, moved.index};
    return flushLocked();
}

// Puts the contents of `from` in the entry of `to`, frees the old contents and deletes the entry
// of `from`. The target must not be open for writing, but the source may be, and its writer is
// moved along.
Outcome FatVolume::replace(const Node& from, const Node& to, Node& replaced) {
    std::lock_guard<std::mutex> lock(mutex_);
    Directory* fromDir = nullptr;
    Directory* toDir = nullptr;
    Node* source = nullptr;
    Node* target = nullptr;
    Outcome o = writableLocked();
    if (o) o = liveNode(from, fromDir, source);
    if (o) o = liveNode(to, toDir, target);
    if (!o) return o;
    if (source->directory() || target->directory()) return damaged("a directory is no file");
    if (source == target)
        return refused(Refusal::Unsupported, "a file is not put in its own place");
    if (writers_.count(target->serial)) return refused(Refusal::Unsupported, "the file is open");
    DirEntry fresh, old;
    o = readEntry(*fromDir, source->slot, fresh);
    if (o) o = readEntry(*toDir, target->slot, old);
    if (!o) return o;
    // The old entry keeps its name, long name, letter case and attributes.
    old.firstCluster = fresh.firstCluster;
    old.size = fresh.size;
    old.date = fresh.date;
    old.time = fresh.time;
    old.attributes |= kAttrArchive;
    // Frees the old contents in memory only; the table on disk follows with the flush at the end,
    // after both entries are written.
    freeChain(target->firstCluster);
    o = writeEntry(*toDir, target->slot, old);
    if (o) o = markDeleted(*fromDir, source->nameStart, source->slot);
    if (!o) return o;
    target->firstCluster = old.firstCluster;
    target->size = old.size;
    target->date = old.date;
    target->time = old.time;
    target->attributes = old.attributes;
    // The place now holds the source's file. Node copies of the replaced file carry the old
    // serial, so liveNode refuses them.
    target->serial = source->serial;
    forget(*fromDir, *source);
    if (auto w = writers_.find(target->serial); w != writers_.end())
        w->second = Writer{target->parent, target->index};
    replaced = *target;
    return flushLocked();
}

// Touches just the directory entry, which is written straight to the source, so there is no table
// change of its own to flush.
Outcome FatVolume::setStamp(const Node& entry, Stamp when) {
    std::lock_guard<std::mutex> lock(mutex_);
    Directory* d = nullptr;
    Node* live = nullptr;
    Outcome o = writableLocked();
    if (o) o = liveNode(entry, d, live);
    DirEntry e;
    if (o) o = readEntry(*d, live->slot, e);
    if (!o) return o;
    setStampOf(e, when);
    o = writeEntry(*d, live->slot, e);
    if (!o) return o;
    live->date = when.date;
    live->time = when.time;
    return {};
}

Outcome FatVolume::openForWriting(const Node& file, VolumeFile& out) {
    out = VolumeFile{};
    std::lock_guard<std::mutex> lock(mutex_);
    Directory* d = nullptr;
    Node* live = nullptr;
    Outcome o = closedFileLocked(file, d, live);
    if (!o) return o;
    // Tests the cluster and not the size, unlike openFile: an empty file that already has clusters
    // keeps them for the coming writes.
    if (live->firstCluster != 0) {
        o = chainLocked(live->firstCluster, live->size, out.clusters_);
        if (!o) return o;
    }
    out.volume_ = this;
    out.size_ = live->size;
    out.serial_ = live->serial;
    out.writing_ = true;
    // Records the place by directory and index, not by pointer, as the nodes may move in memory
    // while the file is open.
    writers_[live->serial] = Writer{live->parent, live->index};
    return {};
}

bool FatVolume::isOpenForWriting(std::uint64_t serial) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writers_.count(serial) != 0;
}

// Takes the clusters it lacks, fills any gap behind the old end with zeros, writes the data and
// then raises the size. The directory entry learns of the new size and first cluster only in
// close. `file` itself is not guarded by the lock, so calls on the same VolumeFile must not
// overlap. When room runs out part way, what fits is written and `done` tells how much, along with
// a NoRoom refusal.
Outcome FatVolume::write(VolumeFile& file, std::uint64_t offset, const unsigned char* data,
                         std::size_t count, std::size_t& done) {
    done = 0;
    if (!file.writing_ || file.volume_ != this)
        return refused(Refusal::ReadOnly, "the file is not open for writing");
    if (count == 0) return {};
    const std::uint64_t cb = layout_.clusterBytes;
    if (offset >= kLargestFile) return refused(Refusal::NoRoom, "a file holds at most 4 GB");
    std::uint64_t end = std::min<std::uint64_t>(offset + count, kLargestFile);
    // Clusters for the whole file up to `end`, not just for this write: an end of 2500 with
    // 1024-byte clusters needs 3.
    const std::size_t needed = static_cast<std::size_t>((end + cb - 1) / cb);
    if (needed > file.clusters_.size()) {
        // The clusters are taken with the lock held; the data goes to them without it, as
        // they are this file's alone.
        std::lock_guard<std::mutex> lock(mutex_);
        const Outcome o = writableLocked();
        if (!o) return o;
        const std::size_t had = file.clusters_.size();
        while (file.clusters_.size() < needed) {
            const std::uint32_t last = file.clusters_.empty() ? 0 : file.clusters_.back();
            const std::uint32_t c = takeCluster(last);
            if (c == 0) break;
            // takeCluster has marked the new cluster as an end, so pointing the former last one to
            // it keeps the chain whole after each step.
            if (last != 0) setTableEntry(last, c);
            file.clusters_.push_back(c);
        }
        // If clusters ran out, the write is cut to those there are: 3 clusters of 1024 bytes end
        // it at 3072.
        end = std::min<std::uint64_t>(end, file.clusters_.size() * cb);
        if (end <= offset) {
            // Not a byte of it fits (the room ran out before the offset): the clusters taken
            // for it go back, so that the file's chain stays as long as its size says.
            if (file.clusters_.size() > had) {
                // The new clusters are linked to each other, so freeing from the first one frees
                // them all. The former last cluster still points to it and is made the end again
                // below.
                freeChain(file.clusters_[had]);
                if (had > 0)
                    setTableEntry(file.clusters_[had - 1], layout_.fatBits == 12 ? 0xFFF : 0xFFFF);
                file.clusters_.resize(had);
            }
            return refused(Refusal::NoRoom, "the disk is full");
        }
    }
    // Bytes between the end of the file and the offset read as zeros.
    std::string why;
    // Writes `length` bytes from file position `at`, one write for each run of neighbouring
    // clusters, with zeros in place of `bytes` when asked. It leaves the file's size alone; on
    // failure the reason is in `why`.
    auto put = [&](std::uint64_t at, std::uint64_t length, const unsigned char* bytes,
                   bool zeros) -> bool {
        std::vector<unsigned char> zeroRun;
        while (length > 0) {
            const std::size_t index = static_cast<std::size_t>(at / cb);
            std::size_t last = index;
            while (last + 1 < file.clusters_.size() &&
                   file.clusters_[last + 1] == file.clusters_[last] + 1 &&
                   std::uint64_t{last + 1} * cb < at + length)
                ++last;
            const std::uint64_t runEnd = std::min<std::uint64_t>(at + length, (last + 1) * cb);
            const std::size_t n = static_cast<std::size_t>(runEnd - at);
            if (zeros) zeroRun.assign(n, 0);
            const std::uint64_t byte =
                layout_.clusterSector(file.clusters_[index]) * layout_.bytesPerSector + at % cb;
            if (!writeBytes(*source_, byte, n, zeros ? zeroRun.data() : bytes, why)) return false;
            if (!zeros) bytes += n;
            at += n;
            length -= n;
        }
        return true;
    };
    // With a size of 100 and an offset of 300, bytes 100 to 299 are zeroed first; the clusters may
    // still hold an earlier file's data.
    if (offset > file.size_ &&
        !put(file.size_, std::min(offset, end) - file.size_, nullptr, true)) {
        // The data was written without the lock, but failed() changes state that all files share.
        std::lock_guard<std::mutex> lock(mutex_);
        return failed(why);
    }
    if (!put(offset, end - offset, data, false)) {
        std::lock_guard<std::mutex> lock(mutex_);
        return failed(why);
    }
    // Raised only after the writes succeeded; a write inside the file leaves it as it was.
    file.size_ = static_cast<std::uint32_t>(std::max<std::uint64_t>(file.size_, end));
    file.written_ = true;
    done = static_cast<std::size_t>(end - offset);
    if (done < count) return refused(Refusal::NoRoom, "the disk is full");
    return {};
}

// Records the size and first cluster in the directory entry and flushes the table. A file that is
// not open for writing here is left alone, so a second close does nothing.
Outcome FatVolume::close(VolumeFile& file, Stamp when) {
    if (!file.writing_ || file.volume_ != this) return {};
    file.writing_ = false;
    std::lock_guard<std::mutex> lock(mutex_);
    // The place recorded here is the present one, as rename and replace update it while the file
    // is open.
    const auto w = writers_.find(file.serial_);
    if (w == writers_.end()) return {};
    const Writer place = w->second;
    writers_.erase(w);
    const auto at = directories_.find(place.parent);
    if (at == directories_.end() || place.index >= at->second.entries.size())
        return damaged("the entry is no longer there");
    Directory& d = at->second;
    Node& live = d.entries[place.index];
    DirEntry e;
    Outcome o = readEntry(d, live.slot, e);
    if (!o) return o;
    // 0 for a file without clusters. The cast loses nothing, as the highest cluster number is
    // 65525.
    e.firstCluster = static_cast<std::uint16_t>(file.clusters_.empty() ? 0 : file.clusters_[0]);
    e.size = file.size_;
    // A file that was opened but not written keeps its date and attributes.
    if (file.written_) {
        setStampOf(e, when);
        e.attributes |= kAttrArchive;
    }
    o = writeEntry(d, live.slot, e);
    if (!o) return o;
    live.firstCluster = e.firstCluster;
    live.size = e.size;
    live.date = e.date;
    live.time = e.time;
    live.attributes = e.attributes;
    return flushLocked();
}

Outcome FatVolume::flush() {
    std::lock_guard<std::mutex> lock(mutex_);
    return flushLocked();
}

// Writes the changed table sectors, joined into runs, from tableBytes_ to every copy. With sectors
// 0, 1 and 4 changed and two copies that makes four writes. The caller holds mutex_.
Outcome FatVolume::flushLocked() {
    if (!anyDirty_) return {};
    const Layout& l = layout_;
    const std::size_t bps = l.bytesPerSector;
    std::string why;
    for (std::size_t s = 0; s < dirtySectors_.size();) {
        if (!dirtySectors_[s]) {
            ++s;
            continue;
        }
        std::size_t e = s;
        while (e < dirtySectors_.size() && dirtySectors_[e]) ++e;
        for (unsigned k = 0; k < l.fatCount; ++k) {
            const std::uint64_t sector =
                std::uint64_t{l.fatStart} + std::uint64_t{k} * l.sectorsPerFat + s;
            if (!writeBytes(*source_, sector * bps, (e - s) * bps, tableBytes_.data() + s * bps,
                            why))
                return failed(why);
        }
        // Cleared only once each copy has the run, so a failure leaves its sectors marked as
        // changed.
        for (std::size_t i = s; i < e; ++i) dirtySectors_[i] = false;
        s = e;
    }
    anyDirty_ = false;
    return {};
}

} // namespace vlm::images::fat
