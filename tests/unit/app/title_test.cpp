#include "app/title.h"
#include "options/dialogue_screen.h"
#include "platform/dos/dos.h"
#include "platform/memory.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class TitleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = vlm::test::makeTempDirectory("vlm-title-");
        ASSERT_FALSE(root.empty());
        fs::create_directories(root / "a");
        fs::create_directories(root / "c");
        saved = fs::current_path();
        environment_.save();
        setenv("VLMSETUP_DRIVE_A", (root / "a").c_str(), 1);
        setenv("VLMSETUP_DRIVE_C", (root / "c").c_str(), 1);
        fs::current_path(root / "c");
        vlm::dos::initDrives();
    }
    void TearDown() override {
        fs::current_path(saved);
        environment_.restore();
        vlm::dos::initDrives();
        vlm::release(vlm::installerTitle);
        vlm::installerTitle = nullptr;
        vlm::test::removeTempDirectory(root);
    }
    // An archive start: header, then a member header whose version field is `version`.
    void writeArchive(const fs::path& file, long version, std::size_t length = 18) {
        unsigned char bytes[18] = {0xD6, 0xBB, 0xAB, 0x01, 0x06, 0x80, 0, 0, 3, 0, 0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) bytes[14 + i] = static_cast<unsigned char>(version >> (8 * i));
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<char*>(bytes), length);
    }
    std::string title(const char* argv0) {
        vlm::release(vlm::installerTitle);
        vlm::installerTitle = nullptr;
        vlm::buildInstallerTitle(argv0);
        return vlm::installerTitle;
    }
    fs::path root, saved;

  private:
    vlm::test::SavedEnvironment environment_{vlm::test::isDriveVariable};
};

TEST_F(TitleTest, VersionComesFromTheFirstArchiveOfTheStartUpDrive) {
    writeArchive(root / "c" / "B.VLM", 23300);
    writeArchive(root / "c" / "A.VLM", 7300); // first by name
    EXPECT_EQ(title("vlmsetup"), "Velmora C++ V3.00r1 Installation Program");
    // Started from drive A: its current directory is searched, not the current drive's.
    writeArchive(root / "a" / "DISK1.VLM", 23300);
    EXPECT_EQ(title("A:\\VLMSETUP.EXE"), "Velmora C++ V3.00r5 Installation Program");
}

TEST_F(TitleTest, MissingOrUnreadableVersionGivesTheDefault) {
    EXPECT_EQ(title("vlmsetup"), "Velmora C++ V3.0x Installation Program"); // no archive
    writeArchive(root / "c" / "A.VLM", 0);
    EXPECT_EQ(title("vlmsetup"), "Velmora C++ V3.0x Installation Program");
    writeArchive(root / "c" / "A.VLM", -5);
    EXPECT_EQ(title("vlmsetup"), "Velmora C++ V3.0x Installation Program");
    writeArchive(root / "c" / "A.VLM", 23300, 16); // version field cut short
    EXPECT_EQ(title("vlmsetup"), "Velmora C++ V3.0x Installation Program");
    // Only the low 16 bits of a positive stamp are shown.
    writeArchive(root / "c" / "A.VLM", 0x10000L + 300);
    EXPECT_EQ(title("vlmsetup"), "Velmora C++ V3.00\xE0"
                                 "0 Installation Program");
}

TEST_F(TitleTest, TitleFitsItsBufferForEveryVersion) {
    writeArchive(root / "c" / "A.VLM", 65535);
    std::string t = title("vlmsetup");
    EXPECT_LE(t.size(), 44u);
    EXPECT_EQ(t, "Velmora C++ V5.35\xE1"
                 "16 Installation Program");
}

// The title is built before the machine is started; a stop for want of memory there still
// writes its text (on standard output, here sent to standard error to be matched). The
// title, the version text and the stream that reads the version are the allocations, in
// that order; none of them passes for a missing archive.
TEST_F(TitleTest, NoMemoryForTheTitleOrTheVersionIsTheOutOfMemoryStop) {
    writeArchive(root / "c" / "A.VLM", 23300);
    for (long allocationsBefore : {0L, 1L, 2L, 3L}) {
        SCOPED_TRACE(allocationsBefore);
        EXPECT_EXIT(
            {
                ::dup2(STDERR_FILENO, STDOUT_FILENO);
                vlm::failAllocationsAfter(allocationsBefore, 1);
                vlm::buildInstallerTitle("vlmsetup");
            },
            ::testing::ExitedWithCode(1), "FATAL ERROR :\n\nOut of memory");
    }
}

} // namespace
