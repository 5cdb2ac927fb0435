/*
 * Checks the FAT reader against floppies built in memory. A test fills a FatBuilder or a plain
 * byte vector, may overwrite table entries or directory fields, and opens the bytes as a volume,
 * sometimes with a set of sectors that refuse to be read; then it lists and reads through that
 * volume. The cluster and sector numbers written out in the tests rest on the builder handing out
 * clusters in order from 2, so the order of the add calls matters. The two parameterized suites
 * start from one layout, damageable(), and separate damage that costs a single entry from damage
 * that costs the whole volume.
 */
#include "platform/images/fat_volume.h"
#include "support/fat_builder.h"
#include "support/memory_source.h"
#include "support/volume_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vlm::images::fat {
namespace {

using test::contentsOf;
using test::entryAt;
using test::FatBuilder;
using test::namesIn;
using test::pattern;
using test::volumeOf;

TEST(FatVolume, ReadsFilesAndDirectoriesOfAHandMadeFloppy) {
    FatBuilder b;
    const std::string big = pattern(5000); // ten clusters
    b.addFile(0, "README  Z  ", "readme bytes");
    const std::uint32_t sub = b.addDirectory(0, "SUB        ");
    b.addFile(sub, "BIG     DAT", big);
    b.addFile(sub, "EMPTY   TXT", "");
    Outcome o;
    auto v = volumeOf(b.bytes, o);
    ASSERT_TRUE(v) << o.why;
    EXPECT_EQ(v->fatBits(), 12);
    EXPECT_EQ(v->clusterBytes(), 512u);
    // The disk has 2880 sectors: 1 boot sector, two tables of 9 and a root of 224 entries of 32
    // bytes, which is 14 sectors. Data begins at sector 33, and 2880 - 33 leaves 2847 clusters of
    // one sector each.
    EXPECT_EQ(v->clusterCount(), 2847u);
    // Twelve in use: one for README.Z, one for SUB and ten for BIG.DAT, as 5000 / 512 rounds up to
    // 10. EMPTY.TXT takes none.
    EXPECT_EQ(v->freeClusters(), 2847u - 12u);
    EXPECT_EQ(v->freeBytes(), (2847u - 12u) * 512u);
    EXPECT_EQ(v->rootEntries(), 224u);
    EXPECT_EQ(v->totalBytes(), 1474560u);
    EXPECT_EQ(v->tableInUse(), 0u);
    EXPECT_EQ(namesIn(*v, FatVolume::root()), (std::vector<std::string>{"README.Z", "SUB"}));
    Node node;
    ASSERT_TRUE(entryAt(*v, "SUB", node));
    EXPECT_TRUE(node.directory());
    EXPECT_EQ(namesIn(*v, node), (std::vector<std::string>{"BIG.DAT", "EMPTY.TXT"}));
    ASSERT_TRUE(entryAt(*v, "sub\\big.dat", node)); // letter case does not matter
    EXPECT_EQ(node.size, 5000u);
    EXPECT_EQ(node.date, FatBuilder::kDate);
    EXPECT_EQ(node.time, FatBuilder::kTime);
    EXPECT_EQ(contentsOf(*v, "SUB\\BIG.DAT"), big);
    EXPECT_EQ(contentsOf(*v, "README.Z"), "readme bytes");
    EXPECT_EQ(contentsOf(*v, "SUB\\EMPTY.TXT"), "");
    // A file read in pieces at any offset, across clusters.
    VolumeFile file;
    ASSERT_TRUE(entryAt(*v, "SUB\\BIG.DAT", node));
    ASSERT_TRUE(v->openFile(node, file));
    std::string piece(1500, '\0');
    std::size_t got = 0;
    // Bytes 700 to 2199 begin inside the file's second cluster and end inside its fifth, so
    // neither end of the read falls on a cluster boundary.
    ASSERT_TRUE(file.read(700, piece.size(), reinterpret_cast<unsigned char*>(piece.data()), got));
    EXPECT_EQ(got, 1500u);
    EXPECT_EQ(piece, big.substr(700, 1500));
    ASSERT_TRUE(file.read(4990, 100, reinterpret_cast<unsigned char*>(piece.data()), got));
    EXPECT_EQ(got, 10u); // the end of the file
    // Reading at exactly the file's size is a success that yields no bytes, not a failure.
    ASSERT_TRUE(file.read(5000, 100, reinterpret_cast<unsigned char*>(piece.data()), got));
    EXPECT_EQ(got, 0u);
    // Names that are not there, and a path through a file.
    bool exists = true;
    // The return value tells whether the search could be made and `exists` what it found, so a
    // missing name is a success with `exists` false. Walking on through a file counts as missing
    // too, not as damage.
    EXPECT_TRUE(v->lookup({"NOPE.TXT"}, node, exists));
    EXPECT_FALSE(exists);
    EXPECT_TRUE(v->lookup({"README.Z", "X"}, node, exists));
    EXPECT_FALSE(exists);
}

TEST(FatVolume, ListsEntriesWithTheirShortNamesAndPassesOverTheRest) {
    FatBuilder b;
    unsigned char label[32] = {};
    std::memcpy(label, "VLM DISK 1 ", 11);
    // The volume attribute turns the entry into the disk's label: it comes back from label()
    // without its trailing blank and must not show up among the files.
    label[11] = kAttrVolume;
    b.addRaw(0, label);
    unsigned char longName[32] = {};
    // Without the attribute check this piece would pass for an ordinary entry, since 0x41 is the
    // letter A.
    longName[0] = 0x41;
    longName[11] = 0x0F; // a VFAT long-name piece
    longName[1] = 'l';
    b.addRaw(0, longName);
    b.addFile(0, "LONGFI~1TXT", "long");
    // A first byte of 0xE5 marks a deleted entry, so this name must not be listed.
    b.addFile(0, "\xE5GONE   TXT", "deleted");
    // A name that really begins with 0xE5 is stored with 0x05 in its place, or it would read as
    // deleted; the reader has to turn it back. The literal is split because B and C are hex digits
    // and would otherwise be taken into the escape.
    b.addFile(0,
              "\x05"
              "BC     TXT",
              "first byte E5");
    b.addFile(0,
              "L\x90"
              "AME   TXT",
              "accented"); // LÉAME.TXT
    b.addFile(0, "A B     TXT", "a blank inside a name");
    b.addFile(0, "AB.C       ", "a full stop inside the name field, which would read as AB.C");
    b.addFile(0, "CON     TXT", "a device name: the DOS layer keeps it from DOS");
    // Listed with its letters as stored, but a lookup ignores case, so this entry is hidden behind
    // the earlier LONGFI~1.TXT when opened by name.
    b.addFile(0, "longfi~1txt", "the second of one name");
    Outcome o;
    auto v = volumeOf(b.bytes, o);
    ASSERT_TRUE(v) << o.why;
    EXPECT_EQ(v->label(), "VLM DISK 1");
    EXPECT_EQ(namesIn(*v, FatVolume::root()),
              (std::vector<std::string>{"LONGFI~1.TXT",
                                        "\xE5"
                                        "BC.TXT",
                                        "L\x90"
                                        "AME.TXT",
                                        "CON.TXT", "longfi~1.txt"}));
    // A name finds the first entry of that name, as DOS does.
    EXPECT_EQ(contentsOf(*v, "LONGFI~1.TXT"), "long");
    EXPECT_EQ(contentsOf(*v, "\xE5"
                             "BC.TXT"),
              "first byte E5");
}

// Damage of one entry, and what opening that entry says; the volume and its other entries
// read on.
struct EntryDamage {
    // Serves both as the failure message and, with its blanks replaced, as the test's name, so it
    // has to be unique within the table.
    const char* what;
    std::function<void(FatBuilder&)> apply;
    const char* path; // the entry it touches
    // Compared word for word with the reason given, so a change to the reader's wording has to be
    // made here as well.
    const char* why;
};

class FatVolumeEntryDamage : public ::testing::TestWithParam<EntryDamage> {};

// ONE.TXT clusters 2 to 4, SUB cluster 5, SUB\TWO.TXT clusters 6 and 7, KEEP.TXT 8 and 9.
FatBuilder damageable() {
    FatBuilder b;
    // 1500 bytes fill two clusters and 476 bytes of a third. The damage table below relies on that
    // exact size and on the order of these calls.
    b.addFile(0, "ONE     TXT", pattern(1500));
    const std::uint32_t sub = b.addDirectory(0, "SUB        ");
    b.addFile(sub, "TWO     TXT", pattern(700, 1));
    b.addFile(0, "KEEP    TXT", pattern(900, 2));
    return b;
}

TEST_P(FatVolumeEntryDamage, RefusesThatEntryAlone) {
    FatBuilder b = damageable();
    GetParam().apply(b);
    Outcome o;
    auto v = volumeOf(b.bytes, o);
    ASSERT_TRUE(v) << GetParam().what << ": " << o.why;
    std::string out, why;
    Node node;
    // The damaged entry must still be found by name: the refusal belongs to opening or listing it,
    // not to the lookup.
    ASSERT_TRUE(entryAt(*v, GetParam().path, node));
    bool refusedThere = false;
    // A directory is refused by list(), which gives an Outcome whose kind can be checked; a file
    // is refused while its contents are read, and that helper hands back only the reason.
    if (node.directory()) {
        std::vector<Node> entries;
        o = v->list(node, entries);
        refusedThere = !o;
        why = o.why;
        EXPECT_EQ(o.refusal, Refusal::Damaged);
    } else {
        refusedThere = !contentsOf(*v, GetParam().path, out, why);
    }
    EXPECT_TRUE(refusedThere) << GetParam().what;
    EXPECT_EQ(why, GetParam().why) << GetParam().what;
    // KEEP.TXT lies behind the damaged clusters and shares none of them, so it shows that the rest
    // of the disk still reads.
    EXPECT_EQ(contentsOf(*v, "KEEP.TXT"), pattern(900, 2)) << GetParam().what;
}

// In a directory entry, offset 26 holds the first cluster and offset 28 the size. ONE.TXT is root
// entry 0 and SUB root entry 1. The looping chain is refused although its three clusters would
// cover the 1500 bytes, so a chain is followed to its end and not merely as far as the size asks.
// 0xFF0 is 4080, past the last cluster, 2848, yet below the bad-cluster mark 0xFF7. A size of 1537
// is one byte more than three clusters hold.
INSTANTIATE_TEST_SUITE_P(
    Table, FatVolumeEntryDamage,
    ::testing::Values(
        EntryDamage{"chain loops", [](FatBuilder& b) { b.setFat(4, 2); }, "ONE.TXT",
                    "a cluster chain loops"},
        EntryDamage{"chain meets a free cluster", [](FatBuilder& b) { b.setFat(3, 0); }, "ONE.TXT",
                    "a cluster chain meets a free cluster"},
        EntryDamage{"chain leaves the data area", [](FatBuilder& b) { b.setFat(3, 0xFF0); },
                    "ONE.TXT", "a cluster chain leaves the data area"},
        EntryDamage{"chain meets a bad cluster", [](FatBuilder& b) { b.setFat(3, 0xFF7); },
                    "ONE.TXT", "a cluster chain meets a bad cluster"},
        EntryDamage{"first cluster 1", [](FatBuilder& b) { b.put16(b.entryAt(0, 0) + 26, 1); },
                    "ONE.TXT", "a cluster chain leaves the data area"},
        EntryDamage{"file longer than its chain",
                    [](FatBuilder& b) { b.put32(b.entryAt(0, 0) + 28, 1537); }, "ONE.TXT",
                    "a file is longer than its cluster chain"},
        EntryDamage{"file of bytes without a chain",
                    [](FatBuilder& b) { b.put16(b.entryAt(0, 0) + 26, 0); }, "ONE.TXT",
                    "a cluster chain meets a free cluster"},
        EntryDamage{"a file in a subdirectory", [](FatBuilder& b) { b.setFat(7, 0); },
                    "SUB\\TWO.TXT", "a cluster chain meets a free cluster"},
        EntryDamage{"directory without a cluster",
                    [](FatBuilder& b) { b.put16(b.entryAt(0, 1) + 26, 0); }, "SUB",
                    "a directory has no cluster"},
        EntryDamage{"directory chain loops", [](FatBuilder& b) { b.setFat(5, 5); }, "SUB",
                    "a cluster chain loops"}),
    [](const ::testing::TestParamInfo<EntryDamage>& info) {
        std::string name;
        // Test names may hold only letters, digits and underscores, so "first cluster 1" becomes
        // "first_cluster_1". The cast matters because isalnum is undefined for negative char
        // values.
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// Damage that leaves no volume to read, and what the refusal says.
struct VolumeDamage {
    const char* what;
    std::function<void(FatBuilder&)> apply;
    // The rows expect NotFat where the boot sector is absent or describes no usable layout, and
    // Damaged where the layout is plausible but the table or the root directory does not measure
    // up to it.
    Refusal kind;
};

class FatVolumeRefusal : public ::testing::TestWithParam<VolumeDamage> {};

TEST_P(FatVolumeRefusal, IsRefusedWithAReasonWithoutReadingOutsideTheDisk) {
    FatBuilder b = damageable();
    GetParam().apply(b);
    Outcome o;
    auto v = volumeOf(b.bytes, o);
    EXPECT_FALSE(v) << GetParam().what;
    // Both ways of noticing a refusal have to agree: no volume comes back, and the Outcome is
    // false with a kind and a reason.
    EXPECT_FALSE(o) << GetParam().what;
    EXPECT_EQ(o.refusal, GetParam().kind) << GetParam().what << ": " << o.why;
    EXPECT_FALSE(o.why.empty());
}

// The offsets are fields of the boot sector's parameter block: 11 bytes per sector, 13 sectors per
// cluster, 14 reserved sectors, 16 tables, 17 root entries, 19 total sectors, 21 media byte, 22
// sectors per table. A total of 20 sectors ends inside the root, which runs from 19 to 32, and so
// does a file cut to 30 sectors. A table of one sector holds 341 whole entries of 12 bits, for
// more than 2800 clusters.
INSTANTIATE_TEST_SUITE_P(
    Table, FatVolumeRefusal,
    ::testing::Values(
        VolumeDamage{"empty", [](FatBuilder& b) { b.bytes.clear(); }, Refusal::NotFat},
        VolumeDamage{"no boot sector", [](FatBuilder& b) { b.bytes.resize(300); }, Refusal::NotFat},
        VolumeDamage{"text", [](FatBuilder& b) { b.bytes.assign(2000, 'x'); }, Refusal::NotFat},
        VolumeDamage{"zero bytes per sector", [](FatBuilder& b) { b.put16(11, 0); },
                     Refusal::NotFat},
        VolumeDamage{"odd bytes per sector", [](FatBuilder& b) { b.put16(11, 700); },
                     Refusal::NotFat},
        VolumeDamage{"three sectors a cluster", [](FatBuilder& b) { b.bytes[13] = 3; },
                     Refusal::NotFat},
        VolumeDamage{"no reserved sector", [](FatBuilder& b) { b.put16(14, 0); }, Refusal::NotFat},
        VolumeDamage{"no table", [](FatBuilder& b) { b.bytes[16] = 0; }, Refusal::NotFat},
        VolumeDamage{"no root entries", [](FatBuilder& b) { b.put16(17, 0); }, Refusal::NotFat},
        VolumeDamage{"bad media byte", [](FatBuilder& b) { b.bytes[21] = 0x12; }, Refusal::NotFat},
        VolumeDamage{"data area before the root's end", [](FatBuilder& b) { b.put16(19, 20); },
                     Refusal::NotFat},
        VolumeDamage{"table too small", [](FatBuilder& b) { b.put16(22, 1); }, Refusal::Damaged},
        VolumeDamage{"cut before the root directory's end",
                     [](FatBuilder& b) { b.bytes.resize(30 * 512); }, Refusal::Damaged}),
    [](const ::testing::TestParamInfo<VolumeDamage>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(FatVolume, FilesThatShareClustersAreReadAsDosReadsThem) {
    // TWO.TXT's entry points into ONE.TXT's chain: each reads its own chain, and neither
    // refuses the disk.
    FatBuilder b = damageable();
    // SUB's cluster is 5, and TWO.TXT is its entry 2, after the two entries for the directory
    // itself and its parent. Starting at cluster 3, its chain is 3, 4, end: 1024 bytes, enough for
    // a size of 900.
    b.put16(b.entryAt(5, 2) + 26, 3);
    b.put32(b.entryAt(5, 2) + 28, 900);
    Outcome o;
    auto v = volumeOf(b.bytes, o);
    ASSERT_TRUE(v) << o.why;
    EXPECT_EQ(contentsOf(*v, "ONE.TXT"), pattern(1500));
    // Cluster 3 begins 512 bytes into ONE.TXT, so TWO.TXT now reads that file's bytes 512 to 1411.
    EXPECT_EQ(contentsOf(*v, "SUB\\TWO.TXT"), pattern(1500).substr(512, 900));
}

TEST(FatVolume, ADirectoryThatHoldsItselfListsWithoutEnd) {
    FatBuilder b = damageable();
    // TWO.TXT becomes a directory entry pointing at SUB's own cluster.
    b.bytes[b.entryAt(5, 2) + 11] = kAttrDirectory;
    b.put16(b.entryAt(5, 2) + 26, 5);
    Outcome o;
    auto v = volumeOf(b.bytes, o);
    ASSERT_TRUE(v) << o.why;
    Node inner;
    // Each TWO.TXT leads back to cluster 5, so a path may go as deep as it likes. Only the names
    // in the path are followed, and a listing reads one level, which is why neither runs on
    // forever.
    ASSERT_TRUE(entryAt(*v, "SUB\\TWO.TXT\\TWO.TXT\\TWO.TXT", inner));
    EXPECT_EQ(namesIn(*v, inner), (std::vector<std::string>{"TWO.TXT"}));
}

TEST(FatVolume, TheSecondTableIsUsedWhereTheFirstIsUnreadable) {
    FatBuilder b = damageable();
    const std::string one = pattern(1500);
    // Eight clusters are taken: ONE.TXT 3, SUB 1, TWO.TXT 2 and KEEP.TXT 2.
    const std::uint32_t free = 2847 - 8;
    {
        // The first table zeroed: it has lost its media mark, the second is read.
        FatBuilder zeroed = b;
        // Sectors 1 to 9 are the first copy; the fill stops at byte 5120, where the second begins.
        std::fill(zeroed.bytes.begin() + 512, zeroed.bytes.begin() + 512 * 10, 0);
        Outcome o;
        auto v = volumeOf(zeroed.bytes, o);
        ASSERT_TRUE(v) << o.why;
        EXPECT_EQ(v->tableInUse(), 1u);
        EXPECT_EQ(v->freeClusters(), free);
        EXPECT_EQ(contentsOf(*v, "ONE.TXT"), one);
        EXPECT_EQ(contentsOf(*v, "SUB\\TWO.TXT"), pattern(700, 1));
    }
    {
        // The first table's first sector cannot be read, and with it its media mark: the
        // second is read.
        Outcome o;
        auto v = volumeOf(b.bytes, o, {1});
        ASSERT_TRUE(v) << o.why;
        EXPECT_EQ(v->tableInUse(), 1u);
        EXPECT_EQ(v->freeClusters(), free);
        EXPECT_EQ(contentsOf(*v, "ONE.TXT"), one);
    }
    {
        // A later sector of the first table cannot be read: the first stays in use, that
        // sector comes from the second. LONG.DAT's chain runs through it (clusters 341 on).
        FatBuilder more = b;
        // The file takes clusters 10 to 409. The entry of cluster 341 begins at byte 511 of the
        // table, so it straddles the readable and the unreadable sector and needs bytes from both
        // copies.
        more.addFile(0, "LONG    DAT", pattern(400 * 512, 3));
        Outcome o;
        auto v = volumeOf(more.bytes, o, {2});
        ASSERT_TRUE(v) << o.why;
        EXPECT_EQ(v->tableInUse(), 0u);
        EXPECT_EQ(v->freeClusters(), free - 400);
        EXPECT_EQ(contentsOf(*v, "LONG.DAT"), pattern(400 * 512, 3));
    }
    {
        // A chain broken in the first table alone is read from the second.
        FatBuilder broken = b;
        // The bytes are changed directly so that the second copy keeps the sound chain. An entry
        // takes one and a half bytes, so cluster 3's begins in the middle of byte 4, which it
        // shares with cluster 2's.
        const std::size_t at = FatBuilder::kFatOffset + 3 * 3 / 2; // cluster 3, first copy
        // Byte 4 held 0x40: the 4 is the low digit of cluster 3's link to cluster 4, the 0 the
        // high digit of cluster 2's link to 3. Afterwards cluster 2 still leads to 3, but 3 reads
        // as free.
        broken.bytes[at] = 0, broken.bytes[at + 1] &= 0xF0;
        Outcome o;
        auto v = volumeOf(broken.bytes, o);
        ASSERT_TRUE(v) << o.why;
        EXPECT_EQ(v->tableInUse(), 0u);
        EXPECT_EQ(contentsOf(*v, "ONE.TXT"), one);
    }
    {
        // No copy of the table can be read.
        std::set<std::uint64_t> tables;
        // Sectors 1 to 18 are both copies, nine sectors each.
        for (std::uint64_t s = 1; s <= 18; ++s) tables.insert(s);
        Outcome o;
        EXPECT_FALSE(volumeOf(b.bytes, o, tables));
        EXPECT_EQ(o.refusal, Refusal::Unreadable);
        EXPECT_EQ(o.why, "the allocation tables cannot be read: sector 1 cannot be read");
    }
}

TEST(FatVolume, AnUnreadableSectorRefusesWhatLiesOnIt) {
    FatBuilder b = damageable();
    // Cluster 3 (ONE.TXT's second) is sector 33 + 1; SUB's cluster 5 is sector 36; the root
    // begins at sector 19.
    Outcome o;
    // Opening succeeds because it does not depend on the data sectors of files and subdirectories;
    // those matter once their entry is read.
    auto v = volumeOf(b.bytes, o, {34, 36});
    ASSERT_TRUE(v) << o.why;
    std::string out, why;
    EXPECT_FALSE(contentsOf(*v, "ONE.TXT", out, why));
    EXPECT_EQ(why, "sector 34 cannot be read");
    Node sub;
    ASSERT_TRUE(entryAt(*v, "SUB", sub));
    std::vector<Node> entries;
    o = v->list(sub, entries);
    EXPECT_EQ(o.refusal, Refusal::Unreadable);
    EXPECT_EQ(contentsOf(*v, "KEEP.TXT"), pattern(900, 2));

    // Without the root there is nothing to look names up from, so here the opening itself fails.
    EXPECT_FALSE(volumeOf(b.bytes, o, {19}));
    EXPECT_EQ(o.why, "the root directory cannot be read: sector 19 cannot be read");
}

TEST(FatVolume, ADisketteOfDosOneWithoutParameterBlockIsReadByItsMediaByte) {
    // A 160 KB disk: one side, 8 sectors a track, FATs at 1 and 2, root at 3 to 6.
    std::vector<unsigned char> bytes(160 * 1024, 0);
    // Sector 0 stays zero, so the media byte 0xFE at the head of each table is all that tells the
    // layout.
    for (std::size_t fat : {512u, 1024u})
        bytes[fat] = 0xFE, bytes[fat + 1] = 0xFF, bytes[fat + 2] = 0xFF;
    bytes[1024 + 3] = bytes[512 + 3] = 0xFF,
                 bytes[512 + 4] = bytes[1024 + 4] = 0x0F; // cluster 2: end
    unsigned char* entry = bytes.data() + 3 * 512;
    std::memcpy(entry, "COMMAND COM", 11);
    // Only the low bytes of first cluster and size are set; the rest of the entry is already zero.
    entry[26] = 2, entry[28] = 5;
    std::memcpy(bytes.data() + 7 * 512, "hello", 5);
    Outcome o;
    auto v = volumeOf(bytes, o);
    ASSERT_TRUE(v) << o.why;
    // 160 KB is 320 sectors, and the data area starts at sector 7, which leaves 313 clusters.
    EXPECT_EQ(v->clusterCount(), 313u);
    EXPECT_EQ(v->rootEntries(), 64u);
    EXPECT_EQ(contentsOf(*v, "COMMAND.COM"), "hello");
    // The same bytes in a file of another size are no such disk.
    bytes.resize(170 * 1024);
    EXPECT_FALSE(volumeOf(bytes, o));
    EXPECT_EQ(o.refusal, Refusal::NotFat);
}

TEST(FatVolume, ReadsEachRunOfClustersAtOnce) {
    FatBuilder b;
    b.addFile(0, "BIG     DAT", pattern(40 * 512)); // forty clusters one after another
    auto source = std::make_unique<test::MemorySource>(b.bytes);
    // The volume takes ownership of the source, so this pointer is good only while `v` lives.
    test::MemorySource* counted = source.get();
    Outcome o;
    auto v = FatVolume::open(std::move(source), o);
    ASSERT_TRUE(v) << o.why;
    // Taken after opening, so that the reads of boot sector, tables and root do not count. The
    // single read left is the file's data: finding the name and following the chain must cost
    // none.
    const std::size_t before = counted->reads;
    EXPECT_EQ(contentsOf(*v, "BIG.DAT"), pattern(40 * 512));
    EXPECT_EQ(counted->reads - before, 1u);
}

} // namespace
} // namespace vlm::images::fat
