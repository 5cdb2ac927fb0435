/*
 * Tests the FAT reader on images built by hand, on the same kind of image with one thing damaged,
 * on one huge directory, and on images that mkfs.fat and mtools wrote. readImage turns raw bytes
 * into an Image with its entries, and the helpers find() and contents() then look up an entry and
 * follow its clusters. The Image does not stand alone: contents() needs the very bytes it was read
 * from. loadImage is tested for the step before, where the host file itself cannot be had.
 */
#include "platform/images/fat_image.h"
#include "support/fat_builder.h"
#include "support/host_files.h"
#include "support/host_tools.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vlm::fat {
namespace {

using test::FatBuilder;

// The path must match exactly, in upper case and with backslashes. The pointer leads into
// image.entries, so it holds only until the image is read again or goes away; null means no such
// entry.
const Entry* find(const Image& image, const std::string& dosPath) {
    for (const Entry& e : image.entries)
        if (e.dosPath == dosPath) return &e;
    return nullptr;
}

// appendFileData adds to what the vector already holds, so it starts empty here. An entry of size
// 0 gives an empty string.
std::string contents(const std::vector<unsigned char>& bytes, const Image& image, const Entry& e) {
    std::vector<unsigned char> out;
    appendFileData(bytes, image, e, out);
    return std::string(out.begin(), out.end());
}

// Lower-case text that repeats only every 169 bytes (7 * 169 + 13 = 1196 = 46 * 26). As 169 does
// not divide 512, neighbouring clusters differ and a reader that swaps or repeats one is caught.
// It begins "aho": 0, 7, 14.
std::string pattern(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + (i * 7 + i / 13) % 26);
    return s;
}

TEST(FatImage, ReadsFilesAndDirectoriesOfAHandMadeFloppy) {
    FatBuilder b;
    const std::string big = pattern(5000); // ten clusters
    // Names are given as the 11 bytes of a directory entry, 8 for the name and 3 for the
    // extension, filled with blanks and without the full stop. The first argument is the parent
    // directory, 0 for the root.
    b.addFile(0, "README  Z  ", "readme bytes");
    const std::uint32_t sub = b.addDirectory(0, "SUB        ");
    b.addFile(sub, "BIG     DAT", big);
    b.addFile(sub, "EMPTY   TXT", "");
    Image image;
    std::string why;
    ASSERT_TRUE(readImage(b.bytes, image, why)) << why;
    EXPECT_EQ(image.fatBits, 12);
    EXPECT_EQ(image.clusterBytes, 512u);
    EXPECT_EQ(image.clusterCount, 2847u);
    // Twelve clusters are taken: ten by BIG.DAT (5000 bytes in clusters of 512), one by README.Z
    // and one by SUB itself. EMPTY.TXT takes none.
    EXPECT_EQ(image.freeClusters, 2847u - 12u);
    ASSERT_EQ(image.entries.size(), 4u);
    EXPECT_EQ(image.entries[0].dosPath, "README.Z");
    EXPECT_EQ(image.entries[1].dosPath, "SUB");
    EXPECT_TRUE(image.entries[1].directory);
    const Entry* e = find(image, "SUB\\BIG.DAT");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->size, 5000u);
    EXPECT_EQ(e->date, FatBuilder::kDate);
    EXPECT_EQ(e->time, FatBuilder::kTime);
    // The ten clusters hold 5120 bytes, so this also shows that reading ends at the size in the
    // entry and not at the end of the chain.
    EXPECT_EQ(contents(b.bytes, image, *e), big);
    EXPECT_EQ(contents(b.bytes, image, *find(image, "README.Z")), "readme bytes");
    EXPECT_EQ(contents(b.bytes, image, *find(image, "SUB\\EMPTY.TXT")), "");
}

