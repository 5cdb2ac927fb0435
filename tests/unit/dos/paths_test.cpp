/*
 * Checks the translation between DOS paths and host paths in both directions, and that it cannot
 * be led out of a drive. hostPath resolves a path from the drive's root or current directory and
 * finds existing components whatever their case; dosPathOf goes the other way. An empty string
 * means that there is no path to give. Drives are read from the environment and the working
 * directory by initDrives, so tests that change either call it again before asking. The symlink
 * tests also try the file operations themselves, since a refused path must leave the host
 * untouched.
 */
#include "dos/dos_fixture.h"

namespace vlm::dos::test {
namespace {

class DosPaths : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        c_ = map('C', "c");
        a_ = map('A', "a");
        // The mixed case lets a result show whether the spelling came from the disk or from the
        // path asked for.
        writeFile("c/Velmora/Bin/Tool.EXE", "x");
        initDrives();
    }
    std::string c_, a_;
};

// For example, C:\velmora\New\File.Txt takes Velmora from the disk and keeps New and File.Txt as
// given. The root itself comes back without a trailing slash.
TEST_F(DosPaths, ComponentsMatchIgnoringCaseAndMissingOnesKeepTheirSpelling) {
    struct Case {
        const char* dos;
        const char* host;
    } cases[] = {
        {"C:\\VELMORA\\BIN\\TOOL.EXE", "/Velmora/Bin/Tool.EXE"},
        {"c:\\velmora\\bin\\tool.exe", "/Velmora/Bin/Tool.EXE"},
        {"C:/velmora/BIN/tool.exe", "/Velmora/Bin/Tool.EXE"},
        {"C:\\velmora\\New\\File.Txt", "/Velmora/New/File.Txt"},
        {"C:\\velmora\\\\bin\\.\\tool.exe", "/Velmora/Bin/Tool.EXE"},
        {"C:\\", ""},
        {"C:", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(hostPath(c.dos), c_ + c.host) << c.dos;
}

TEST_F(DosPaths, AnExactMatchWinsOverOtherSpellings) {
    // These are two files only where the host file system tells case apart; the test needs such a
    // one.
    writeFile("c/readme", "lower");
    writeFile("c/README", "upper");
    initDrives();
    EXPECT_EQ(hostPath("C:\\readme"), c_ + "/readme");
    EXPECT_EQ(hostPath("C:\\README"), c_ + "/README");
    // With no exact match the first spelling in byte order is taken, every time.
    EXPECT_EQ(hostPath("C:\\ReadMe"), c_ + "/README");
}

TEST_F(DosPaths, DotDotStopsAtTheDriveRoot) {
    EXPECT_EQ(hostPath("C:\\..\\..\\x.txt"), c_ + "/x.txt");
    // The surplus steps up stay at the root, so bin is looked up there, not in Velmora, and keeps
    // the spelling asked for.
    EXPECT_EQ(hostPath("C:\\velmora\\..\\..\\..\\bin"), c_ + "/bin");
    // A missing component is cancelled by the dot-dot after it, so the rest still resolves.
    EXPECT_EQ(hostPath("C:\\velmora\\missing\\..\\bin\\tool.exe"), c_ + "/Velmora/Bin/Tool.EXE");
    // Writing a file shows that openFile keeps to the same limit; the checks below look for it
    // inside the drive and above it.
    Stream* s = openFile("C:\\..\\..\\escape.txt", "wb");
    ASSERT_NE(s, nullptr);
    destroy(s);
    EXPECT_TRUE(exists(c_ + "/escape.txt"));
    EXPECT_FALSE(exists(at("escape.txt")));
    EXPECT_FALSE(exists("/tmp/escape.txt"));
}

TEST_F(DosPaths, RelativePathsStartAtTheDrivesCurrentDirectory) {
    makeDirs("a/disk1");
    writeFile("a/disk1/readme.z", "r");
    enter("a/disk1");
    initDrives();
    EXPECT_EQ(currentDrive(), 1);
    EXPECT_EQ(currentDirectory(1), "\\disk1");
    EXPECT_EQ(currentDirectory(3), "\\");
    EXPECT_EQ(hostPath("A:.\\readme.z"), a_ + "/disk1/readme.z");
    // With no letter the path starts at the current directory of the current drive; with a leading
    // backslash, as below, at that drive's root.
    EXPECT_EQ(hostPath("readme.z"), a_ + "/disk1/readme.z");
    EXPECT_EQ(hostPath("A:..\\x"), a_ + "/x");
    EXPECT_EQ(hostPath("\\x"), a_ + "/x");
    // A letter without a backslash means that drive's own current directory, which for C: is still
    // the root.
    EXPECT_EQ(hostPath("C:velmora"), c_ + "/Velmora");
}

TEST_F(DosPaths, AnUnmappedDriveHasNoHostPath) {
    // Drive 17 is Q:.
    EXPECT_FALSE(driveValid(17));
    EXPECT_EQ(hostPath("Q:\\x"), "");
    EXPECT_EQ(hostRoot(17), "");
    EXPECT_EQ(diskCount(17), 0);
}

TEST_F(DosPaths, HostPathsInsideADriveGetTheirDosPath) {
    makeDirs("c/Velmora/Sub");
    EXPECT_EQ(dosPathOf(c_ + "/Velmora/Sub"), "C:\\Velmora\\Sub");
    EXPECT_EQ(dosPathOf(c_ + "/Velmora/./Bin/../Sub/"), "C:\\Velmora\\Sub");
    // The directories need not exist; the names are then kept as they are.
    EXPECT_EQ(dosPathOf(c_ + "/new/dir"), "C:\\new\\dir");
    EXPECT_EQ(dosPathOf(c_), "C:\\");
    EXPECT_EQ(dosPathOf(at("elsewhere")), "");
    EXPECT_EQ(dosPathOf("/"), "");
}

// D: lies inside C:, so the working directory is under both. D: is the deeper, becomes current and
// gets the directory \Bin\deep, while C: stays at its root. dosPathOf makes the same choice and
// answers with D:.
TEST_F(DosPaths, TheDeepestMappedDriveHoldingTheWorkingDirectoryIsCurrent) {
    map('D', "c/Velmora");
    makeDirs("c/Velmora/Bin/deep");
    enter("c/Velmora/Bin/deep");
    initDrives();
    EXPECT_EQ(currentDrive(), 4);
    EXPECT_EQ(currentDirectory(4), "\\Bin\\deep");
    EXPECT_EQ(currentDirectory(3), "\\");
    EXPECT_EQ(dosPathOf(c_ + "/Velmora/Bin"), "D:\\Bin");
}

TEST_F(DosPaths, OutsideEveryDriveTheCurrentDriveIsAOrTheFirstMapped) {
    makeDirs("elsewhere");
    enter("elsewhere");
    initDrives();
    EXPECT_EQ(currentDrive(), 1);
    ::unsetenv("VLMSETUP_DRIVE_A");
    ::unsetenv("VLMSETUP_DRIVE_C");
    // G: is set before E: to show that the letter decides, not the order of setting.
    map('G', "g");
    map('E', "e");
    initDrives();
    EXPECT_EQ(currentDrive(), 5);
    EXPECT_EQ(currentDirectory(5), "\\");
}

// Symlinks inside a drive may lead around inside it, never out of it.
class DosSymlinks : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        c_ = map('C', "drive");
        writeFile("outside/secret.txt", "secret");
        makeDirs("drive/sub");
        fs::create_directory_symlink(at("outside"), at("drive/out"));
        // Leads to the test's top directory, from which outside can be reached by name.
        fs::create_directory_symlink("..", at("drive/up"));
        fs::create_symlink(at("outside/secret.txt"), at("drive/secret.txt"));
        // The target does not exist, so a write that followed this link would create a file
        // outside the drive.
        fs::create_symlink(at("outside/new.txt"), at("drive/dangling.txt"));
        fs::create_directory_symlink("sub", at("drive/in"));
        initDrives();
    }
    std::string c_;
};

