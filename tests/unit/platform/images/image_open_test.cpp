// Images as other tools make them, each told by its content: raw floppies of every PC size
// (by mformat and by mkfs.fat), FAT16 volumes without partition table, hard-disk images
// with a partition table, and the preservation formats dsktrans converts them to.
#include "platform/images/image_open.h"
#include "support/disk_formats.h"
#include "support/image_tools.h"
#include "support/volume_helpers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vlm::images {
namespace {

using test::pattern;
using test::treeOf;
using Tree = std::map<std::string, std::string>;

struct Floppy {
    const char* name;
    unsigned kb;
    test::FloppyGeometry geometry;
    std::vector<std::string> mformat; // how mformat makes it
};

const Floppy kFloppies[] = {
    {"160K", 160, {40, 1, 8}, {"-f", "160"}},
    {"180K", 180, {40, 1, 9}, {"-f", "180"}},
    {"320K", 320, {40, 2, 8}, {"-f", "320"}},
    {"360K", 360, {40, 2, 9}, {"-f", "360"}},
    {"720K", 720, {80, 2, 9}, {"-f", "720"}},
    {"1200K", 1200, {80, 2, 15}, {"-f", "1200"}},
    {"1440K", 1440, {80, 2, 18}, {"-f", "1440"}},
    {"DMF 1680K", 1680, {80, 2, 21}, {"-t", "80", "-h", "2", "-n", "21", "-c", "4", "-r", "1"}},
    {"2880K", 2880, {80, 2, 36}, {"-f", "2880"}},
};

class ImageKinds : public test::ImageToolsTest {
  protected:
    // disk.img made anew by mformat as that floppy; its path.
    std::string mformatFloppy(const Floppy& f) {
        const std::string image = at("disk.img");
        std::remove(image.c_str());
        std::vector<std::string> make = {"mformat", "-C", "-i", image};
        make.insert(make.end(), f.mformat.begin(), f.mformat.end());
        make.push_back("::");
        run(make);
        return image;
    }
    // Fills an image with a label, a file in the root, one with a long name, and a
    // fragmented file in a subdirectory; the tree as DOS sees it.
    Tree fill(const std::string& image, std::size_t room) {
        Tree tree;
        run({"mlabel", "-i", image, "::VLM DISK 1"});
        put(image, "::README.Z", "readme bytes\r\n");
        tree["README.Z"] = "readme bytes\r\n";
        put(image, "::A long name.txt", "long");
        tree["ALONGN~1.TXT"] = "long";
        run({"mmd", "-i", image, "::SUB"});
        tree["SUB"] = "<dir>";
        // Two files, the first removed, and a third larger than the gap it left: its
        // clusters lie in two runs.
        const std::size_t piece = room / 8;
        put(image, "::SUB/GAP.TMP", pattern(piece, 1));
        put(image, "::SUB/KEEP.DAT", pattern(piece, 2));
        run({"mdel", "-i", image, "::SUB/GAP.TMP"});
        put(image, "::SUB/SPLIT.DAT", pattern(piece * 2, 3));
        tree["SUB\\KEEP.DAT"] = pattern(piece, 2);
        tree["SUB\\SPLIT.DAT"] = pattern(piece * 2, 3);
        return tree;
    }

    // The free bytes mdir reports ("   1 714 176 bytes free").
    unsigned long long mtoolsFree(const std::string& image) {
        const std::string out = output({"mdir", "-i", image, "::"});
        const std::size_t end = out.rfind(" bytes free");
        std::size_t begin = out.rfind('\n', end);
        begin = begin == std::string::npos ? 0 : begin;
        unsigned long long n = 0;
        for (std::size_t i = begin; i < end; ++i)
            if (out[i] >= '0' && out[i] <= '9') n = n * 10 + (out[i] - '0');
        return n;
    }

