// C: as a disk image that the DOS services write: files and directories made in the volume
// as on a folder disk, DOS's rules (a read-only file is access denied, a file open for
// reading is neither created over nor removed), free space and cluster size from the
// volume and a full disk as on a real one, every change on the work copy beside the image
// until the end of a completed run puts it in the image's place, and a kind of image that is
// not written refused as a write-protected disk with the reason.
#include "platform/images/image_open.h"
#include "support/disk_formats.h"
#include "support/dos_fixture.h"
#include "support/fat_builder.h"
#include "support/volume_helpers.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vlm::dos::test {
namespace {

using vlm::test::FatBuilder;

class DosImageHardDisk : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        // A TMPDIR of the test's own, so that anything written there would be seen.
        if (const char* tmp = std::getenv("TMPDIR")) savedTmp_ = tmp, hadTmp_ = true;
        makeDirs("tmp");
        ::setenv("TMPDIR", at("tmp").c_str(), 1);
        FatBuilder disk;
        disk.addFile(0, "OLD     TXT", "old bytes");
        disk.addFile(0, "RO      TXT", "read-only", 0x21);
        const std::uint32_t sub = disk.addDirectory(0, "WINDOWS    ");
        disk.addFile(sub, "WIN     INI", "[windows]\r\n");
        original_ = std::string(disk.bytes.begin(), disk.bytes.end());
        writeFile("hdd.img", original_);
        setEnv("VLMSETUP_DRIVE_C", at("hdd.img"));
        initDrives();
    }

    void TearDown() override {
        EXPECT_TRUE(fs::is_empty(at("tmp"))) << "something was written under TMPDIR";
        if (hadTmp_)
            ::setenv("TMPDIR", savedTmp_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        DosTest::TearDown();
    }

    std::string readDos(const std::string& path, const char* mode = "rb") {
        Stream* s = openFile(path, mode);
        if (!s) return "<none>";
        std::string out;
        char buf[512];
        std::size_t n;
        while ((n = s->read(buf, sizeof buf)) > 0) out.append(buf, n);
        destroy(s);
        return out;
    }
    bool writeDos(const std::string& path, const std::string& bytes, const char* mode = "wb") {
        Stream* s = openFile(path, mode);
        if (!s) return false;
        const bool whole = s->write(bytes.data(), bytes.size()) == bytes.size();
        return s->close() == 0 && (destroy(s), whole);
    }
    std::string workCopy() const { return at("hdd.img.vlmsetup-work"); }
    bool exists(const std::string& host) const {
        struct stat st {};
        return ::stat(host.c_str(), &st) == 0;
    }
    // The tree of the image file as a fresh reading of it gives.
    std::map<std::string, std::string> imageTree() {
        images::OpenedImage opened;
        const images::Outcome o = images::openImage(images::ImageName{at("hdd.img"), 0}, opened);
        if (!o) return {{"<refused>", o.why}};
        return vlm::test::treeOf(*opened.volume);
    }

    std::string original_;
    std::string savedTmp_;
    bool hadTmp_ = false;
};