TEST_F(DosSymlinks, NoReadOrWriteEscapesTheDrive) {
    const char* escaping[] = {"C:\\out\\new.txt", "C:\\OUT\\secret.txt", "C:\\up\\outside\\x",
                              "C:\\secret.txt", "C:\\dangling.txt"};
    for (const char* path : escaping) {
        EXPECT_EQ(hostPath(path), "") << path;
        for (const char* mode : {"rb", "wb", "r+b", "wt"}) {
            Stream* s = openFile(path, mode);
            EXPECT_EQ(s, nullptr) << path << " " << mode;
            destroy(s);
        }
        EXPECT_NE(makeDirectory(path), 0) << path;
        EXPECT_EQ(removeFile(path), -1) << path;
        EXPECT_EQ(setFileTime(path, DateTime{}), -1) << path;
        // The path is tried both as the source and as the target of a rename, since either could
        // move something across the drive's border.
        EXPECT_EQ(renameFile(path, "C:\\taken.txt"), -1) << path;
        EXPECT_EQ(renameFile("C:\\sub", path), -1) << path;
    }
    EXPECT_FALSE(exists(at("outside/new.txt")));
    EXPECT_FALSE(exists(at("outside/x")));
    EXPECT_FALSE(exists(c_ + "/taken.txt"));
    // The unchanged text also shows that the write modes did not truncate the file through the
    // link.
    EXPECT_EQ(readHost(at("outside/secret.txt")), "secret");
    EXPECT_EQ(fileSizeBySearch("C:\\secret.txt"), -1);
    EXPECT_EQ(fileSizeBySearch("C:\\out\\secret.txt"), -1);
}

TEST_F(DosSymlinks, SearchesDoNotListLinksLeadingOut) {
    FindData found;
    std::vector<std::string> names;
    for (int r = findFirst("C:\\*.*", kAttrDirectory, found); r == 0; r = findNext(found))
        names.push_back(found.name);
    // The link in leads to sub and is listed; out, up, secret.txt and dangling.txt are left out.
    EXPECT_EQ(names, (std::vector<std::string>{"in", "sub"}));
}

TEST_F(DosSymlinks, LinksInsideTheDriveWork) {
    Stream* s = openFile("C:\\in\\file.txt", "wb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->puts("ok"), 0);
    EXPECT_EQ(s->close(), 0);
    destroy(s);
    // Read by its real location, to show that the write went through the link into sub.
    EXPECT_EQ(readHost(c_ + "/sub/file.txt"), "ok");
    EXPECT_EQ(hostPath("C:\\in\\..\\x"), c_ + "/x");
}

} // namespace
} // namespace vlm::dos::test
