/*
 * Checks what file operations do when the disk is missing or refuses a write. Such an operation
 * asks the critical error handler, and the answer decides whether it is tried again or fails. One
 * fixture maps a drive to a directory that does not exist, the other maps one to a write-protected
 * directory. The tests set the answer in criticalLog(), run operations on that drive, then compare
 * the recorded calls and the host files.
 */
#include "support/dos_fixture.h"
#include "support/read_only.h"

namespace vlm::dos::test {
namespace {

// Drive B: has no disk until the test makes its directory.
class DosNoDisk : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        floppy_ = map('B', "floppy", false);
        initDrives();
    }
    std::string floppy_;
};

TEST_F(DosNoDisk, RetryAfterTheDiskIsInsertedCompletesTheOperation) {
    EXPECT_TRUE(driveValid(2));
    EXPECT_FALSE(diskPresent(2));
    // The handler itself puts the disk in, so the attempt made after Retry succeeds within the
    // same openFile call. That is why just one question is recorded.
    criticalLog().answer = [this](const CriticalError&) {
        fs::create_directories(floppy_);
        return CriticalAction::Retry;
    };
    Stream* s = openFile("B:\\readme.z", "wb");
    ASSERT_NE(s, nullptr);
    destroy(s);
    ASSERT_EQ(criticalLog().calls.size(), 1u);
    EXPECT_EQ(criticalLog().calls[0].kind, CriticalKind::NoDisk);
    EXPECT_EQ(criticalLog().calls[0].drive, 2);
    EXPECT_TRUE(exists(floppy_ + "/readme.z"));
}

TEST_F(DosNoDisk, RetryAsksAgainWhileTheDiskIsMissing) {
    int asked = 0;
    criticalLog().answer = [&](const CriticalError&) {
        // The count reaches 1 and 2 with Retry and 3 with Ignore, so the open asks three times
        // before it gives up. Without the Ignore it would go on asking.
        return ++asked < 3 ? CriticalAction::Retry : CriticalAction::Ignore;
    };
    EXPECT_EQ(openFile("B:\\x", "rb"), nullptr);
    EXPECT_EQ(asked, 3);
}

TEST_F(DosNoDisk, IgnoreOrAReturnedAbortFailsEveryOperation) {
    for (CriticalAction action : {CriticalAction::Ignore, CriticalAction::Abort}) {
        // A fresh log for each action keeps the count below at seven, one question for each
        // operation of this pass. It also drops the old answer, so the new one is set after it.
        criticalLog() = CriticalLog{};
        criticalLog().answer = [action](const CriticalError&) { return action; };
        FindData found;
        DateTime when;
        EXPECT_EQ(openFile("B:\\x", "wb"), nullptr);
        EXPECT_EQ(findFirst("B:*.vlm", 0, found), -1);
        // Failure looks different from call to call: this one returns the DOS code 3, path not
        // found, while the others give a null stream, -1 or 0 bytes.
        EXPECT_EQ(makeDirectory("B:\\dir"), 3);
        EXPECT_EQ(removeFile("B:\\x"), -1);
        EXPECT_EQ(getFileTime("B:\\x", when), -1);
        EXPECT_EQ(freeBytes(2), 0u);
        EXPECT_EQ(clusterSize(2), -1);
        EXPECT_EQ(criticalLog().calls.size(), 7u);
        for (const CriticalError& e : criticalLog().calls) {
            EXPECT_EQ(e.kind, CriticalKind::NoDisk);
            EXPECT_EQ(e.drive, 2);
        }
    }
    EXPECT_FALSE(exists(floppy_));
}