TEST_F(DosImageHardDisk, FilesAndDirectoriesAreMadeInTheVolumeAndReachTheImageAtTheEnd) {
    EXPECT_EQ(makeDirectory("C:\\VELMORA"), 0);
    EXPECT_EQ(makeDirectory("C:\\VELMORA\\BIN"), 0);
    EXPECT_EQ(makeDirectory("C:\\VELMORA"), kAccessDenied) << "the directory is there";
    const std::string big = vlm::test::pattern(40000, 3);
    EXPECT_TRUE(writeDos("C:\\velmora\\bin\\VCC.EXE", big));
    EXPECT_TRUE(writeDos("C:\\VELMORA\\README.TXT", "one\ntwo\n", "wt"));
    EXPECT_EQ(readDos("C:\\VELMORA\\README.TXT"), "one\r\ntwo\r\n") << "text mode writes CR LF";
    EXPECT_EQ(readDos("C:\\VELMORA\\README.TXT", "rt"), "one\ntwo\n");
    EXPECT_EQ(readDos("C:\\VELMORA\\BIN\\VCC.EXE"), big);
    DateTime when;
    when.year = 1993, when.month = 6, when.day = 1, when.hour = 3, when.minute = 0;
    EXPECT_EQ(setFileTime("C:\\VELMORA\\BIN\\VCC.EXE", when), 0);
    // Replaced in one step; the old name keeps its entry's spelling.
    EXPECT_TRUE(writeDos("C:\\WINDOWS\\WIN.)(", "[windows]\r\nload=\r\n"));
    EXPECT_EQ(replaceFile("C:\\WINDOWS\\WIN.)(", "C:\\WINDOWS\\win.ini"), 0);
    EXPECT_EQ(removeFile("C:\\OLD.TXT"), 0);
    EXPECT_EQ(renameFile("C:\\VELMORA\\README.TXT", "C:\\VELMORA\\READ.ME"), 0);
    EXPECT_EQ(readDos("C:\\WINDOWS\\WIN.INI"), "[windows]\r\nload=\r\n");
    EXPECT_EQ(fileSizeBySearch("C:\\OLD.TXT"), -1);
    EXPECT_TRUE(criticalLog().calls.empty());

    // Until the end the image is as it was, the changes on the copy beside it.
    EXPECT_EQ(readHost(at("hdd.img")), original_);
    EXPECT_TRUE(exists(workCopy()));
    std::string failure;
    ASSERT_TRUE(commitDisks(failure)) << failure;
    EXPECT_FALSE(exists(workCopy()));
    const std::map<std::string, std::string> expected = {
        {"RO.TXT", "read-only"},
        {"WINDOWS", "<dir>"},
        {"WINDOWS\\WIN.INI", "[windows]\r\nload=\r\n"},
        {"VELMORA", "<dir>"},
        {"VELMORA\\BIN", "<dir>"},
        {"VELMORA\\BIN\\VCC.EXE", big},
        {"VELMORA\\READ.ME", "one\r\ntwo\r\n"},
    };
    EXPECT_TRUE(vlm::test::sameTree(imageTree(), expected));
    initDrives();
    ASSERT_EQ(getFileTime("C:\\VELMORA\\BIN\\VCC.EXE", when), 0);
    EXPECT_EQ(when.year, 1993);
    EXPECT_EQ(when.month, 6);
    EXPECT_EQ(when.hour, 3);
}

TEST_F(DosImageHardDisk, ChangesGiveWayWhenTheRunDoesNotComplete) {
    EXPECT_EQ(makeDirectory("C:\\VELMORA"), 0);
    EXPECT_TRUE(writeDos("C:\\VELMORA\\A.TXT", "a"));
    EXPECT_TRUE(exists(workCopy()));
    initDrives(); // the disks go without their changes being put in place
    EXPECT_FALSE(exists(workCopy()));
    EXPECT_EQ(readHost(at("hdd.img")), original_);
    EXPECT_EQ(fileSizeBySearch("C:\\VELMORA\\A.TXT"), -1);
}

