// The destination: its path and depth, the creation of the base directory, the free space
// and cluster size of its drive, and the Kb format of the free space.
#include "support/stage_fixture.h"

#include "options/format_kb.h"

#include <cstdio>

namespace vlm::test {
namespace {

// Exercises how the destination for an install is composed, created and measured. A test puts a
// base directory into drives.baseDirectory; buildDestinationPath joins it to a drive letter,
// createDestinationDirectory makes the directories, and prepareDestination runs the whole
// sequence, handing the free space back through its last argument. Host directories such as root /
// "C" stand for the DOS drives, so results can be checked with fs calls. Where a warning is
// expected, its key is queued with atNextWait before the call, because the call itself waits for
// it.
class DestinationTest : public StageTest {};

TEST_F(DestinationTest, PathIsLetterColonBackslashAndBaseDirectoryWithItsDepth) {
    const struct {
        const char* base;
        char letter;
        const char* path;
        int depth;
    } cases[] = {
        {"\\velmora", 'c', "c:\\velmora", 1},
        {"velmora", 'c', "c:\\velmora", 1},
        {"\\a\\b\\c", 'f', "f:\\a\\b\\c", 3},
        {"\\abcdefgh\\abcdefgh\\abcdefgh.ab", 'd', "d:\\abcdefgh\\abcdefgh\\abcdefgh.ab", 3},
        {"abcdefgh\\abcdefgh\\abcdefgh.abc", 'z', "z:\\abcdefgh\\abcdefgh\\abcdefgh.abc", 3},
    };
    for (const auto& c : cases) {
        std::strcpy(drives.baseDirectory, c.base);
        InstallConfig config{};
        // Filling the buffer with X exposes a missing terminator or an append to old text; the
        // zeros left by the initializer would hide both. The stale depth of 99 does the same for
        // the count.
        std::memset(config.destinationPath, 'X', sizeof config.destinationPath);
        config.destinationDepth = 99;
        drives.buildDestinationPath(config, c.letter);
        EXPECT_STREQ(config.destinationPath, c.path);
        // The depth counts the directories below the root, with or without a leading backslash:
        // "\a\b\c" gives 3, while "\velmora" and "velmora" both give 1.
        EXPECT_EQ(config.destinationDepth, c.depth) << c.path;
    }
}

TEST_F(DestinationTest, ANewOrExistingDirectoryIsAccepted) {
    EXPECT_TRUE(createDestinationDirectory("c:\\velmora"));
    EXPECT_TRUE(fs::is_directory(root / "C" / "velmora"));
    // DOS answers code 5 (access denied) for a name that is already taken, whether by a directory
    // or by a file, so the code alone does not settle success. This is the directory case, spelled
    // in the other letter case.
    EXPECT_TRUE(createDestinationDirectory("C:\\VELMORA")) << "already there: code 5";
    EXPECT_TRUE(createDestinationDirectory("c:\\velmora.")) << "read as DOS reads it";
    // The host would keep "velmora." as a second directory, whereas DOS drops the trailing dot.
    EXPECT_FALSE(fs::exists(root / "C" / "velmora."));
    fs::create_directories(root / "C" / "windows" / "system");
    EXPECT_TRUE(createDestinationDirectory("c:\\windows\\system"));
    EXPECT_EQ(machine.beeps(), 0) << "no warning";
}

// A name that is already taken by a file is no directory to install into: the warning,
// and the pass starts again.
TEST_F(DestinationTest, AFileOfThatNameWarnsAndIsNoDirectory) {
    makeFile(root / "C" / "plain");
    fs::create_directories(root / "C" / "windows");
    makeFile(root / "C" / "windows" / "win.ini");
    for (const char* path : {"c:\\plain", "C:\\PLAIN", "c:\\windows\\win.ini"}) {
        SCOPED_TRACE(path);
        // Reset for each path, and set only if the warning is on the screen when the program waits
        // for its key.
        bool warned = false;
        atNextWait([&] { warned = screenShows("Unable to create directory "); }, {' '});
        EXPECT_FALSE(createDestinationDirectory(path));
        EXPECT_TRUE(warned);
        // The queued step must have been used up, or it would answer a wait of the next path.
        EXPECT_FALSE(machine.stepsLeft());
    }
    EXPECT_TRUE(fs::is_regular_file(root / "C" / "plain"));
    EXPECT_TRUE(fs::is_regular_file(root / "C" / "windows" / "win.ini"));
}

TEST_F(DestinationTest, PrepareRefusesABaseDirectoryThatNamesAFile) {
    fs::create_directories(root / "C" / "windows");
    makeFile(root / "C" / "windows" / "win.ini");
    std::strcpy(drives.baseDirectory, "\\windows\\win.ini");
    InstallConfig config{};
    // 7 is a marker: an early return has to leave the caller's variable untouched.
    std::uint32_t free = 7;
    atNextWait({' '});
    EXPECT_FALSE(drives.prepareDestination(config, 'c', free));
    EXPECT_EQ(free, 7u) << "the space is not read";
}

// Every missing directory along the path is made, from the root down; where one cannot be
// made, the warning names it and nothing below it is tried.
TEST_F(DestinationTest, MissingParentsAreMadeAndADirectoryThatCannotBeIsNamed) {
    EXPECT_TRUE(createDestinationDirectory("c:\\tools\\dev\\velmora"));
    EXPECT_TRUE(fs::is_directory(root / "C" / "tools" / "dev" / "velmora"));
    // The parent exists on the host as "tools"; the upper-case spelling must find it instead of
    // making a second directory, which the next line confirms.
    EXPECT_TRUE(createDestinationDirectory("C:\\TOOLS\\other")) << "an existing parent";
    EXPECT_TRUE(fs::is_directory(root / "C" / "tools" / "other"));
    EXPECT_EQ(machine.beeps(), 0) << "no warning";

    makeFile(root / "C" / "tools" / "plain");
    const struct {
        const char* path;
        const char* named;
    } cases[] = {
        {"c:\\tools\\plain\\velmora", "Unable to create directory c:\\tools\\plain "},
        {"c:\\tools\\plain", "Unable to create directory c:\\tools\\plain "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The blank that ends the expected text matters: without it "c:\tools\plain" would also
        // match a warning that wrongly named "c:\tools\plain\velmora".
        atNextWait([&] { EXPECT_TRUE(screenShows(c.named)); }, {' '});
        EXPECT_FALSE(createDestinationDirectory(c.path));
        EXPECT_FALSE(screenShows("Unable to create")) << "the warning is gone";
    }
    EXPECT_TRUE(fs::is_regular_file(root / "C" / "tools" / "plain"));
}

TEST_F(DestinationTest, SpaceOfADriveOfSetCapacityAndItsClusterSize) {
    ::setenv("VLMSETUP_DRIVE_SIZE_D", "1048576", 1);
    // Called after setenv so that the capacity set for D: is in force when the space is read.
    dos::initDrives();
    makeFile(root / "D" / "one"); // one byte used
    // Drives are numbered from A: as 1, so 4 is D:.
    const std::uint32_t free = drives.readDestinationSpace(4);
    // 1048576 less the one-byte file; the use is counted in bytes, not rounded up to a cluster.
    // The text then shows 1048575 / 1024 truncated, which is 1023.
    EXPECT_EQ(free, 1048575u);
    EXPECT_STREQ(drives.availableText, " 1023 Kb");
    EXPECT_EQ(drives.clusterBytes, dos::clusterSize(4));
    // Keeps the comparison above from passing with zero on both sides.
    EXPECT_GT(drives.clusterBytes, 0);
}

TEST_F(DestinationTest, PrepareCreatesTheDirectoryAndReadsTheSpace) {
    ::setenv("VLMSETUP_DRIVE_SIZE_D", "2097152", 1);
    dos::initDrives();
    std::strcpy(drives.baseDirectory, "velmora");
    InstallConfig config{};
    std::uint32_t free = 0;
    ASSERT_TRUE(drives.prepareDestination(config, 'd', free));
    EXPECT_STREQ(config.destinationPath, "d:\\velmora");
    EXPECT_EQ(config.destinationDepth, 1);
    EXPECT_TRUE(fs::is_directory(root / "D" / "velmora"));
    // The directory just created takes nothing from the free space.
    EXPECT_EQ(free, 2097152u);
    EXPECT_STREQ(drives.availableText, " 2048 Kb");
}

TEST_F(DestinationTest, PrepareAnswersFalseWhenTheDirectoryCannotBeCreated) {
    makeFile(root / "C" / "no");
    std::strcpy(drives.baseDirectory, "\\no\\velmora");
    std::strcpy(drives.availableText, "kept");
    InstallConfig config{};
    std::uint32_t free = 7;
    atNextWait({' '});
    EXPECT_FALSE(drives.prepareDestination(config, 'c', free));
    EXPECT_EQ(free, 7u) << "the space is not read";
    EXPECT_STREQ(drives.availableText, "kept");
}

TEST_F(DestinationTest, AnInaccessibleDriveEndsWithDriveAccessError) {
    // EXPECT_EXIT runs the call in a child process, so a flag set here would never reach the test.
    // The step writes to stderr instead, and the death test matches that text.
    atNextWait(
        [&] {
            if (screenShows("Drive access Error")) std::fprintf(stderr, "fatal window shown\n");
        },
        {kWordEscape});
    EXPECT_EXIT(drives.readDestinationSpace(5), ::testing::ExitedWithCode(1), "fatal window shown");
}

TEST(FormatKb, BlankKilobytesTruncatedAndKb) {
    const struct {
        std::uint32_t bytes;
        const char* text;
    } cases[] = {
        {0, " 0 Kb"},
        {1023, " 0 Kb"},
        {1024, " 1 Kb"},
        {20971520, " 20480 Kb"},
        {0x7FFFFFFF, " 2097151 Kb"},
    };
    for (const auto& c : cases) {
        char text[kKbTextBytes];
        // Kilobytes are cut, never rounded: 1023 bytes give 0, and 0x7FFFFFFF gives 2097151
        // although it is one byte short of 2097152 Kb.
        EXPECT_STREQ(formatKb(c.bytes, text), c.text);
    }
}

} // namespace
} // namespace vlm::test
