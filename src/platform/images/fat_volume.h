// A FAT12 or FAT16 volume on a sector source, read in place and, on a source that takes
// writes, written in place: its geometry and free room, its directories entry by entry, and
// its files by their cluster chains. Nothing of it is copied elsewhere; directories are read
// when first looked at and kept while the volume lives, so that a directory of any size is
// listed and searched in time proportional to it.
//
// Damage stays with what it touches. A file whose chain leaves the data area, meets a free
// or bad cluster, loops, or is shorter than the file refuses that file alone (and is read
// from another copy of the table when that copy's chain is whole); a directory whose chain
// is broken refuses that directory alone. The first table is used unless it is unreadable:
// a table without its media mark (zeroed, say) gives way to the next copy that has one, and
// a sector of it that cannot be read is taken from another copy.
//
// Writing keeps the volume as DOS keeps it: 8.3 names in their directory entries (long-name
// pieces of an entry that is renamed or removed go with it), every copy of the allocation
// table the same, free clusters taken next after the last one taken, the dates and times
// the caller gives. A volume whose copies of the table differ, or whose table cannot be read
// in full, is not written (its damage would spread to the copy that is whole).
//
// Threads: every operation takes the volume's lock, except the reading and writing of the
// data of an open file (a VolumeFile belongs to one thread at a time), which takes it only
// to allocate clusters. So several files may be written at once, each by its own thread,
// while the directory work is done by another.
#pragma once

#include "platform/images/fat_records.h"
#include "platform/images/image_outcome.h"
#include "platform/images/sector_source.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace vlm::images::fat {

// An entry of a directory as the volume holds it.
struct Node {
    std::string name; // 8.3, code page 437 bytes ("README.Z")
    std::uint8_t attributes = 0;
    std::uint32_t size = 0; // as the entry gives it (0 for a directory)
    std::uint16_t date = 0; // DOS date and time words as stored
    std::uint16_t time = 0;
    std::uint32_t firstCluster = 0; // 0 for an empty file
    bool isRoot = false;            // the root directory, which has no cluster
    // Where the entry stands: the first cluster of its directory (0 for the root), its
    // place among the directory's entries as the volume keeps them, and its slot there.
    std::uint32_t parent = 0;
    std::size_t index = 0;
    std::uint32_t slot = 0;
    std::uint32_t nameStart = 0; // the first slot of its long-name pieces (slot when none)
    // A number of the file, unique in the volume and kept through renames: what the rule
    // against writing a file open for reading compares.
    std::uint64_t serial = 0;
    bool directory() const { return (attributes & kAttrDirectory) != 0; }
};

// A DOS date and time of last change, as the words of a directory entry.
struct Stamp {
    std::uint16_t date = 0;
    std::uint16_t time = 0;
};

class FatVolume;

// An open file of a volume: its checked chain, read at any offset, and written when it was
// opened for writing.
class VolumeFile {
  public:
    VolumeFile() = default;
    std::uint32_t size() const { return size_; }
    std::uint64_t serial() const { return serial_; }
    bool writing() const { return writing_; }
    // Reads up to `count` bytes from `offset` (fewer at the end of the file) and sets `got`.
    // False with the reason when a sector cannot be read.
    Outcome read(std::uint64_t offset, std::size_t count, unsigned char* out, std::size_t& got);

  private:
    friend class FatVolume;
    FatVolume* volume_ = nullptr;
    std::uint32_t size_ = 0;
    std::vector<std::uint32_t> clusters_;
    std::uint64_t serial_ = 0;
    bool writing_ = false;
    bool written_ = false;
};

class FatVolume {
  public:
    // Reads the boot sector, the allocation tables and the root directory. Null with the
    // refusal when the source holds no FAT12 or FAT16 volume or one whose tables or root
    // directory cannot be read.
    static std::unique_ptr<FatVolume> open(std::unique_ptr<SectorSource> source, Outcome& outcome);
    ~FatVolume();

