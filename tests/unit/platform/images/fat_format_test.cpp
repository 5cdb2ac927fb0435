// An empty floppy of every PC size as DOS formats it: the parameter block mformat writes for
// that size, a volume fsck.fat finds nothing to mend in, the label and the free room mtools
// reads, and one that the volume opens and writes.
#include "platform/images/fat_format.h"
#include "platform/images/image_open.h"
#include "support/image_tools.h"
#include "support/volume_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace vlm::images::fat {
namespace {

// The fixture adds nothing to ImageToolsTest, whose at(), run() and output() the test uses; the
// name only groups the test.
class FloppyFormat : public test::ImageToolsTest {};

TEST_F(FloppyFormat, EverySizeIsTheFloppyDosFormats) {
    if (test::findTool("fsck.fat").empty()) GTEST_SKIP() << "fsck.fat is not installed";
    // A FAT date holds the years since 1980 from bit 9, the month from bit 5 and the day below; a
    // time holds the hour from bit 11. So (13 << 9) | (6 << 5) | 1 is 6849, 1 June 1993, and 3 <<
    // 11 is 3:00.
    const Stamp when{static_cast<std::uint16_t>(((1993 - 1980) << 9) | (6 << 5) | 1),
                     static_cast<std::uint16_t>(3 << 11)};
    for (unsigned kb : {360u, 720u, 1200u, 1440u, 2880u}) {
        SCOPED_TRACE(std::to_string(kb) + " KB");
        const std::vector<unsigned char> ours = emptyFloppy(kb, "DISK 7", 0x12345678, when);
        ASSERT_EQ(ours.size(), kb * 1024u);
        test::writeHostFile(at("ours.img"), std::string(ours.begin(), ours.end()));
        // The name serves every size in turn, so the file of the size before goes first and what
        // is parsed below is this pass's.
        std::remove(at("theirs.img").c_str());
        run({"mformat", "-C", "-i", at("theirs.img"), "-f", std::to_string(kb), "::"});
        const BootSector mine = BootSector::parse(ours.data());
        const std::string theirBytes = test::readHostFile(at("theirs.img"));
        const BootSector theirs =
            BootSector::parse(reinterpret_cast<const unsigned char*>(theirBytes.data()));
        EXPECT_EQ(mine.sectorsPerCluster, theirs.sectorsPerCluster);
        EXPECT_EQ(mine.rootEntries, theirs.rootEntries);
        EXPECT_EQ(mine.totalSectors(), theirs.totalSectors());
        EXPECT_EQ(mine.media, theirs.media);
        EXPECT_EQ(mine.sectorsPerFat, theirs.sectorsPerFat);
        EXPECT_EQ(mine.sectorsPerTrack, theirs.sectorsPerTrack);
        EXPECT_EQ(mine.heads, theirs.heads);

        int status = 0;
        // -n keeps fsck.fat from writing, so the image opened below is still the one emptyFloppy
        // made.
        const std::string fsck =
            test::toolOutput({"fsck.fat", "-n", at("ours.img")}, status, at(".fsck"));
        EXPECT_EQ(status, 0) << fsck;
        EXPECT_NE(output({"mlabel", "-i", at("ours.img"), "-s", "::"}).find("DISK 7"),
                  std::string::npos);
        // mdir shows the serial 0x12345678 as two halves of four hex digits.
        EXPECT_NE(output({"mdir", "-i", at("ours.img"), "::"}).find("Serial Number is 1234-5678"),
                  std::string::npos);

        // The volume reads it as mtools does, and writes a file into it.
        OpenedImage opened;
        Outcome o = openImage(ImageName{at("ours.img"), 0}, opened, true);
        ASSERT_TRUE(o) << o.why;
        EXPECT_EQ(opened.volume->label(), "DISK 7");
        OpenedImage other;
        ASSERT_TRUE(openImage(ImageName{at("theirs.img"), 0}, other));
        // Compared before A.TXT is made, since its three bytes take a whole cluster from the free
        // room.
        EXPECT_EQ(opened.volume->freeBytes(), other.volume->freeBytes());
        Node made;
        ASSERT_TRUE(
            opened.volume->createFile(FatVolume::root(), "A.TXT", kAttrArchive, when, made));
        VolumeFile file;
        ASSERT_TRUE(opened.volume->openForWriting(made, file));
        std::size_t done = 0;
        ASSERT_TRUE(
            opened.volume->write(file, 0, reinterpret_cast<const unsigned char*>("abc"), 3, done));
        // Close and flush come before the commit, so that nothing of the file is still to be
        // written when the work is committed.
        ASSERT_TRUE(opened.volume->close(file, when));
        ASSERT_TRUE(opened.volume->flush());
        std::string why;
        ASSERT_TRUE(opened.work->commit(why)) << why;
        // Lets go of the volume and its work before mtype and fsck.fat open the same file by its
        // path.
        opened = OpenedImage{};
        EXPECT_EQ(output({"mtype", "-i", at("ours.img"), "::A.TXT"}), "abc");
        // This run sets status anew, so the check after it speaks for the image with A.TXT in it.
        EXPECT_EQ(test::toolOutput({"fsck.fat", "-n", at("ours.img")}, status, at(".fsck")).empty(),
                  false);
        EXPECT_EQ(status, 0);
    }
    EXPECT_TRUE(emptyFloppy(1000, "", 0, when).empty()) << "no floppy of that size";
}

} // namespace
} // namespace vlm::images::fat
