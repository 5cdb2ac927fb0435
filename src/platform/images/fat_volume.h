// A FAT12 or FAT16 volume read in place from a sector source: its geometry and free room,
// its directories entry by entry, and its files by their cluster chains. Nothing of it is
// copied elsewhere; directories are read when first looked at and kept while the volume
// lives, so that a directory of any size is listed and searched in time proportional to it.
//
// Damage stays with what it touches. A file whose chain leaves the data area, meets a free
// or bad cluster, loops, or is shorter than the file refuses that file alone (and is read
// from another copy of the table when that copy's chain is whole); a directory whose chain
// is broken refuses that directory alone. The first table is used unless it is unreadable:
// a table without its media mark (zeroed, say) gives way to the next copy that has one, and
// a sector of it that cannot be read is taken from another copy.
#pragma once

#include "platform/images/fat_records.h"
#include "platform/images/image_outcome.h"
#include "platform/images/sector_source.h"

#include <cstdint>
#include <memory>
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
    bool directory() const { return (attributes & kAttrDirectory) != 0; }
};

class FatVolume;

// An open file of a volume: its checked chain, read at any offset.
class VolumeFile {
  public:
    VolumeFile() = default;
    std::uint32_t size() const { return size_; }
    // Reads up to `count` bytes from `offset` (fewer at the end of the file) and sets `got`.
    // False with the reason when a sector cannot be read.
    Outcome read(std::uint64_t offset, std::size_t count, unsigned char* out, std::size_t& got);

  private:
    friend class FatVolume;
    FatVolume* volume_ = nullptr;
    std::uint32_t size_ = 0;
    std::vector<std::uint32_t> clusters_;
};

class FatVolume {
  public:
    // Reads the boot sector, the allocation tables and the root directory. Null with the
    // refusal when the source holds no FAT12 or FAT16 volume or one whose tables or root
    // directory cannot be read.
    static std::unique_ptr<FatVolume> open(std::unique_ptr<SectorSource> source, Outcome& outcome);

    const Layout& layout() const { return layout_; }
    int fatBits() const { return layout_.fatBits; }
    std::uint32_t clusterBytes() const { return layout_.clusterBytes; }
    std::uint32_t clusterCount() const { return layout_.clusterCount; }
    std::uint32_t freeClusters() const { return freeClusters_; }
    std::uint64_t freeBytes() const { return std::uint64_t{freeClusters_} * layout_.clusterBytes; }
    std::uint64_t totalBytes() const { return layout_.totalBytes(); }
    std::uint32_t rootEntries() const { return layout_.rootEntries; }
    // The root directory's volume label, trailing blanks cut ("" when it has none).
    const std::string& label() const { return label_; }
    // The copy of the table in use (0 for the first) and the one the volume holds.
    unsigned tableInUse() const { return tableInUse_; }
    const std::vector<std::uint32_t>& table() const { return table_; }
    SectorSource& source() { return *source_; }

    static Node root();

    // The entries of a directory in the order they stand: every entry in use that has an 8.3
    // name, the dot entries, long-name pieces and labels aside. False with the reason when
    // the directory's own chain is broken or a sector of it cannot be read; `entries` then
    // points at nothing.
    Outcome list(const Node& directory, const std::vector<Node>*& entries);
    // The first entry of a directory of that name (A to Z compared without case); `found`
    // is null when there is none.
    Outcome find(const Node& directory, const std::string& name, const Node*& found);
    // The entry a path of names from the root leads to ("SUB", "README.Z"); the root for
    // no names. `exists` is false when a name is not there or a name on the way is no
    // directory.
    Outcome lookup(const std::vector<std::string>& names, Node& found, bool& exists);

    // Checks the chain of a file entry and opens it. Damaged with the reason when the chain
    // is broken in every copy of the table.
    Outcome openFile(const Node& file, VolumeFile& out);

    // The clusters of a chain from `first`, checked in the table in use (then in the other
    // copies): in the data area, no free or bad cluster, no loop, and at least `needed`
    // clusters. Damaged with the reason otherwise.
    Outcome chain(std::uint32_t first, std::uint64_t neededBytes,
                  std::vector<std::uint32_t>& out) const;

  private:
    friend class VolumeFile;
    struct Directory {
        std::vector<Node> entries;
        // Names upper-cased to the first entry of each, built at the first find.
        std::unordered_map<std::string, std::size_t> byKey;
        bool indexed = false;
    };

    FatVolume() = default;
    Outcome readTables();
    Outcome readDirectory(const Node& directory, Directory& out);
    Outcome chainIn(const std::vector<std::uint32_t>& table, std::uint32_t first,
                    std::uint64_t neededBytes, std::vector<std::uint32_t>& out) const;

    std::unique_ptr<SectorSource> source_;
    BootSector boot_;
    Layout layout_;
    std::vector<std::uint32_t> table_;               // the table in use, readable parts merged
    std::vector<std::vector<std::uint32_t>> copies_; // every copy as it stands
    unsigned tableInUse_ = 0;
    std::uint32_t freeClusters_ = 0;
    std::string label_;
    std::unordered_map<std::uint32_t, Directory> directories_; // by first cluster, 0 the root's
};

} // namespace vlm::images::fat