    const Layout& layout() const { return layout_; }
    int fatBits() const { return layout_.fatBits; }
    std::uint32_t clusterBytes() const { return layout_.clusterBytes; }
    std::uint32_t clusterCount() const { return layout_.clusterCount; }
    std::uint32_t freeClusters() const;
    std::uint64_t freeBytes() const { return std::uint64_t{freeClusters()} * layout_.clusterBytes; }
    std::uint64_t totalBytes() const { return layout_.totalBytes(); }
    std::uint32_t rootEntries() const { return layout_.rootEntries; }
    // The root directory's volume label, trailing blanks cut ("" when it has none).
    const std::string& label() const { return label_; }
    // The copy of the table in use (0 for the first) and the one the volume holds.
    unsigned tableInUse() const { return tableInUse_; }
    std::vector<std::uint32_t> table() const;
    SectorSource& source() { return *source_; }
    // A number of the volume, unique in the program.
    std::uint64_t id() const { return id_; }

    static Node root();

    // The entries of a directory in the order they stand: every entry in use that has an 8.3
    // name, the dot entries, long-name pieces and labels aside. False with the reason when
    // the directory's own chain is broken or a sector of it cannot be read.
    Outcome list(const Node& directory, std::vector<Node>& entries);
    // The first entry of a directory of that name (A to Z compared without case); `exists`
    // is false when there is none.
    Outcome find(const Node& directory, const std::string& name, Node& found, bool& exists);
    // The entry a path of names from the root leads to ("SUB", "README.Z"); the root for
    // no names. `exists` is false when a name is not there or a name on the way is no
    // directory.
    Outcome lookup(const std::vector<std::string>& names, Node& found, bool& exists);

    // Checks the chain of a file entry and opens it for reading. Damaged with the reason
    // when the chain is broken in every copy of the table.
    Outcome openFile(const Node& file, VolumeFile& out);

    // The clusters of a chain from `first`, checked in the table in use (then in the other
    // copies): in the data area, no free or bad cluster, no loop, and at least `needed`
    // clusters. Damaged with the reason otherwise.
    Outcome chain(std::uint32_t first, std::uint64_t neededBytes,
                  std::vector<std::uint32_t>& out) const;

    // ---- changes (refused with ReadOnly on a source that takes no writes) ----
    // Whether the volume takes changes, with the reason when it does not; the source is
    // readied for writes (its work copy made) by the first call.
    Outcome writable();
    // A new entry in a directory: a file of no bytes, or a directory with its "." and ".."
    // entries in a cluster of its own. The name is an 8.3 name the caller checked is not
    // there. NoRoom when no entry or cluster is left.
    Outcome createFile(const Node& directory, const std::string& name, std::uint8_t attributes,
                       Stamp when, Node& made);
    Outcome makeDirectory(const Node& directory, const std::string& name, Stamp when, Node& made);
    // Removes a file's entry and frees its clusters.
    Outcome removeFile(const Node& file);
    // Gives an entry another name, in its own directory or (a file) in another one.
    Outcome rename(const Node& entry, const Node& directory, const std::string& name, Node& moved);
    // Puts the file `from` in the place of the file `to` in one step: `to`'s entry (its
    // name, long name and attributes) takes `from`'s clusters, size, date and time, `to`'s
    // old clusters are freed and `from`'s entry goes.
    Outcome replace(const Node& from, const Node& to, Node& replaced);
    Outcome setStamp(const Node& entry, Stamp when);
    // Opens an existing file for reading and writing; a file open for writing is not opened
    // again for writing.
    Outcome openForWriting(const Node& file, VolumeFile& out);
    // True while a file with this serial is open for writing.
    bool isOpenForWriting(std::uint64_t serial) const;
    // Writes bytes of an open file at an offset, growing it (the bytes between its end and
    // a later offset read as zeros); `done` is how many were written, fewer than asked for
    // when the disk is full (NoRoom then).
    Outcome write(VolumeFile& file, std::uint64_t offset, const unsigned char* data,
                  std::size_t count, std::size_t& done);
    // Closes a file opened for writing: its entry gets its size and first cluster, and the
    // stamp (and the archive attribute) when it was written to.
    Outcome close(VolumeFile& file, Stamp when);
    // Puts every change of the tables on the source.
    Outcome flush();

