/*
 * Checks how DOS paths become paths on the host and back, and that opening, creating, removing,
 * renaming and searching stay inside the folder mapped as a drive. The fixtures map their folders
 * and fill them before initDrives, and a test that changes the mapping or the working directory
 * calls initDrives again before it asks for paths. Results are compared with the host's own files,
 * so a wrong name on disk shows even where the DOS call reports success.
 */
#include "support/dos_fixture.h"

#include <algorithm>

namespace vlm::dos::test {
namespace {

class DosPaths : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        c_ = map('C', "c");
        a_ = map('A', "a");
        // The mixed case matters: a result spelled Velmora/Bin/Tool.EXE can only come from the
        // disk, not from the upper or lower case names the tests ask for.
        writeFile("c/Velmora/Bin/Tool.EXE", "x");
        initDrives();
    }
    std::string c_, a_;
};

// Each row is resolved component by component. In C:\velmora\New\File.Txt the first part takes the
// disk's spelling Velmora, while New and File.Txt match nothing and stay as typed. Doubled
// separators and single dots drop out, and a bare drive gives the root folder without a trailing
// slash.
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
    // The two names must be two separate files, so this needs a host file system that tells case
    // apart.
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
    // The first .. cancels velmora and the other two have no effect at the root. What is left is
    // bin directly under the root, where nothing matches, so it keeps its lower case.
    EXPECT_EQ(hostPath("C:\\velmora\\..\\..\\..\\bin"), c_ + "/bin");
    // A .. removes the component before it even when that does not exist; left to the host, the
    // lookup would fail at missing.
    EXPECT_EQ(hostPath("C:\\velmora\\missing\\..\\bin\\tool.exe"), c_ + "/Velmora/Bin/Tool.EXE");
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
    // Drives are numbered from 1 for A, so 3 is C and 17 is Q.
    EXPECT_EQ(currentDrive(), 1);
    EXPECT_EQ(currentDirectory(1), "\\disk1");
    EXPECT_EQ(currentDirectory(3), "\\");
    EXPECT_EQ(hostPath("A:.\\readme.z"), a_ + "/disk1/readme.z");
    EXPECT_EQ(hostPath("readme.z"), a_ + "/disk1/readme.z");
    EXPECT_EQ(hostPath("A:..\\x"), a_ + "/x");
    EXPECT_EQ(hostPath("\\x"), a_ + "/x");
    // Without a backslash after the colon the path starts at C's own current directory, which is
    // the root here because the working directory lies on A.
    EXPECT_EQ(hostPath("C:velmora"), c_ + "/Velmora");
}

TEST_F(DosPaths, AnUnmappedDriveHasNoHostPath) {
    EXPECT_FALSE(driveValid(17));
    EXPECT_EQ(hostPath("Q:\\x"), "");
    EXPECT_EQ(hostRoot(17), "");
    EXPECT_EQ(diskCount(17), 0);
}

TEST_F(DosPaths, HostPathsInsideADriveGetTheirDosPath) {
    makeDirs("c/Velmora/Sub");
    EXPECT_EQ(dosPathOf(c_ + "/Velmora/Sub"), "C:\\Velmora\\Sub");
    EXPECT_EQ(dosPathOf(c_ + "/Velmora/./Bin/../Sub/"), "C:\\Velmora\\Sub");
    // The folder need not exist: the names below the drive's root are carried over as they are
    // spelled.
    EXPECT_EQ(dosPathOf(c_ + "/new/dir"), "C:\\new\\dir");
    EXPECT_EQ(dosPathOf(c_), "C:\\");
    EXPECT_EQ(dosPathOf(at("elsewhere")), "");
    EXPECT_EQ(dosPathOf("/"), "");
}

TEST_F(DosPaths, TheDeepestMappedDriveHoldingTheWorkingDirectoryIsCurrent) {
    // D lies inside C, so the working directory is under both roots. The longer root wins, here
    // and in dosPathOf below, and C's current directory stays at its root.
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
    // G is mapped before E and the answer is still 5, so the order of the letters decides, not the
    // order of mapping.
    map('G', "g");
    map('E', "e");
    initDrives();
    EXPECT_EQ(currentDrive(), 5);
    EXPECT_EQ(currentDirectory(5), "\\");
}

// Symlinks inside a drive may lead around inside it, never out of it.
class DosSymlinks : public DosTest {
  protected:
    // The links out, up and secret.txt leave the drive by an absolute target, a relative one and a
    // file. The link dangling.txt names a file that does not exist, which a plain host open for
    // writing would create outside. Only in stays within the drive.
    void SetUp() override {
        DosTest::SetUp();
        c_ = map('C', "drive");
        writeFile("outside/secret.txt", "secret");
        makeDirs("drive/sub");
        fs::create_directory_symlink(at("outside"), at("drive/out"));
        fs::create_directory_symlink("..", at("drive/up"));
        fs::create_symlink(at("outside/secret.txt"), at("drive/secret.txt"));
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
        // Renaming is tried with the escaping path as the source and then as the target, since
        // either end could carry a file across the drive's edge.
        EXPECT_EQ(renameFile(path, "C:\\taken.txt"), -1) << path;
        EXPECT_EQ(renameFile("C:\\sub", path), -1) << path;
    }
    EXPECT_FALSE(exists(at("outside/new.txt")));
    EXPECT_FALSE(exists(at("outside/x")));
    EXPECT_FALSE(exists(c_ + "/taken.txt"));
    EXPECT_EQ(readHost(at("outside/secret.txt")), "secret");
    EXPECT_EQ(fileSizeBySearch("C:\\secret.txt"), -1);
    EXPECT_EQ(fileSizeBySearch("C:\\out\\secret.txt"), -1);
}