TEST_F(DosImageHardDisk, AReadOnlyFileIsAccessDeniedAndAFileBeingReadIsNotReplaced) {
    int error = 0;
    EXPECT_EQ(filePlace("C:\\RO.TXT"), FilePlace::ReadOnly);
    EXPECT_EQ(openFile("C:\\RO.TXT", "wb", &error), nullptr);
    EXPECT_EQ(error, kAccessDenied);
    EXPECT_EQ(openFile("C:\\RO.TXT", "r+b", &error), nullptr);
    EXPECT_EQ(error, kAccessDenied);
    EXPECT_EQ(removeFile("C:\\RO.TXT", &error), -1);
    EXPECT_EQ(error, kAccessDenied);
    EXPECT_TRUE(writeDos("C:\\NEW.TXT", "new"));
    EXPECT_EQ(replaceFile("C:\\NEW.TXT", "C:\\RO.TXT", &error), -1);
    EXPECT_EQ(error, kAccessDenied);
    EXPECT_EQ(readDos("C:\\RO.TXT"), "read-only");

    Stream* reading = openFile("C:\\OLD.TXT", "rb");
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(filePlace("C:\\OLD.TXT"), FilePlace::InUse);
    EXPECT_EQ(openFile("C:\\OLD.TXT", "wb", &error), nullptr);
    EXPECT_EQ(error, kSharingViolation);
    EXPECT_EQ(removeFile("C:\\OLD.TXT", &error), -1);
    EXPECT_EQ(error, kSharingViolation);
    EXPECT_EQ(replaceFile("C:\\NEW.TXT", "C:\\OLD.TXT", &error), -1);
    EXPECT_EQ(error, kSharingViolation);
    destroy(reading);
    EXPECT_EQ(createNewFile("C:\\OLD.TXT", &error), nullptr);
    EXPECT_EQ(error, kFileExists);
    EXPECT_EQ(replaceFile("C:\\NEW.TXT", "C:\\OLD.TXT", &error), 0);
    EXPECT_EQ(readDos("C:\\OLD.TXT"), "new");
    EXPECT_TRUE(criticalLog().calls.empty()) << "none of these asks the critical question";
}

TEST_F(DosImageHardDisk, FreeSpaceAndClusterSizeAreTheVolumesAndAFullDiskFailsTheWrite) {
    EXPECT_EQ(clusterSize(3), 512);
    const std::uint32_t free = freeBytes(3);
    EXPECT_EQ(free, (2847u - 4u) * 512u) << "the three files and the directory take a cluster each";
    EXPECT_TRUE(writeDos("C:\\TEN.BIN", std::string(10 * 512 + 1, 'x')));
    EXPECT_EQ(freeBytes(3), free - 11 * 512);
    // The disk fills: the write that finds no room fails with ENOSPC, as on a full disk.
    Stream* s = openFile("C:\\FILL.BIN", "wb");
    ASSERT_NE(s, nullptr);
    const std::string block(16384, 'f');
    std::size_t written = 0;
    while (s->write(block.data(), block.size()) == block.size() && written < 4u << 20)
        written += block.size();
    EXPECT_LT(written, std::size_t{free});
    EXPECT_EQ(s->writeErrorCode(), ENOSPC);
    s->close();
    destroy(s);
    EXPECT_EQ(freeBytes(3), 0u);
    EXPECT_EQ(removeFile("C:\\FILL.BIN"), 0);
    EXPECT_EQ(freeBytes(3), free - 11 * 512);
    EXPECT_TRUE(criticalLog().calls.empty());
}

TEST_F(DosImageHardDisk, AnImdAsCIsAWriteProtectedDiskThatSaysWhy) {
    FatBuilder floppy;
    floppy.addFile(0, "OLD     TXT", "old bytes");
    floppy.put16(24, 18); // the geometry the parameter block gives, as libdsk reads it
    floppy.put16(26, 2);
    writeFile("hdd.imd",
              vlm::test::imdOf(std::string(floppy.bytes.begin(), floppy.bytes.end()), {80, 2, 18}));
    setEnv("VLMSETUP_DRIVE_C", at("hdd.imd"));
    initDrives();
    EXPECT_EQ(readDos("C:\\OLD.TXT"), "old bytes");
    EXPECT_TRUE(criticalLog().calls.empty());
    EXPECT_EQ(makeDirectory("C:\\VELMORA"), kAccessDenied);
    ASSERT_EQ(criticalLog().calls.size(), 1u);
    EXPECT_EQ(criticalLog().calls[0].kind, CriticalKind::WriteProtected);
    EXPECT_EQ(criticalLog().calls[0].drive, 3);
    EXPECT_NE(criticalLog().calls[0].why.find("read, not written"), std::string::npos)
        << criticalLog().calls[0].why;
    EXPECT_FALSE(exists(at("hdd.imd.vlmsetup-work")));
}

} // namespace
} // namespace vlm::dos::test
