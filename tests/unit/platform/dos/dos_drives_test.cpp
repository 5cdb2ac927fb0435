#include "support/dos_fixture.h"

#include <deque>

namespace vlm::dos::test {
namespace {

using DosDefaults = DosTest;

TEST_F(DosDefaults, WithoutMappingsAIsTheWorkingDirectoryAndCIsMadeWhenNeeded) {
    makeDirs("work");
    makeDirs("xdg");
    enter("work");
    setEnv("XDG_DATA_HOME", at("xdg"));
    setEnv("VLMSETUP_DRIVE_SIZE_C", "1000"); // a size alone maps nothing
    initDrives();
    EXPECT_TRUE(driveSetupProblems().empty());
    EXPECT_EQ(currentDrive(), 1);
    EXPECT_EQ(currentDirectory(1), "\\");
    EXPECT_EQ(hostRoot(1), at("work"));
    EXPECT_EQ(hostRoot(3), at("xdg/vlmsetup/c"));
    EXPECT_FALSE(driveValid(2));
    EXPECT_FALSE(driveValid(4));
    EXPECT_FALSE(exists(at("xdg/vlmsetup")));
    EXPECT_EQ(makeDirectory("C:\\VELMORA"), 0);
    EXPECT_TRUE(fs::is_directory(at("xdg/vlmsetup/c/VELMORA")));
    EXPECT_EQ(freeBytes(3), 1000u);
    EXPECT_TRUE(criticalLog().calls.empty());
}

TEST_F(DosDefaults, WithoutXdgDataHomeCIsUnderHome) {
    makeDirs("home");
    setEnv("HOME", at("home"));
    setEnv("XDG_DATA_HOME", "relative/is/ignored");
    initDrives();
    EXPECT_TRUE(driveSetupProblems().empty());
    EXPECT_EQ(hostRoot(3), at("home/.local/share/vlmsetup/c"));
    EXPECT_FALSE(exists(at("home/.local")));
    // The data folders of a home that has none yet are made with it, the owner's alone.
    EXPECT_TRUE(diskPresent(3));
    EXPECT_EQ(fs::status(at("home/.local/share")).permissions() & fs::perms::all,
              fs::perms::owner_all);
}

// Homes from which no folder for C: can be made: C: is no drive, nothing is made, and the
// problem says what to set.
struct NoHome {
    const char* what;
    const char* home; // nullptr: unset; "@" stands for the test's directory
    const char* xdg;  // nullptr: unset
    const char* because;
};

void PrintTo(const NoHome& c, std::ostream* os) {
    *os << c.what;
}

class DosNoHome : public DosTest, public ::testing::WithParamInterface<NoHome> {
  protected:
    const char* expand(const char* value) {
        if (!value) return nullptr;
        expanded_.push_back(std::string(value));
        std::string& v = expanded_.back();
        for (std::size_t at = v.find('@'); at != std::string::npos; at = v.find('@', at + 1))
            v.replace(at, 1, top_);
        return v.c_str();
    }
    std::deque<std::string> expanded_; // stays where it is as it grows
};

TEST_P(DosNoHome, LeavesCWithoutAFolderAndSaysHowToSetOne) {
    makeDirs("home");
    writeFile("home/file", "not a directory");
    if (const char* home = expand(GetParam().home)) setEnv("HOME", home);
    if (const char* xdg = expand(GetParam().xdg)) setEnv("XDG_DATA_HOME", xdg);
    initDrives();
    EXPECT_FALSE(driveValid(3));
    EXPECT_TRUE(driveValid(1));
    const std::vector<std::string> problems = driveSetupProblems();
    ASSERT_EQ(problems.size(), 1u);
    const std::string because = expand(GetParam().because);
    EXPECT_EQ(problems[0], "drive C: has no folder: " + because +
                               ". Set HOME or XDG_DATA_HOME to an existing directory, or map the "
                               "drives yourself (for example VLMSETUP_DRIVE_A=. "
                               "VLMSETUP_DRIVE_C=DIR).");
    EXPECT_EQ(makeDirectory("C:\\VELMORA"), kPathNotFound);
    EXPECT_FALSE(exists(at("missing")));
    EXPECT_FALSE(exists(at("home/.local")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DosNoHome,
    ::testing::Values(NoHome{"unset", nullptr, nullptr, "HOME is not set"},
                      NoHome{"empty", "", nullptr, "HOME is not set"},
                      NoHome{"relative", "home", nullptr, "HOME (home) is not an absolute path"},
                      NoHome{"missing", "@/missing/x", nullptr,
                             "HOME (@/missing/x) is not an existing directory"},
                      NoHome{"a file", "@/home/file", nullptr,
                             "HOME (@/home/file) is not an existing directory"},
                      NoHome{"missing data home", "@/home", "@/missing",
                             "XDG_DATA_HOME (@/missing) is not an existing directory"}),
    [](const ::testing::TestParamInfo<NoHome>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(DosDefaults, ADriveSizeThatIsNoNumberOfBytesIsRefused) {
    map('C', "c");
    const char* const refused[] = {
        "abc", "-5", "", "+5", " 5", "5 ", "1e3", "0x10", "99999999999999999999"};
    for (const char* value : refused) {
        setEnv("VLMSETUP_DRIVE_SIZE_C", value);
        initDrives();
        const std::vector<std::string> problems = driveSetupProblems();
        ASSERT_EQ(problems.size(), 1u) << value;
        EXPECT_EQ(problems[0], std::string("VLMSETUP_DRIVE_SIZE_C=") + value +
                                   " is not a number of bytes: give the drive's capacity in "
                                   "decimal digits (for example 1457664).");
    }
    setEnv("VLMSETUP_DRIVE_SIZE_Q", "-1"); // on a drive that is not mapped as well
    setEnv("VLMSETUP_DRIVE_SIZE_C", "1457664");
    initDrives();
    ASSERT_EQ(driveSetupProblems().size(), 1u);
    EXPECT_EQ(driveSetupProblems()[0].rfind("VLMSETUP_DRIVE_SIZE_Q=-1 ", 0), 0u);
    EXPECT_EQ(freeBytes(3), 1457664u);
    ::unsetenv("VLMSETUP_DRIVE_SIZE_Q");
    setEnv("VLMSETUP_DRIVE_SIZE_C", "0");
    initDrives();
    EXPECT_TRUE(driveSetupProblems().empty());
    EXPECT_EQ(freeBytes(3), 0u);
}

TEST_F(DosDefaults, AnyMappingReplacesTheDefaults) {
    map('E', "e");
    initDrives();
    EXPECT_FALSE(driveValid(1));
    EXPECT_FALSE(driveValid(3));
    EXPECT_TRUE(driveValid(5));
    EXPECT_EQ(currentDrive(), 5);
}

class DosMultiDisk : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        for (const char* disk : {"disk1", "disk2", "disk3"}) {
            makeDirs(disk);
            writeFile(std::string(disk) + "/" + disk + ".vlm", disk);
        }
        setEnv("VLMSETUP_DRIVE_A", at("disk1") + ":" + at("disk2") + "::" + at("disk3"));
        map('C', "c");
        initDrives();
    }
    std::string firstArchive() {
        FindData found;
        return findFirst("A:*.vlm", 0, found) == 0 ? found.name : "";
    }
};

TEST_F(DosMultiDisk, DisksAreInsertedInTurnOrByNumber) {
    EXPECT_EQ(diskCount(1), 3);
    EXPECT_EQ(diskCount(3), 1);
    EXPECT_EQ(firstArchive(), "disk1.vlm");
    insertNextDisks();
    EXPECT_EQ(hostRoot(1), at("disk2"));
    EXPECT_EQ(firstArchive(), "disk2.vlm");
    insertNextDisks();
    EXPECT_EQ(firstArchive(), "disk3.vlm");
    insertNextDisks();
    EXPECT_EQ(firstArchive(), "disk1.vlm");
    insertDisk(1, 2);
    EXPECT_EQ(firstArchive(), "disk3.vlm");
    insertDisk(1, 3); // there is no fourth disk
    insertDisk(1, -1);
    EXPECT_EQ(firstArchive(), "disk3.vlm");
    EXPECT_EQ(hostRoot(3), at("c"));
}

// The disk-change key and the script's disk command change disks only while the program
// asks for a disk. The key is refused elsewhere; the command waits for the next request
// and is then carried out, each held change in its turn.
TEST_F(DosMultiDisk, DisksChangeOnlyWhileTheProgramAsksForOne) {
    EXPECT_FALSE(diskRequested());
    EXPECT_FALSE(diskChangeKey());
    diskWhenAsked(2);  // disk 3
    diskWhenAsked(-1); // then the next: disk 1 again
    diskWhenAsked(-1); // then disk 2
    EXPECT_EQ(firstArchive(), "disk1.vlm");
    {
        DiskRequest asking;
        EXPECT_TRUE(diskRequested());
        EXPECT_EQ(firstArchive(), "disk2.vlm");
        EXPECT_TRUE(diskChangeKey());
        EXPECT_EQ(firstArchive(), "disk3.vlm");
        diskWhenAsked(0);
        EXPECT_EQ(firstArchive(), "disk1.vlm");
        { DiskRequest nested; }
        EXPECT_TRUE(diskRequested());
    }
    EXPECT_FALSE(diskRequested());
    EXPECT_FALSE(diskChangeKey());
    EXPECT_EQ(firstArchive(), "disk1.vlm");
    EXPECT_EQ(hostRoot(3), at("c"));
}

// A search goes on over the disk it started on. Its directory gone is a disk out of the
// drive: the handler is asked, and Retry with the directory back goes on where the search
// was; Ignore ends it. Another disk in the drive ends it too.
TEST_F(DosMultiDisk, ASearchStaysOnItsDisk) {
    for (const char* name : {"b.vlm", "c.vlm"}) writeFile(std::string("disk1/") + name, name);
    const std::string folder = at("disk1"), away = at("disk1.away");
    for (const CriticalAction answer : {CriticalAction::Retry, CriticalAction::Ignore}) {
        criticalLog() = CriticalLog{};
        FindData found;
        ASSERT_EQ(findFirst("A:*.vlm", 0, found), 0);
        EXPECT_STREQ(found.name, "b.vlm");
        fs::rename(folder, away);
        criticalLog().answer = [&](const CriticalError&) {
            if (answer == CriticalAction::Retry) fs::rename(away, folder);
            return answer;
        };
        if (answer == CriticalAction::Retry) {
            ASSERT_EQ(findNext(found), 0);
            EXPECT_STREQ(found.name, "c.vlm");
            ASSERT_EQ(findNext(found), 0);
            EXPECT_STREQ(found.name, "disk1.vlm");
            EXPECT_EQ(findNext(found), -1);
        } else {
            EXPECT_EQ(findNext(found), -1);
            fs::rename(away, folder);
        }
        ASSERT_EQ(criticalLog().calls.size(), 1u);
        EXPECT_EQ(criticalLog().calls[0].kind, CriticalKind::NoDisk);
        EXPECT_EQ(criticalLog().calls[0].drive, 1);
    }
    FindData found;
    ASSERT_EQ(findFirst("A:*.vlm", 0, found), 0);
    insertNextDisks();
    EXPECT_EQ(findNext(found), -1);
    EXPECT_EQ(criticalLog().calls.size(), 1u);
}

// While PlainDiskErrors lives the handler is not asked: the operation fails as after
// Ignore.
TEST_F(DosMultiDisk, PlainDiskErrorsAskNothing) {
    fs::rename(at("disk1"), at("disk1.away"));
    {
        PlainDiskErrors quietly;
        EXPECT_EQ(openFile("A:\\disk1.vlm", "rb"), nullptr);
        EXPECT_EQ(freeBytes(1), 0u);
    }
    EXPECT_TRUE(criticalLog().calls.empty());
    EXPECT_EQ(openFile("A:\\disk1.vlm", "rb"), nullptr);
    EXPECT_EQ(criticalLog().calls.size(), 1u);
    fs::rename(at("disk1.away"), at("disk1"));
}

TEST_F(DosMultiDisk, TheWorkingDirectoryOnTheFirstDiskMakesItsDriveCurrent) {
    makeDirs("disk1/sub");
    enter("disk1/sub");
    initDrives();
    EXPECT_EQ(currentDrive(), 1);
    EXPECT_EQ(currentDirectory(1), "\\sub");
    insertNextDisks(); // a new disk is read from its root
    EXPECT_EQ(currentDirectory(1), "\\");
    EXPECT_EQ(firstArchive(), "disk2.vlm");
}

} // namespace
} // namespace vlm::dos::test

namespace vlm::dos::test {
namespace {

TEST_F(DosDefaults, MappingsMayBeRelativeAndAnEmptyOneCountsAsSet) {
    makeDirs("work/disk");
    enter("work");
    setEnv("VLMSETUP_DRIVE_A", "disk/");
    setEnv("VLMSETUP_DRIVE_B", "");
    initDrives();
    EXPECT_EQ(hostRoot(1), at("work/disk"));
    EXPECT_FALSE(driveValid(2));
    EXPECT_FALSE(driveValid(3)); // no default C: once any mapping is given
    EXPECT_EQ(currentDrive(), 1);
}

TEST_F(DosDefaults, AMissingDiskStillHasItsHostPathByName) {
    map('B', "floppy", false);
    initDrives();
    EXPECT_EQ(hostPath("B:\\Dir\\File.Txt"), at("floppy/Dir/File.Txt"));
    EXPECT_TRUE(criticalLog().calls.empty());
}

} // namespace
} // namespace vlm::dos::test