TEST_F(DosSymlinks, SearchesDoNotListLinksLeadingOut) {
    FindData found;
    // The names are compared in the order the search gives them, without sorting.
    std::vector<std::string> names;
    for (int r = findFirst("C:\\*.*", kAttrDirectory, found); r == 0; r = findNext(found))
        names.push_back(found.name);
    EXPECT_EQ(names, (std::vector<std::string>{"in", "sub"}));
}

TEST_F(DosSymlinks, LinksInsideTheDriveAreReadButNeverWrittenThrough) {
    writeFile("drive/sub/file.txt", "ok");
    Stream* in = openFile("C:\\in\\file.txt", "rb");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->length(), 2);
    destroy(in);
    EXPECT_EQ(fileSizeBySearch("C:\\in\\file.txt"), 2);
    EXPECT_EQ(hostPath("C:\\in\\..\\x"), c_ + "/x");
    EXPECT_TRUE(throughLink("C:\\in\\file.txt"));
    EXPECT_TRUE(throughLink("C:\\IN"));
    EXPECT_FALSE(throughLink("C:\\sub\\file.txt"));
    // The .. cancels in before links are looked at, so the path that remains passes through none.
    EXPECT_FALSE(throughLink("C:\\in\\..\\sub\\new.txt"));

    int error = 0;
    // The r+b mode is refused along with the creating modes because it can write too, although the
    // same file opens with rb above.
    for (const char* mode : {"wb", "r+b", "wt"}) {
        EXPECT_EQ(openFile("C:\\in\\file.txt", mode, &error), nullptr) << mode;
        EXPECT_EQ(error, kAccessDenied) << mode;
    }
    EXPECT_EQ(openFile("C:\\in\\new.txt", "wb"), nullptr);
    EXPECT_EQ(removeFile("C:\\in\\file.txt"), -1);
    EXPECT_NE(makeDirectory("C:\\in\\dir"), 0);
    EXPECT_EQ(setFileTime("C:\\in\\file.txt", DateTime{}), -1);
    EXPECT_EQ(renameFile("C:\\in\\file.txt", "C:\\moved.txt"), -1);
    EXPECT_EQ(readHost(c_ + "/sub/file.txt"), "ok");
    EXPECT_FALSE(exists(c_ + "/sub/new.txt"));
    EXPECT_FALSE(exists(c_ + "/sub/dir"));
    EXPECT_TRUE(criticalLog().calls.empty());
}

// Components are read as DOS reads them, so that a name is created as DOS would create it
// and found again by the same spelling; names that DOS refuses create nothing.
TEST_F(DosPaths, NamesAreReadAndRefusedAsDosDoes) {
    // Code 5 means the directory is already there and 3 that the name is refused. The rows depend
    // on their order: NEWDIR gets 5 only because the row before made newdir. Names are cut to
    // eight and three characters, so Longname1.Text becomes Longname.Tex.
    struct Case {
        const char* dos;
        int code;         // of makeDirectory
        const char* host; // the directory made, or nullptr
    } cases[] = {
        {"C:\\velmora.", 5, "Velmora"}, // the fixture's Velmora
        {"C:\\newdir. .", 0, "newdir"},
        {"C:\\NEWDIR", 5, "newdir"},
        {"C:\\Longname1.Text", 0, "Longname.Tex"},
        {"C:\\LONGNAME.TEX", 5, "Longname.Tex"},
        {"C:\\a<b>|", 3, nullptr},
        {"C:\\con", 3, nullptr},
        {"C:\\NUL.TXT", 3, nullptr},
        {"C:\\lpt1\\x", 3, nullptr},
        {"C:\\x\"y", 3, nullptr},
        {"C:\\semi;colon", 3, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(makeDirectory(c.dos), c.code) << c.dos;
        if (c.host) {
            EXPECT_TRUE(fs::is_directory(c_ + "/" + c.host)) << c.dos;
        }
    }
    // Listing the whole root shows that the refused names left nothing behind. The host lists in
    // no set order, hence the sort, which puts capitals before small letters.
    std::vector<std::string> made;
    for (const auto& e : fs::directory_iterator(c_)) made.push_back(e.path().filename());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"Longname.Tex", "Velmora", "newdir"}));

    int error = 0;
    for (const char* bad : {"C:\\con", "C:\\CON.TXT", "C:\\aux", "C:\\a|b.txt", "C:\\a?.txt"}) {
        EXPECT_EQ(openFile(bad, "wb", &error), nullptr) << bad;
        EXPECT_EQ(error, kPathNotFound) << bad;
    }
    Stream* s = openFile("C:\\velmora\\LONGNAME1.TXT", "wb");
    ASSERT_NE(s, nullptr);
    destroy(s);
    EXPECT_TRUE(exists(c_ + "/Velmora/LONGNAME.TXT"));
    // The search drops the dot and cuts the name as the open did. The size is 0 because nothing
    // was written; a file not found would give -1.
    EXPECT_EQ(fileSizeBySearch("C:\\velmora.\\LONGNAME1.TXT"), 0);
    EXPECT_EQ(hostPath("C:\\VELMORA.\\bin\\Tool.exe."), c_ + "/Velmora/Bin/Tool.EXE");
    EXPECT_TRUE(criticalLog().calls.empty());
}

} // namespace
} // namespace vlm::dos::test