TEST(FatImage, PassesOverWhatDosPassesOver) {
    FatBuilder b;
    unsigned char label[32] = {};
    std::memcpy(label, "VLM DISK 1 ", 11);
    label[11] = kAttrVolume;
    b.addRaw(0, label);
    unsigned char longName[32] = {};
    // 0x41 is sequence number 1 with the bit 0x40 that marks the last part of a long name.
    longName[0] = 0x41;
    longName[11] = 0x0F; // a VFAT long-name entry
    longName[1] = 'l';
    b.addRaw(0, longName);
    b.addFile(0, "LONGFI~1TXT", "long");
    // A first byte of E5 marks an entry as deleted.
    b.addFile(0, "\xE5GONE   TXT", "deleted");
    // A name that really begins with E5 is stored with 05 instead, and the reader must turn it
    // back. The literal is split because B and C are hex digits and would be taken into the \x
    // escape.
    b.addFile(0,
              "\x05"
              "BC     TXT",
              "first byte E5");
    b.addFile(0,
              "L\x90"
              "AME   TXT",
              "accented"); // LÉAME.TXT
    b.addFile(0, "BAD/NAMETXT", "a slash is no DOS name");
    b.addFile(0, "CON     TXT", "a device is no file");
    b.addFile(0, "A B     TXT", "a blank inside a name");
    b.addFile(0, "AB.C       ", "a full stop inside the name field, which would read as AB.C");
    b.addFile(0, "LONGFI~1TXT", "the second of one name");
    Image image;
    std::string why;
    ASSERT_TRUE(readImage(b.bytes, image, why)) << why;
    EXPECT_EQ(image.label, "VLM DISK 1");
    std::vector<std::string> names;
    for (const Entry& e : image.entries) names.push_back(e.dosPath);
    // The order is that of the directory. Everything else added above must be missing, the second
    // LONGFI~1.TXT included.
    EXPECT_EQ(names, (std::vector<std::string>{"LONGFI~1.TXT",
                                               "\xE5"
                                               "BC.TXT",
                                               "L\x90"
                                               "AME.TXT"}));
    // Tells which of the two equal names was kept: the first, whose bytes are "long".
    EXPECT_EQ(contents(b.bytes, image, image.entries[0]), "long");
}

// Each damage of an otherwise sound image, and what the reader must say.
struct Damage {
    // Says what is wrong in a failure message and, with other characters made underscores, names
    // the test, so each row needs its own text.
    const char* what;
    // Changes the bytes of an image that has already been read once without complaint.
    std::function<void(FatBuilder&)> apply;
    Refusal kind = Refusal::Damaged; // bytes that hold no file system at all are NotFat
};

class FatImageDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(FatImageDamage, IsRefusedWithoutReadingOutsideTheBytes) {
    FatBuilder b;
    b.addFile(0, "ONE     TXT", pattern(1500));                 // clusters 2 to 4
    const std::uint32_t sub = b.addDirectory(0, "SUB        "); // cluster 5
    b.addFile(sub, "TWO     TXT", pattern(700));                // clusters 6 and 7
    Image image;
    std::string why;
    // The sound image must be read first: it shows that the later refusal comes from the damage
    // alone, and it fills `image`, so that the empty entries below prove a refused read clears it.
    ASSERT_TRUE(readImage(b.bytes, image, why)) << why;
    GetParam().apply(b);
    EXPECT_FALSE(readImage(b.bytes, image, why)) << GetParam().what;
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(image.entries.empty());
    // The same refusal through the interface that tells its kind.
    const Outcome outcome = checkImage(b.bytes, image);
    EXPECT_FALSE(outcome);
    EXPECT_EQ(outcome.refusal, GetParam().kind) << GetParam().what;
    // Both ways in must give the same reason for the same bytes.
    EXPECT_EQ(outcome.why, why);
    EXPECT_TRUE(image.entries.empty());
}

