// The volume's writer at the edge of a full disk: a write that finds room for none of its
// bytes gives back the clusters it took, so that no file's chain outgrows its size.
#include "platform/images/fat_volume.h"
#include "support/floppy_image_fixture.h"
#include "support/volume_helpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace vlm::images::fat {
namespace {

class VolumeWriting : public test::FloppyImageFixture {
  protected:
    std::unique_ptr<FatVolume> open(bool writable) {
        const int fd = ::open(image_.c_str(), writable ? O_RDWR : O_RDONLY);
        EXPECT_GE(fd, 0);
        Outcome o;
        auto v = FatVolume::open(
            std::make_unique<FileRegionSource>(fd, 0, 2880, 512, writable, "raw image"), o);
        EXPECT_TRUE(v) << o.why;
        return v;
    }
    // A new file of the root holding `bytes`; NoRoom when they do not all fit.
    static Outcome newFile(FatVolume& v, const std::string& name, std::uint64_t offset,
                           const std::string& bytes, std::size_t& done) {
        Node made;
        Outcome o = v.createFile(FatVolume::root(), name, kAttrArchive, Stamp{}, made);
        VolumeFile file;
        if (o) o = v.openForWriting(made, file);
        if (!o) return o;
        o = v.write(file, offset, reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), done);
        const Outcome closed = v.close(file, Stamp{});
        return o ? closed : o;
    }
};

TEST_F(VolumeWriting, AWriteBeyondTheRoomLeftTakesNoCluster) {
    {
        auto v = open(true);
        ASSERT_TRUE(v);
        const std::uint64_t free = v->freeBytes();
        std::size_t done = 0;
        ASSERT_TRUE(newFile(*v, "FILL.BIN", 0, std::string(free - 2 * 512, 'f'), done));
        ASSERT_EQ(v->freeBytes(), 2u * 512);
        // Eleven clusters are needed to reach offset 5120, two are left: nothing is written.
        const Outcome o = newFile(*v, "GAP.BIN", 10 * 512, "x", done);
        EXPECT_EQ(o.refusal, Refusal::NoRoom);
        EXPECT_EQ(done, 0u);
        EXPECT_EQ(v->freeBytes(), 2u * 512) << "the clusters taken for the gap were kept";
        // A write that fits in part takes what is left, and the file is as long as its chain.
        EXPECT_EQ(newFile(*v, "PART.BIN", 0, std::string(5 * 512, 'p'), done).refusal,
                  Refusal::NoRoom);
        EXPECT_EQ(done, 2u * 512);
        EXPECT_EQ(v->freeBytes(), 0u);
        ASSERT_TRUE(v->flush());
    }
    auto again = open(false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->freeBytes(), 0u);
    Node gap;
    ASSERT_TRUE(test::entryAt(*again, "GAP.BIN", gap));
    EXPECT_EQ(gap.size, 0u);
    EXPECT_EQ(gap.firstCluster, 0u);
    EXPECT_EQ(test::contentsOf(*again, "PART.BIN"), std::string(2 * 512, 'p'));
    // Every cluster in use belongs to a file: the two files' chains hold them all.
    std::size_t used = 0;
    const std::vector<std::uint32_t> table = again->table();
    for (std::uint32_t c = 2; c < again->clusterCount() + 2; ++c) used += table[c] != 0;
    Node fill, part;
    ASSERT_TRUE(test::entryAt(*again, "FILL.BIN", fill));
    ASSERT_TRUE(test::entryAt(*again, "PART.BIN", part));
    EXPECT_EQ(used, (fill.size + 511) / 512 + (part.size + 511) / 512);
}

} // namespace
} // namespace vlm::images::fat