    // Opens an image by its name and checks its kind, label and tree.
    void expectVolume(const std::string& spec, const std::string& kind, const Tree& tree,
                      int fatBits, const std::string& label = "VLM DISK 1") {
        ImageName name;
        ASSERT_TRUE(imageName(spec, name)) << spec;
        OpenedImage opened;
        const Outcome o = openImage(name, opened);
        ASSERT_TRUE(o) << spec << ": " << o.why;
        EXPECT_EQ(opened.kind, kind) << spec;
        EXPECT_EQ(opened.volume->fatBits(), fatBits) << spec;
        EXPECT_EQ(opened.volume->label(), label) << spec;
        EXPECT_TRUE(test::sameTree(treeOf(*opened.volume), tree)) << spec;
    }
};

TEST_F(ImageKinds, EveryFloppySizeAsMformatAndMkfsMakeIt) {
    for (const Floppy& f : kFloppies) {
        SCOPED_TRACE(f.name);
        const std::string image = mformatFloppy(f);
        const Tree tree = fill(image, f.kb * 1024 / 2);
        expectVolume(image, "raw image", tree, 12);
        ImageName name{image, 0};
        OpenedImage opened;
        ASSERT_TRUE(openImage(name, opened));
        EXPECT_EQ(opened.volume->freeBytes(), mtoolsFree(image));
        EXPECT_EQ(opened.volume->totalBytes(), f.kb * 1024ull);

        if (f.kb == 1680) continue; // mkfs.fat has no table entry for DMF
        std::remove(image.c_str());
        run({"mkfs.fat", "-C", image, std::to_string(f.kb)});
        const Tree again = fill(image, f.kb * 1024 / 2);
        expectVolume(image, "raw image", again, 12);
    }
}

TEST_F(ImageKinds, ThePreservationFormatsDsktransWrites) {
    const struct {
        const char* type;
        const char* kind;
    } kFormats[] = {{"imd", "IMD image"},
                    {"tele", "TeleDisk image"},
                    {"copyqm", "CopyQM image"},
                    {"cfi", "CFI image"}};
    for (const Floppy& f : kFloppies) {
        SCOPED_TRACE(f.name);
        const std::string image = mformatFloppy(f);
        const Tree tree = fill(image, f.kb * 1024 / 2);
        for (const auto& format : kFormats) {
            SCOPED_TRACE(format.type);
            // The name says nothing of the kind: the content tells.
            const std::string converted = at("converted.img");
            std::remove(converted.c_str());
            run({"dsktrans", "-otype", format.type, image, converted});
            expectVolume(converted, format.kind, tree, 12);
        }
        // ApriDisk, written here (libdsk's writer of it fails).
        const std::string apri = at("disk.dsk");
        test::writeHostFile(apri, test::apriDiskOf(test::readHostFile(image), f.geometry));
        expectVolume(apri, "ApriDisk image", tree, 12);
    }
}

TEST_F(ImageKinds, SidesInAnotherOrderAreToldByTheRootDirectory) {
    // 1.2 MB and 1.44 MB disks hold their root directory past the first track.
    for (const char* kb : {"1200", "1440"}) {
        SCOPED_TRACE(kb);
        const std::string image = at("disk.img");
        std::remove(image.c_str());
        run({"mformat", "-C", "-i", image, "-f", kb, "::"});
        const Tree tree = fill(image, 300000);
        for (const char* type : {"rawoo", "rawob"}) {
            const std::string converted = at("converted.img");
            std::remove(converted.c_str());
            run({"dsktrans", "-otype", type, image, converted});
            expectVolume(converted,
                         type == std::string("rawoo") ? "raw image (sides out and out)"
                                                      : "raw image (sides out and back)",
                         tree, 12);
        }
    }
}

TEST_F(ImageKinds, AnImdWithUnavailableSectorsRefusesOnlyTheFilesOnThem) {
    const std::string image = at("disk.img");
    run({"mformat", "-C", "-i", image, "-f", "1440", "::"});
    put(image, "::FIRST.DAT", pattern(2000, 1)); // clusters 2 to 5: sectors 33 to 36
    put(image, "::SECOND.DAT", pattern(2000, 2));
    const std::string imd = at("worn.imd");
    test::writeHostFile(imd, test::imdOf(test::readHostFile(image), {80, 2, 18}, {35}));
    ImageName name{imd, 0};
    OpenedImage opened;
    const Outcome o = openImage(name, opened);
    ASSERT_TRUE(o) << o.why;
    EXPECT_EQ(opened.kind, "IMD image");
    const Tree tree = treeOf(*opened.volume);
    ASSERT_EQ(tree.count("FIRST.DAT"), 1u);
    EXPECT_EQ(tree.at("FIRST.DAT").rfind("<refused: sector 35 cannot be read", 0), 0u)
        << tree.at("FIRST.DAT");
    EXPECT_EQ(tree.at("SECOND.DAT"), pattern(2000, 2));
}

TEST_F(ImageKinds, Fat16VolumesWithoutPartitionTableUpToTwoGigabytes) {
    for (const char* kb : {"16384", "65536", "2095000"}) {
        SCOPED_TRACE(kb);
        const std::string image = at("big.img");
        std::remove(image.c_str());
        run({"mkfs.fat", "-C", "-F", "16", "-n", "VLM DISK 1", image, kb});
        const Tree tree = fill(image, 400000);
        expectVolume(image, "raw image", tree, 16);
        ImageName name{image, 0};
        OpenedImage opened;
        ASSERT_TRUE(openImage(name, opened));
        EXPECT_EQ(opened.volume->freeBytes(), mtoolsFree(image));
    }
    // The fake partition table mkfs.fat can put in the boot sector of such a volume does
    // not hide it.
    const std::string image = at("mbr.img");
    run({"mkfs.fat", "-C", "-F", "16", "--mbr=y", "-n", "VLM DISK 1", image, "16384"});
    expectVolume(image, "raw image", fill(image, 400000), 16);
}

class HardDiskImages : public ImageKinds {
  protected:
    // A 48 MB disk: partition 1 Linux (never formatted), 2 a FAT16 volume, 3 an extended
    // partition holding one logical FAT12 volume (partition 5).
    void SetUp() override {
        ImageKinds::SetUp();
        if (IsSkipped()) return;
        image_ = at("hdd.img");
        std::string disk =
            test::mbrOf({{0x83, 2048, 8192}, {0x06, 10240, 65536}, {0x05, 75776, 22528}});
        disk.resize(std::size_t{98304} * 512, '\0');
        // The extended partition's table: one logical partition, 2048 sectors in.
        std::string ebr = test::mbrOf({{0x01, 2048, 20480}});
        ebr[446] = 0; // not active
        disk.replace(std::size_t{75776} * 512, 512, ebr);
        test::writeHostFile(image_, disk);
        run({"mkfs.fat", "--offset=10240", "-F", "16", "-h", "10240", "-n", "VLM DISK 1", image_,
             "32768"});
        run({"mkfs.fat", "--offset=77824", "-F", "12", "-h", "77824", "-n", "LOGICAL", image_,
             "10240"});
        primary_ = fill(image_ + "@@" + std::to_string(10240 * 512), 400000);
        logical_ = fill(image_ + "@@" + std::to_string(77824 * 512), 400000);
    }
    std::string image_;
    Tree primary_, logical_;
};

TEST_F(HardDiskImages, TheFirstFatPrimaryPartitionOrTheOneNamed) {
    expectVolume(image_, "partition 2 (FAT16) of a hard-disk image", primary_, 16);
    expectVolume(image_ + "@2", "partition 2 (FAT16) of a hard-disk image", primary_, 16);
    expectVolume(image_ + "@5", "partition 5 (FAT12) of a hard-disk image", logical_, 12);
    ImageName name;
    ASSERT_TRUE(imageName(image_ + "@1", name));
    OpenedImage opened;
    Outcome o = openImage(name, opened);
    EXPECT_EQ(o.refusal, Refusal::NotFat);
    EXPECT_EQ(o.why, "partition 1: no FAT boot sector (bytes per sector)");
    ASSERT_TRUE(imageName(image_ + "@4", name));
    o = openImage(name, opened);
    EXPECT_EQ(o.refusal, Refusal::Unsupported);
    EXPECT_EQ(o.why, "the hard-disk image has no partition 4");
    ASSERT_TRUE(imageName(image_ + "@3", name));
    o = openImage(name, opened);
    EXPECT_EQ(o.refusal, Refusal::Unsupported);
    EXPECT_EQ(o.why, "partition 3 is an extended partition: name one of its logical partitions "
                     "(5 and on)");
}

TEST_F(ImageKinds, HardDiskImagesItDoesNotRead) {
    struct Case {
        std::vector<test::MbrEntry> table;
        const char* why;
    };
    const Case cases[] = {
        {{{0xEE, 1, 4095}}, "a GPT hard-disk image (only MBR partition tables are read)"},
        {{{0x83, 2048, 1024}, {0x0C, 3072, 1024}},
         "the hard-disk image has no FAT12 or FAT16 primary partition (partitions: 1 Linux, 2 "
         "FAT32)"},
    };
    for (const Case& c : cases) {
        std::string disk = test::mbrOf(c.table);
        disk.resize(4096 * 512, '\0');
        test::writeHostFile(at("hdd.img"), disk);
        OpenedImage opened;
        const Outcome o = openImage(ImageName{at("hdd.img"), 0}, opened);
        EXPECT_EQ(o.refusal, Refusal::Unsupported) << c.why;
        EXPECT_EQ(o.why, c.why);
    }
}

TEST_F(ImageKinds, FilesThatAreNoImageOfAKindItReadsAreNamedWithTheReason) {
    const struct {
        std::string bytes;
        Refusal kind;
        const char* why;
    } cases[] = {
        {"", Refusal::NotFat, "an empty file"},
        {std::string("\x1f\x8b\x08\0", 4) + std::string(600, 'z'), Refusal::Unsupported,
         "a gzip-compressed file: expand it first (gunzip)"},
        {"QFI\xfb" + std::string(600, '\0'), Refusal::Unsupported,
         "a QEMU qcow image: convert it to a raw image first (qemu-img convert -O raw)"},
        {"PK\x03\x04" + std::string(600, '\0'), Refusal::Unsupported,
         "a zip archive: take the image out of it first (unzip)"},
        {std::string(2000, 'x'), Refusal::NotFat, "no FAT boot sector (bytes per sector)"},
        {"IMD 1.18: nothing follows\x1a", Refusal::NotFat,
         "the boot sector cannot be read: sector 0 cannot be read: Missing address mark"},
    };
    for (const auto& c : cases) {
        test::writeHostFile(at("thing.img"), c.bytes);
        OpenedImage opened;
        const Outcome o = openImage(ImageName{at("thing.img"), 0}, opened);
        EXPECT_EQ(o.refusal, c.kind) << c.why;
        EXPECT_EQ(o.why.rfind(c.why, 0), 0u) << o.why;
        EXPECT_FALSE(opened.volume);
    }
    OpenedImage opened;
    const Outcome o = openImage(ImageName{at("missing.img"), 0}, opened);
    EXPECT_EQ(o.refusal, Refusal::Unreadable);
    EXPECT_EQ(o.why, "No such file or directory");
}

TEST_F(ImageKinds, ANameReadsAsAnImageAndAPartition) {
    test::writeHostFile(at("disk.img"), "x");
    test::writeHostFile(at("odd@1"), "x"); // a file whose own name ends like a partition
    ::mkdir(at("folder").c_str(), 0755);
    ImageName name;
    ASSERT_TRUE(imageName(at("disk.img"), name));
    EXPECT_EQ(name.path, at("disk.img"));
    EXPECT_EQ(name.partition, 0);
    ASSERT_TRUE(imageName(at("disk.img@12"), name));
    EXPECT_EQ(name.path, at("disk.img"));
    EXPECT_EQ(name.partition, 12);
    ASSERT_TRUE(imageName(at("odd@1"), name));
    EXPECT_EQ(name.path, at("odd@1"));
    EXPECT_EQ(name.partition, 0);
    EXPECT_FALSE(imageName(at("folder"), name));
    EXPECT_FALSE(imageName(at("missing.img"), name));
    EXPECT_FALSE(imageName(at("disk.img@"), name));
    EXPECT_FALSE(imageName(at("disk.img@0"), name));
    EXPECT_FALSE(imageName(at("disk.img@x"), name));
    EXPECT_FALSE(imageName(at("folder@1"), name));
}

} // namespace
} // namespace vlm::images
