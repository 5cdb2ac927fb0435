/*
 * Checks how initDrives turns the environment into drives, and how drives with several disks
 * change them. Drives are numbered from 1 for A:, so C: is 3. The tests set variables and
 * directories first, call initDrives, then ask for roots, current drive and directory. The
 * multi-disk tests tell which disk is in by the one archive a search finds on it.
 */
#include "dos/dos_fixture.h"

namespace vlm::dos::test {
namespace {

using DosDefaults = DosTest;

TEST_F(DosDefaults, WithoutMappingsAIsTheWorkingDirectoryAndCIsMadeWhenNeeded) {
    makeDirs("work");
    enter("work");
    setEnv("XDG_DATA_HOME", at("xdg"));
    setEnv("VLMSETUP_DRIVE_SIZE_C", "1000"); // a size alone maps nothing
    initDrives();
    EXPECT_EQ(currentDrive(), 1);
    EXPECT_EQ(currentDirectory(1), "\\");
    EXPECT_EQ(hostRoot(1), at("work"));
    EXPECT_EQ(hostRoot(3), at("xdg/vlmsetup/c"));
    EXPECT_FALSE(driveValid(2));
    EXPECT_FALSE(driveValid(4));
    // Asking for the root of the default C: made nothing on the host; makeDirectory below creates
    // the missing parents along with VELMORA.
    EXPECT_FALSE(exists(at("xdg")));
    EXPECT_EQ(makeDirectory("C:\\VELMORA"), 0);
    EXPECT_TRUE(fs::is_directory(at("xdg/vlmsetup/c/VELMORA")));
    // The size variable sets the free space, and the directory just made takes nothing from the
    // 1000 bytes.
    EXPECT_EQ(freeBytes(3), 1000u);
    EXPECT_TRUE(criticalLog().calls.empty());
}

TEST_F(DosDefaults, WithoutXdgDataHomeCIsUnderHome) {
    setEnv("HOME", at("home"));
    // A relative path here is passed over, so the root comes from HOME.
    setEnv("XDG_DATA_HOME", "relative/is/ignored");
    initDrives();
    EXPECT_EQ(hostRoot(3), at("home/.local/share/vlmsetup/c"));
    // The disk counts as present although no directory under home has been made.
    EXPECT_TRUE(diskPresent(3));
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
        // A colon separates the disks of one drive. The empty entry between the two colons is
        // skipped, leaving three disks, not four.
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
    // After the third disk the turn goes back to the first.
    insertNextDisks();
    EXPECT_EQ(firstArchive(), "disk1.vlm");
    // Disk indexes start at 0, so 2 is disk3; an index out of range leaves the inserted disk where
    // it is.
    insertDisk(1, 2);
    EXPECT_EQ(firstArchive(), "disk3.vlm");
    insertDisk(1, 3); // there is no fourth disk
    insertDisk(1, -1);
    EXPECT_EQ(firstArchive(), "disk3.vlm");
    EXPECT_EQ(hostRoot(3), at("c"));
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
    // Resolved against the working directory, with the trailing slash dropped: work/disk.
    setEnv("VLMSETUP_DRIVE_A", "disk/");
    setEnv("VLMSETUP_DRIVE_B", "");
    initDrives();
    EXPECT_EQ(hostRoot(1), at("work/disk"));
    EXPECT_FALSE(driveValid(2));
    EXPECT_FALSE(driveValid(3)); // no default C: once any mapping is given
    EXPECT_EQ(currentDrive(), 1);
}

TEST_F(DosDefaults, AMissingDiskStillHasItsHostPathByName) {
    // The directory is not created, so the drive stands for one without its disk; forming a path
    // must not raise a critical error.
    map('B', "floppy", false);
    initDrives();
    EXPECT_EQ(hostPath("B:\\Dir\\File.Txt"), at("floppy/Dir/File.Txt"));
    EXPECT_TRUE(criticalLog().calls.empty());
}

} // namespace
} // namespace vlm::dos::test
