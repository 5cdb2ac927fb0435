#include "platform/images/sector_source.h"
#include "support/host_files.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace vlm::images {
namespace {

class FileRegion : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = test::makeTempDirectory("vlm-sectors-");
        ASSERT_FALSE(dir_.empty());
        // Four sectors and a half: sector n holds the byte 'a' + n.
        std::string bytes;
        for (int s = 0; s < 4; ++s) bytes += std::string(512, static_cast<char>('a' + s));
        bytes += std::string(256, 'e');
        test::writeHostFile(dir_ + "/disk.img", bytes);
    }
    void TearDown() override { test::removeTempDirectory(dir_); }
    int open(int flags) const { return ::open((dir_ + "/disk.img").c_str(), flags | O_CLOEXEC); }
    std::string dir_;
};

TEST_F(FileRegion, ReadsItsRunOfSectorsAndNamesWhatLiesBeyond) {
    // The run from sector 1 on, five sectors long: the file ends inside the fourth.
    FileRegionSource source(open(O_RDONLY), 512, 5, 512, false, "partition 1");
    EXPECT_EQ(source.sectorCount(), 5u);
    EXPECT_EQ(source.kind(), "partition 1");
    std::vector<unsigned char> out(1024);
    std::string why;
    ASSERT_TRUE(source.read(1, 2, out.data(), why)) << why;
    EXPECT_EQ(out[0], 'c');
    EXPECT_EQ(out[1023], 'd');
    EXPECT_FALSE(source.read(3, 1, out.data(), why));
    EXPECT_EQ(why, "sector 3 is missing: the image is cut short");
    EXPECT_FALSE(source.read(4, 2, out.data(), why));
    EXPECT_EQ(why, "sector 5 lies beyond the end of the disk");
    // Bytes at any offset, across sectors.
    ASSERT_TRUE(readBytes(source, 500, 30, out.data(), why)) << why;
    EXPECT_EQ(std::string(out.begin(), out.begin() + 30),
              std::string(12, 'b') + std::string(18, 'c'));
    // A source opened for reading takes no writes.
    EXPECT_FALSE(source.writable());
    EXPECT_FALSE(source.write(0, 1, out.data(), why));
    EXPECT_EQ(why, "the image is read-only");
}

TEST_F(FileRegion, AWritableRunTakesWholeSectorsInItsPlace) {
    {
        FileRegionSource source(open(O_RDWR), 1024, 2, 512, true, "raw image");
        ASSERT_TRUE(source.writable());
        std::vector<unsigned char> in(512, 'z');
        std::string why;
        ASSERT_TRUE(source.write(1, 1, in.data(), why)) << why;
        EXPECT_FALSE(source.write(2, 1, in.data(), why));
        EXPECT_TRUE(source.sync(why)) << why;
    }
    const std::string bytes = test::readHostFile(dir_ + "/disk.img");
    EXPECT_EQ(bytes.substr(1024, 512), std::string(512, 'c'));
    EXPECT_EQ(bytes.substr(1536, 512), std::string(512, 'z'));
    EXPECT_EQ(bytes.size(), 4u * 512 + 256);
}

} // namespace
} // namespace vlm::images