// Boot sector offsets: 11 bytes per sector, 13 sectors per cluster, 14 reserved sectors, 16 number
// of tables, 17 root entries, 19 and 32 total sectors, 21 media, 22 sectors per table. In a
// directory entry, 11 is the attributes, 26 the first cluster and 28 the size. entryAt(5, 2) is
// TWO.TXT, after "." and ".." in SUB. ONE.TXT has three clusters, 1536 bytes, so a size of 1537 is
// one byte too many. A row without a kind expects Damaged.
INSTANTIATE_TEST_SUITE_P(
    Table, FatImageDamage,
    ::testing::Values(
        Damage{"empty", [](FatBuilder& b) { b.bytes.clear(); }, Refusal::NotFat},
        Damage{"no boot sector", [](FatBuilder& b) { b.bytes.resize(300); }, Refusal::NotFat},
        Damage{"text", [](FatBuilder& b) { b.bytes.assign(2000, 'x'); }, Refusal::NotFat},
        Damage{"zero bytes per sector", [](FatBuilder& b) { b.put16(11, 0); }, Refusal::NotFat},
        Damage{"odd bytes per sector", [](FatBuilder& b) { b.put16(11, 700); }, Refusal::NotFat},
        Damage{"three sectors a cluster", [](FatBuilder& b) { b.bytes[13] = 3; }, Refusal::NotFat},
        Damage{"no reserved sector", [](FatBuilder& b) { b.put16(14, 0); }, Refusal::NotFat},
        Damage{"no table", [](FatBuilder& b) { b.bytes[16] = 0; }, Refusal::NotFat},
        Damage{"no root entries", [](FatBuilder& b) { b.put16(17, 0); }, Refusal::NotFat},
        Damage{"bad media byte", [](FatBuilder& b) { b.bytes[21] = 0x12; }, Refusal::NotFat},
        Damage{"cut short", [](FatBuilder& b) { b.bytes.resize(700 * 1024); }},
        Damage{"more sectors than the image",
               [](FatBuilder& b) { b.put16(19, 0), b.put32(32, 4000000); }},
        Damage{"table too small", [](FatBuilder& b) { b.put16(22, 1); }},
        Damage{"data area before the root's end", [](FatBuilder& b) { b.put16(19, 20); },
               Refusal::NotFat},
        Damage{"chain loops", [](FatBuilder& b) { b.setFat(4, 2); }},
        Damage{"chain meets a free cluster", [](FatBuilder& b) { b.setFat(3, 0); }},
        Damage{"chain leaves the data area", [](FatBuilder& b) { b.setFat(3, 0xFF0); }},
        Damage{"chain meets a bad cluster", [](FatBuilder& b) { b.setFat(3, 0xFF7); }},
        Damage{"first cluster 1", [](FatBuilder& b) { b.put16(b.entryAt(0, 0) + 26, 1); }},
        Damage{"file longer than its chain",
               [](FatBuilder& b) { b.put32(b.entryAt(0, 0) + 28, 1537); }},
        Damage{"file of bytes without a chain",
               [](FatBuilder& b) { b.put16(b.entryAt(0, 0) + 26, 0); }},
        Damage{"files share clusters", [](FatBuilder& b) { b.put16(b.entryAt(5, 2) + 26, 3); }},
        Damage{"directory holds itself",
               [](FatBuilder& b) {
                   // TWO.TXT becomes a directory entry pointing at SUB's own cluster.
                   b.bytes[b.entryAt(5, 2) + 11] = kAttrDirectory;
                   // SUB starts at cluster 5, so a reader that simply went down into each
                   // directory would come back here without end.
                   b.put16(b.entryAt(5, 2) + 26, 5);
               }},
        Damage{"directory without a cluster",
               [](FatBuilder& b) { b.put16(b.entryAt(0, 1) + 26, 0); }},
        Damage{"directory chain loops", [](FatBuilder& b) { b.setFat(5, 5); }}),
    [](const ::testing::TestParamInfo<Damage>& info) {
        // GoogleTest takes only letters, digits and underscores in these names: "chain loops"
        // becomes chain_loops.
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(FatImage, DirectoriesNestedBeyondAnyDosPathAreRefused) {
    FatBuilder b;
    std::uint32_t dir = 0;
    // Each directory is the parent of the next, so the deepest path has 40 letters and 39
    // backslashes, 79 characters.
    for (int depth = 0; depth < 40; ++depth) dir = b.addDirectory(dir, "D          ");
    Image image;
    std::string why;
    EXPECT_FALSE(readImage(b.bytes, image, why));
}

// A FAT16 image of 2 KB clusters whose directory BIG holds `files` empty files N0000000.TXT
// and on, followed by `again` entries that spell the first names in lower case (which DOS
// passes over as the same names).
std::vector<unsigned char> bigDirectoryImage(std::size_t files, std::size_t again) {
    constexpr std::size_t kSector = 512, kPerCluster = 4, kCluster = kSector * kPerCluster;
    constexpr std::size_t kRootEntries = 512;
    const std::size_t entries = 2 + files + again; // with "." and ".."
    // Rounded up to whole clusters: 500000 files and 1000 repeats make 501002 entries, 16032064
    // bytes, hence 7829 clusters of 2048 bytes.
    const std::size_t dirClusters = (entries * 32 + kCluster - 1) / kCluster;
    // The FAT type follows from the cluster count, and below 4085 it would be FAT12. The floor of
    // 4200 keeps even a small directory on FAT16, for which the table is written here.
    const std::size_t clusters = std::max<std::size_t>(dirClusters + 16, 4200);
    // Two bytes for each cluster and for the two reserved entries before cluster 2, rounded up to
    // whole sectors.
    const std::size_t fatSectors = ((clusters + 2) * 2 + kSector - 1) / kSector;
    const std::size_t rootSectors = kRootEntries * 32 / kSector;
    const std::size_t total = 1 + fatSectors + rootSectors + clusters * kPerCluster;
    std::vector<unsigned char> b(total * kSector, 0);
    auto put16 = [&](std::size_t at, std::size_t v) {
        b[at] = v & 0xFF;
        b[at + 1] = (v >> 8) & 0xFF;
    };
    put16(11, kSector);
    b[13] = kPerCluster;
    put16(14, 1);
    b[16] = 1;
    put16(17, kRootEntries);
    // Zero in the 16-bit count sends the reader to the 32-bit one at offset 32. Its top byte stays
    // zero there, so the total must be below 2^24 sectors.
    put16(19, 0);
    b[21] = 0xF8;
    put16(22, fatSectors);
    b[32] = total & 0xFF, b[33] = (total >> 8) & 0xFF, b[34] = (total >> 16) & 0xFF;
    const std::size_t fat = kSector, root = kSector * (1 + fatSectors);
    const std::size_t data = root + rootSectors * kSector;
    // Entries 0 and 1 belong to no cluster; the low byte of the first repeats the media byte F8.
    put16(fat, 0xFFF8), put16(fat + 2, 0xFFFF);
    // The directory's clusters follow one another from cluster 2: each entry names the next
    // cluster and the last one holds the end mark 0xFFFF. The entries can therefore be written
    // below as one unbroken run from `data`.
    for (std::size_t i = 0; i < dirClusters; ++i)
        put16(fat + (2 + i) * 2, i + 1 == dirClusters ? 0xFFFF : 3 + i);
    // The size is left at zero, as is right for directories and for the empty files, which have
    // first cluster 0.
    auto entry = [&](std::size_t at, const char* name11, unsigned char attributes,
                     std::size_t first) {
        std::memcpy(b.data() + at, name11, 11);
        b[at + 11] = attributes;
        put16(at + 26, first);
    };
    entry(root, "BIG        ", kAttrDirectory, 2);
    entry(data, ".          ", kAttrDirectory, 2);
    // A first cluster of 0 in ".." stands for the root directory.
    entry(data + 32, "..         ", kAttrDirectory, 0);
    // Eleven characters of the name field and the closing zero of snprintf.
    char name[12];
    for (std::size_t i = 0; i < files + again; ++i) {
        // One letter, seven digits and the extension fill the 11 bytes as long as the number stays
        // below 10000000. After the last file i % files starts again at 0, so entry 500000 is
        // n0000000txt, the lower-case form of the first.
        std::snprintf(name, sizeof name, i < files ? "N%07zuTXT" : "n%07zutxt", i % files);
        entry(data + (2 + i) * 32, name, 0x20, 0);
    }
    return b;
}

TEST(FatImage, ADirectoryOfHalfAMillionEntriesIsReadInTimeProportionalToIt) {
    constexpr std::size_t kFiles = 500000, kAgain = 1000;
    const std::vector<unsigned char> bytes = bigDirectoryImage(kFiles, kAgain);
    // Read in a child that a generous alarm ends: a reading that compares every name with
    // every earlier one takes hours here, one that looks each name up takes about a second
    // even with the sanitizers on a loaded machine.
    constexpr unsigned kSeconds = 60;
    // The image is made before the fork, so the alarm times only the reading. The child reports by
    // exit code and leaves with _exit, because a failed expectation there would be lost with its
    // copy of the test's state.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(kSeconds);
        Image image;
        std::string why;
        if (!readImage(bytes, image, why)) ::_exit(2);
        // BIG and its files; the lower-case spellings of names met before are passed over.
        if (image.entries.size() != 1 + kFiles) ::_exit(3);
        // The last entry kept must be the last upper-case name, number 499999, and none of the
        // repeats after it.
        if (image.entries.back().dosPath != "BIG\\N0499999.TXT") ::_exit(4);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An unhandled SIGALRM ends the child, so a timeout arrives here; so would a crash, and the
    // signal number printed tells them apart.
    if (WIFSIGNALED(status))
        FAIL() << "the directory was not read within " << kSeconds << " s (signal "
               << WTERMSIG(status) << ")";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: refused, 3: wrong count, 4: wrong last name";
}

TEST(FatImage, AnImageFileThatCannotBeReadIsRefusedAsUnreadable) {
    const std::string dir = test::makeTempDirectory("vlm-fat-");
    ASSERT_FALSE(dir.empty());
    std::vector<unsigned char> bytes;
    Image image;
    Outcome outcome = loadImage(dir + "/missing.img", 64u << 20, bytes, image);
    EXPECT_EQ(outcome.refusal, Refusal::Unreadable);
    // The system's own text for a missing file is passed on as the reason.
    EXPECT_EQ(outcome.why, "No such file or directory");
    outcome = loadImage(dir, 64u << 20, bytes, image); // a directory
    EXPECT_EQ(outcome.refusal, Refusal::Unreadable);
    FatBuilder b;
    b.addFile(0, "ONE     TXT", "one");
    test::writeHostFile(dir + "/disk.img", std::string(b.bytes.begin(), b.bytes.end()));
    // The same file is loaded with a larger limit below, so only the limit of 1000 bytes can be
    // the cause here.
    outcome = loadImage(dir + "/disk.img", 1000, bytes, image); // larger than allowed
    EXPECT_EQ(outcome.refusal, Refusal::Unreadable);
    outcome = loadImage(dir + "/disk.img", 64u << 20, bytes, image);
    EXPECT_TRUE(outcome) << outcome.why;
    EXPECT_EQ(outcome.refusal, Refusal::None);
    ASSERT_EQ(image.entries.size(), 1u);
    EXPECT_EQ(contents(bytes, image, image.entries[0]), "one");
    test::removeTempDirectory(dir);
}

// Images that the Debian tools made, as authors and emulators make them.
class FatImageTools : public ::testing::Test {
  protected:
    void SetUp() override {
        // The skip leaves SetUp at once with dir_ still empty, and TearDown runs all the same;
        // that is why it looks at dir_ before removing anything.
        if (!test::imageToolsPresent()) GTEST_SKIP() << "mkfs.fat or mtools not installed";
        dir_ = test::makeTempDirectory("vlm-fat-");
        ASSERT_FALSE(dir_.empty());
        ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    }
    void TearDown() override {
        if (!dir_.empty()) test::removeTempDirectory(dir_);
    }
    std::string dir_;
};

TEST_F(FatImageTools, ReadsWhatMkfsAndMcopyWrote) {
    struct Format {
        std::vector<std::string> mkfs;
        // The FAT width expected of the reader; it also picks the size of the disk made below.
        int bits;
    };
    const Format formats[] = {
        {{"-C", "-n", "VLM DISK 2"}, 12},             // 1440 KB
        {{"-C", "-n", "VLM DISK 2", "-F", "16"}, 16}, // a small FAT16 disk
    };
    for (const Format& f : formats) {
        const std::string img = dir_ + "/disk.img";
        // mkfs.fat -C makes the image file itself and will not take one that exists, so the one of
        // the format before has to go.
        std::remove(img.c_str());
        std::vector<std::string> mkfs = {"mkfs.fat"};
        mkfs.insert(mkfs.end(), f.mkfs.begin(), f.mkfs.end());
        mkfs.push_back(img);
        // Sizes in KB. 16384 is 16 MB.
        mkfs.push_back(f.bits == 12 ? "1440" : "16384");
        ASSERT_EQ(test::runTool(mkfs), 0);
        // More than 65535 bytes, so the size needs more than 16 bits, and on the floppy the file
        // runs through 137 clusters of 512 bytes.
        const std::string big = pattern(70000);
        test::writeHostFile(dir_ + "/big", big);
        test::writeHostFile(dir_ + "/small", "small file\r\n");
        ASSERT_EQ(test::runTool({"mmd", "-i", img, "::SUB"}), 0);
        ASSERT_EQ(test::runTool({"mcopy", "-i", img, dir_ + "/big", "::SUB/BIG.DAT"}), 0);
        ASSERT_EQ(test::runTool({"mcopy", "-i", img, dir_ + "/small", "::README.Z"}), 0);
        ASSERT_EQ(test::runTool({"mcopy", "-i", img, dir_ + "/small", "::a long name.txt"}), 0);

        std::vector<unsigned char> bytes;
        std::string why;
        ASSERT_TRUE(readImageFile(img, 64u << 20, bytes, why)) << why;
        Image image;
        ASSERT_TRUE(readImage(bytes, image, why)) << why;
        EXPECT_EQ(image.fatBits, f.bits);
        EXPECT_EQ(image.label, "VLM DISK 2");
        const Entry* e = find(image, "SUB\\BIG.DAT");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(contents(bytes, image, *e), big);
        ASSERT_NE(find(image, "README.Z"), nullptr);
        EXPECT_EQ(contents(bytes, image, *find(image, "README.Z")), "small file\r\n");
        // The long name is passed over; DOS sees the short alias.
        bool alias = false;
        // rfind with position 0 asks whether the path begins with the text, leaving the number
        // after the tilde open.
        for (const Entry& x : image.entries) alias = alias || x.dosPath.rfind("ALONGN~", 0) == 0;
        EXPECT_TRUE(alias);
        // SUB, SUB\BIG.DAT, README.Z and the alias; the volume label is no entry.
        EXPECT_EQ(image.entries.size(), 4u);
    }
}

} // namespace
} // namespace vlm::fat