  private:
    friend class VolumeFile;
    struct Directory {
        // In the order they stand; an entry removed keeps its place with no name.
        std::vector<Node> entries;
        // Names upper-cased to the first entry of each, built at the first find.
        std::unordered_map<std::string, std::size_t> byKey;
        bool indexed = false;
        bool duplicates = false; // two entries of one name were read
        // Where its entries stand: its chain (none for the root), how many slots its
        // sectors hold, the slot of the end mark (capacity when it has none), and the
        // slots of removed entries before it.
        std::vector<std::uint32_t> clusters;
        std::uint32_t capacity = 0;
        std::uint32_t end = 0;
        std::set<std::uint32_t> freeSlots;
    };

    FatVolume();
    Outcome readTables();
    Outcome readDirectory(const Node& directory, Directory& out);
    Outcome chainIn(const std::vector<std::uint32_t>& table, std::uint32_t first,
                    std::uint64_t neededBytes, std::vector<std::uint32_t>& out) const;
    Outcome chainLocked(std::uint32_t first, std::uint64_t neededBytes,
                        std::vector<std::uint32_t>& out) const;
    // The cached directory of a node, read when first asked for (lock held).
    Outcome directoryOf(const Node& directory, Directory*& out);
    Outcome findLocked(const Node& directory, const std::string& name, Node& found, bool& exists);
    // The live node a caller's copy stands for; Damaged when it is gone.
    Outcome liveNode(const Node& entry, Directory*& directory, Node*& live);
    // The live node of a file that may be changed: the volume writable, the node a file
    // and no stream writing it.
    Outcome closedFileLocked(const Node& file, Directory*& directory, Node*& live);

    // Writing (lock held).
    Outcome writableLocked();
    Outcome failed(const std::string& why);
    void setTableEntry(std::uint32_t cluster, std::uint32_t value);
    // Takes a free cluster, the one after `after` when it is free; 0 when none is left.
    std::uint32_t takeCluster(std::uint32_t after);
    void freeChain(std::uint32_t first);
    Outcome zeroCluster(std::uint32_t cluster);
    std::uint64_t slotOffset(const Directory& d, std::uint32_t slot) const;
    Outcome readEntry(const Directory& d, std::uint32_t slot, DirEntry& out);
    Outcome writeEntry(const Directory& d, std::uint32_t slot, const DirEntry& entry);
    Outcome markDeleted(Directory& d, std::uint32_t from, std::uint32_t to);
    Outcome takeSlot(Directory& d, std::uint32_t& slot);
    Outcome addEntry(Directory& d, std::uint32_t parent, const DirEntry& e, const std::string& name,
                     std::uint64_t serial, Node& made);
    void forget(Directory& d, Node& live);
    void index(Directory& d, std::size_t at);
    Outcome flushLocked();

    mutable std::mutex mutex_;
    std::unique_ptr<SectorSource> source_;
    BootSector boot_;
    Layout layout_;
    std::vector<std::uint32_t> table_;               // the table in use, readable parts merged
    std::vector<std::vector<std::uint32_t>> copies_; // every copy as it stands
    unsigned tableInUse_ = 0;
    std::uint32_t freeClusters_ = 0;
    std::string label_;
    std::unordered_map<std::uint32_t, Directory> directories_; // by first cluster, 0 the root's
    std::uint64_t id_ = 0;
    std::uint64_t nextSerial_ = 1;

    // The state of writing: whether it was readied (and why not), the table's bytes as they
    // go to every copy and the sectors of it changed since the last flush, the cluster to
    // look at first for a free one, and the files open for writing.
    bool writeChecked_ = false;
    Outcome writeOutcome_;
    std::vector<unsigned char> tableBytes_;
    std::vector<bool> dirtySectors_;
    bool anyDirty_ = false;
    std::uint32_t nextFree_ = 2;
    struct Writer {
        std::uint32_t parent = 0; // where its entry stands now
        std::size_t index = 0;
    };
    std::unordered_map<std::uint64_t, Writer> writers_; // by serial
};

} // namespace vlm::images::fat
