/*
 * Checks the free space and cluster size reported for a folder used as a drive, with the host's
 * own figures and with a set capacity. The fixture only maps the folder; each test calls
 * initDrives itself, after any capacity is set in the environment. Drive 3 is C.
 */
#include "support/dos_fixture.h"

#include <sys/statvfs.h>

namespace vlm::dos::test {
namespace {

class DosSpace : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        c_ = map('C', "c");
    }
    std::string c_;
};

TEST_F(DosSpace, FreeSpaceIsCappedAtTheLargest32BitCount) {
    // Cut to 32 bits this would read 705032704, so the cap must be applied before narrowing.
    setEnv("VLMSETUP_DRIVE_SIZE_C", "5000000000");
    initDrives();
    EXPECT_EQ(freeBytes(3), 0x7FFFFFFFu);

    ::unsetenv("VLMSETUP_DRIVE_SIZE_C");
    initDrives();
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs(c_.c_str(), &vfs), 0);
    unsigned long long host = static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize;
    // The 64 MiB margin leaves room for other programs to use up space between this reading and
    // the next.
    if (host <= 0x7FFFFFFFull + (64ull << 20))
        GTEST_SKIP() << "the host has too little free space to show the cap";
    EXPECT_EQ(freeBytes(3), 0x7FFFFFFFu);
}

TEST_F(DosSpace, ClusterSizeIsTheHostBlockSizeAtMost32768) {
    initDrives();
    long cluster = clusterSize(3);
    EXPECT_GE(cluster, 512);
    EXPECT_LE(cluster, 32768);
    EXPECT_EQ(cluster & (cluster - 1), 0);
    EXPECT_EQ(clusterSize(17), -1);
    EXPECT_EQ(freeBytes(17), 0u);
    EXPECT_TRUE(criticalLog().calls.empty());
}

TEST_F(DosSpace, ADriveOfSetCapacityFillsUpLikeADisk) {
    setEnv("VLMSETUP_DRIVE_SIZE_C", "10000");
    writeFile("c/old.bin", std::string(3000, 'o'));
    writeFile("c/sub/deeper/more.bin", std::string(1000, 'm'));
    fs::create_symlink(at("c/old.bin"), at("c/link.bin")); // a link takes no file's space
    initDrives();
    // 10000 - 3000 - 1000 = 6000: nested files count, and sizes are not rounded up to clusters.
    EXPECT_EQ(freeBytes(3), 6000u);

    Stream* s = openFile("C:\\new.bin", "wb");
    ASSERT_NE(s, nullptr);
    std::string block(8000, 'n');
    std::size_t written = s->write(block.data(), block.size());
    // A buffered write may accept all 8000 bytes, and the shortage then shows only at the flush.
    bool failed = written < block.size() || s->flush() != 0;
    EXPECT_TRUE(failed);
    EXPECT_TRUE(s->error());
    s->close();
    destroy(s);
    EXPECT_EQ(fs::file_size(c_ + "/new.bin"), 6000u);
    EXPECT_EQ(freeBytes(3), 0u);

    // Rewriting a file gives its old space back first.
    s = openFile("C:\\old.bin", "wb");
    ASSERT_NE(s, nullptr);
    std::string fits(3000, 'f');
    EXPECT_EQ(s->write(fits.data(), fits.size()), fits.size());
    EXPECT_EQ(s->close(), 0);
    destroy(s);
    EXPECT_EQ(freeBytes(3), 0u);
    EXPECT_EQ(removeFile("C:\\new.bin"), 0);
    EXPECT_EQ(freeBytes(3), 6000u);
}

} // namespace
} // namespace vlm::dos::test