TEST_F(DosNoDisk, TheDefaultHandlerIgnoresAndAnInvalidDriveAsksNothing) {
    setCriticalHandler(nullptr);
    EXPECT_EQ(openFile("B:\\x", "wb"), nullptr);
    // The call returns the handler that was in place. It is not null even after nullptr was set,
    // so nullptr selects a default handler and does not leave the slot empty.
    EXPECT_EQ(setCriticalHandler(recordingHandler) != nullptr, true);
    EXPECT_EQ(openFile("Q:\\x", "wb"), nullptr);
    EXPECT_EQ(makeDirectory("Q:\\x"), 3);
    EXPECT_EQ(clusterSize(17), -1);
    EXPECT_TRUE(criticalLog().calls.empty());
}

// A directory the host refuses to change. Root passes over permission bits, so there the
// directory is made immutable instead, where the file system allows that.
class DosWriteProtected : public DosTest {
  protected:
    void SetUp() override {
        DosTest::SetUp();
        dir_ = map('A', "protected");
        writeFile("protected/readme.z", "text");
        initDrives();
        // A skip raised in SetUp also keeps the test body from running. The cleanup is set only
        // once the protection has taken hold.
        if (!vlm::test::writeProtect(dir_))
            GTEST_SKIP() << "running as root and the file system cannot make a directory "
                            "immutable, so nothing here refuses a write";
        cleanup_ = [this] { unprotect(); };
    }
    void unprotect() { vlm::test::undoWriteProtect(dir_); }
    std::string dir_;
};

TEST_F(DosWriteProtected, CreatesAndChangesAskTheHandlerAndIgnoreFails) {
    EXPECT_EQ(openFile("A:\\new.txt", "wb"), nullptr);
    // Code 5 is access denied, unlike the 3 that a missing disk gives.
    EXPECT_EQ(makeDirectory("A:\\dir"), 5);
    EXPECT_EQ(removeFile("A:\\readme.z"), -1);
    EXPECT_EQ(renameFile("A:\\readme.z", "A:\\other.z"), -1);
    ASSERT_EQ(criticalLog().calls.size(), 4u);
    for (const CriticalError& e : criticalLog().calls) {
        EXPECT_EQ(e.kind, CriticalKind::WriteProtected);
        EXPECT_EQ(e.drive, 1);
    }
    EXPECT_EQ(readHost(dir_ + "/readme.z"), "text");
}

// Replacing a file removes its entry first: in a directory that refuses that, the question
// comes as for any other change of a write-protected disk, and the file keeps its bytes.
TEST_F(DosWriteProtected, ReplacingAFileAsksTheHandlerAndIgnoreKeepsIt) {
    int error = 0;
    EXPECT_EQ(openFile("A:\\readme.z", "wb", &error), nullptr);
    EXPECT_EQ(error, kWriteProtected);
    ASSERT_EQ(criticalLog().calls.size(), 1u);
    EXPECT_EQ(criticalLog().calls[0].kind, CriticalKind::WriteProtected);
    EXPECT_EQ(readHost(dir_ + "/readme.z"), "text");
}

TEST_F(DosWriteProtected, ReadingNeedsNoQuestion) {
    // The other spelling of the name still finds readme.z. Neither the open nor the search changes
    // the directory, so its protection does not matter; the size 4 is the length of "text".
    Stream* s = openFile("A:\\README.Z", "rb");
    ASSERT_NE(s, nullptr);
    destroy(s);
    EXPECT_EQ(fileSizeBySearch("A:\\readme.z"), 4);
    EXPECT_TRUE(criticalLog().calls.empty());
}

TEST_F(DosWriteProtected, RetryAfterTheTabIsMovedWrites) {
    // The protection is lifted before the answer is returned, so the second attempt finds a
    // writable directory and no second question follows.
    criticalLog().answer = [this](const CriticalError&) {
        unprotect();
        return CriticalAction::Retry;
    };
    Stream* s = openFile("A:\\new.txt", "wb");
    ASSERT_NE(s, nullptr);
    destroy(s);
    EXPECT_EQ(criticalLog().calls.size(), 1u);
    EXPECT_TRUE(exists(dir_ + "/new.txt"));
}

} // namespace
} // namespace vlm::dos::test
