/*
 * Runs the critical-error handler on a simulated machine and checks its question, its answers and
 * what it leaves on the screen. Tests queue steps, which the machine runs while the handler waits
 * for input, so a step can look at the screen in the middle of the question and then push a key or
 * set the mouse. openOnFloppy reaches the handler through a file operation; other tests call
 * criticalErrorHandler directly. Answers that end the program run in a child process under
 * EXPECT_EXIT, so the parent's own queues are still full afterwards and must be emptied.
 */
#include "support/critical_fixture.h"

namespace vlm::test {
namespace {

using dos::CriticalAction;
using dos::CriticalError;
using dos::CriticalKind;

TEST_F(CriticalTest, AnEmptyDriveAsksTheQuestionAndLowerCaseRRetriesOnceTheDiskIsIn) {
    paintPattern();
    // An unusual attribute and cursor position, so that the checks after the answer can tell
    // values given back from defaults.
    setConsoleAttr(0x4A);
    setCursorPos(7, 9);
    // Counting starts before the question is drawn; row1ChangesWithPointer is read at the end and
    // must still be 0.
    machine.watchRow1();
    machine.queueStep([this](MemoryHost& m) {
        expectQuestion();
        // Columns 41 and 77 are the neighbours of the question, which must therefore keep within
        // 42 to 76.
        expectPattern(1, 41);
        expectPattern(1, 77);
        EXPECT_EQ(m.beeps(), 1);
        EXPECT_EQ(m.lastBeepDivisor(), 0x533);
        EXPECT_TRUE(m.mousePointerShown()) << "the pointer is back for the answer";
        EXPECT_EQ(getConsoleAttr(), 0x4A) << "the console attribute is given back";
        // The disk goes in before the key is pushed, or the retry would find the drive empty and
        // ask again.
        insertDisk();
        m.pushKey('r');
    });
    EXPECT_TRUE(openOnFloppy());
    // No step left means that the step above really ran; otherwise its expectations could be
    // skipped unnoticed.
    EXPECT_FALSE(machine.stepsLeft());
    expectShade();
    expectPattern(1, 41);
    expectPattern(1, 79);
    expectPattern(0, 50);
    expectPattern(2, 50);
    EXPECT_EQ(getConsoleAttr(), 0x4A);
    EXPECT_EQ(cursorRow(), 7);
    EXPECT_EQ(cursorCol(), 9);
    EXPECT_TRUE(machine.mousePointerShown());
    EXPECT_EQ(machine.row1ChangesWithPointer, 0) << "the pointer is hidden while drawing";
    EXPECT_EQ(machine.beeps(), 1);
}

// The first step answers R without a disk, so the operation fails again and the handler is entered
// anew. The second beep is the proof; the disk goes in only then.
TEST_F(CriticalTest, ARetryWhileTheDiskIsStillMissingAsksAgain) {
    machine.queueStep([](MemoryHost& m) { m.pushKey('R'); });
    machine.queueStep([this](MemoryHost& m) {
        expectQuestion();
        EXPECT_EQ(m.beeps(), 2) << "the question is asked a second time";
        insertDisk();
        m.pushKey('r');
    });
    EXPECT_TRUE(openOnFloppy());
    EXPECT_FALSE(machine.stepsLeft());
    expectShade();
}

TEST_F(CriticalTest, IgnoreFailsTheOperationAndClearsTheRow) {
    // No disk is ever inserted here, so the second round meets the same empty drive as the first.
    for (std::uint16_t key : {std::uint16_t('i'), std::uint16_t('I')}) {
        SCOPED_TRACE(char(key));
        machine.queueStep([key](MemoryHost& m) { m.pushKey(key); });
        EXPECT_FALSE(openOnFloppy());
        EXPECT_FALSE(machine.stepsLeft());
        expectShade();
    }
}

TEST_F(CriticalTest, OtherKeysAreNoAnswer) {
    // Enter, Backspace, a key word without a character, and letters near the answers.
    machine.pushKey(kWordEnter);
    machine.pushKey(0x0E08);
    machine.pushKey(0x4800);
    // None of these may redraw the question either: the beep count below stays at 1.
    machine.typeText("xbQ");
    machine.queueStep([this](MemoryHost& m) {
        expectQuestion();
        m.pushKey('i');
    });
    EXPECT_FALSE(openOnFloppy());
    EXPECT_FALSE(machine.stepsLeft()) << "every key before the i was passed over";
    EXPECT_EQ(machine.beeps(), 1);
}

// A press on row 1 answers only on one of the three words, with either button.
TEST_F(CriticalTest, APressOnAWordAnswersAndAPressBesideItDoesNothing) {
    // The table walks the edges of the words on row 1: Retry covers columns 62 to 66 and Ignore 69
    // to 74, with the cells on either side as misses. The presses on rows 0, 2 and 24 lie in the
    // columns of a word but on the wrong row. Abort, columns 55 to 59, would end the test program,
    // so only the cell before it is pressed here.
    enum Outcome { None, Retry, Ignore };
    struct {
        int row, col, buttons;
        Outcome outcome;
    } cases[] = {
        {1, 62, 1, Retry},  {1, 66, 1, Retry},  {1, 64, 2, Retry},  {1, 69, 1, Ignore},
        {1, 74, 1, Ignore}, {1, 71, 2, Ignore}, {1, 71, 4, Ignore}, {1, 42, 1, None},
        {1, 54, 1, None},   {1, 60, 1, None},   {1, 61, 1, None},   {1, 67, 1, None},
        {1, 68, 1, None},   {1, 75, 1, None},   {1, 76, 1, None},   {1, 20, 1, None},
        {2, 71, 1, None},   {0, 64, 1, None},   {24, 57, 1, None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " column " + std::to_string(c.col) +
                     " buttons " + std::to_string(c.buttons));
        // Takes out the disk that an earlier Retry case inserted; with it still there the open
        // would succeed without a question.
        fs::remove_all(floppy_);
        // The buttons start released and away from the words, so that the step's setMouse is a
        // fresh press.
        machine.setMouse(0, 12, 40);
        const int beepsBefore = machine.beeps();
        machine.queueStep([this, c](MemoryHost& m) {
            if (c.outcome == Retry) insertDisk();
            m.setMouse(c.buttons, c.row, c.col);
        });
        // A miss leaves the handler waiting, so two more steps are needed: one releases the button
        // and one ends the question with 'i'.
        if (c.outcome == None) {
            machine.queueStep([this, c](MemoryHost& m) {
                expectQuestion();
                m.setMouse(0, c.row, c.col); // the release is passed over too
            });
            machine.queueStep([](MemoryHost& m) { m.pushKey('i'); });
        }
        // Ignore and None both return false. They differ in the steps: had a miss been taken as an
        // answer, the two extra steps would still be queued below.
        EXPECT_EQ(openOnFloppy(), c.outcome == Retry);
        EXPECT_FALSE(machine.stepsLeft());
        EXPECT_EQ(machine.beeps(), beepsBefore + 1) << "asked once";
        expectShade();
    }
}

TEST_F(CriticalTest, EscapeOpensTheExitQuestionAndNoReturnsToTheQuestion) {
    machine.queueStep([](MemoryHost& m) { m.pushKey(kWordEscape); });
    // Both questions must be on the screen together: the exit question opens elsewhere and leaves
    // row 1 as it was.
    machine.queueStep([this](MemoryHost& m) {
        EXPECT_TRUE(screenShows("Are you sure you"));
        expectQuestion();
        m.pushKey('n');
    });
    machine.queueStep([this](MemoryHost& m) {
        EXPECT_FALSE(screenShows("Are you sure you")) << "the exit question is gone";
        expectQuestion();
        insertDisk();
        m.pushKey('r');
    });
    EXPECT_TRUE(openOnFloppy());
    EXPECT_FALSE(machine.stepsLeft());
    EXPECT_EQ(machine.beeps(), 1) << "the question is not asked anew";
    expectShade();
}

TEST_F(CriticalTest, AnAnswerWaitingBehindANoIsReadByTheSameQuestion) {
    machine.queueStep([](MemoryHost& m) { m.pushKey(kWordEscape); });
    // Both keys are queued at once and no further step follows, so the 'i' must survive the
    // closing of the exit question; a flush of the keys there would lose it.
    machine.queueStep([](MemoryHost& m) {
        m.pushKey('n');
        m.pushKey('i');
    });
    EXPECT_FALSE(openOnFloppy());
    EXPECT_FALSE(machine.stepsLeft());
    expectShade();
}

TEST_F(CriticalTest, AWriteProtectedDiskGetsTheSameQuestion) {
    machine.queueStep([this](MemoryHost& m) {
        expectQuestion();
        m.pushKey('i');
    });
    EXPECT_EQ(criticalErrorHandler(CriticalError{CriticalKind::WriteProtected, 3}),
              CriticalAction::Ignore);
    // Nothing about the disk has changed, yet Retry is returned: the handler passes the choice on
    // and leaves the new attempt to its caller.
    machine.queueStep([](MemoryHost& m) { m.pushKey('r'); });
    EXPECT_EQ(criticalErrorHandler(CriticalError{CriticalKind::WriteProtected, 3}),
              CriticalAction::Retry);
    EXPECT_FALSE(machine.stepsLeft());
}

// An image that cannot be read: what and why stand under the question in its colours,
// wrapped at blanks, and the cells under them come back with the answer.
TEST_F(CriticalTest, AnImageThatCannotBeReadIsNamedWithTheReasonUnderTheQuestion) {
    // A row holds up to 35 characters: "mark" would bring its row to 36 and so moves to the next.
    // Text beyond three rows is cut, with "..." inside the 35, as in the last case. The ê of the
    // file name must arrive as the one byte 0x88, its place in code page 437.
    const struct {
        const char* disk;
        const char* why;
        std::vector<std::string> rows;
    } cases[] = {
        {"disk2.img", "a cluster chain loops", {"disk2.img : a cluster chain loops"}},
        {"disk1.imd",
         "README.Z: sector 35 cannot be read: Missing address mark",
         {"disk1.imd : README.Z: sector 35", "cannot be read: Missing address", "mark"}},
        {"fête.img",
         "too short for a boot sector",
         {"f\x88te.img : too short for a boot", "sector"}},
        {"hdd.img@3",
         "the hard-disk image has no FAT12 or FAT16 primary partition (partitions: 1 Linux, 2 "
         "FAT32, 3 NTFS or exFAT)",
         {"hdd.img@3 : the hard-disk image has", "no FAT12 or FAT16 primary partition",
          "(partitions: 1 Linux, 2 FAT32, 3..."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disk);
        paintPattern();
        machine.queueStep([this, &c](MemoryHost& m) {
            expectQuestion();
            // Four rows are read although the text takes three at most, so a window higher than
            // its text is noticed: rows below the text must still show the pattern.
            for (int r = 0; r < 4; ++r) {
                const std::string row = textAt(2 + r, 42, 37);
                if (r < static_cast<int>(c.rows.size())) {
                    // A blank leads each row and blanks fill it up to 37 cells, columns 42 to 78,
                    // so no old cell may show through behind short text.
                    std::string expected = " " + c.rows[r];
                    expected.resize(37, ' ');
                    EXPECT_EQ(row, expected) << "row " << 2 + r;
                    for (int col = 42; col <= 78; ++col)
                        EXPECT_EQ(machine.attrAt(2 + r, col), 0x1F);
                } else {
                    expectPattern(2 + r, 50);
                }
            }
            expectPattern(2, 41);
            expectPattern(2, 79);
            m.pushKey('r');
        });
        EXPECT_EQ(criticalErrorHandler(CriticalError{CriticalKind::NoDisk, 1, c.disk, c.why}),
                  CriticalAction::Retry);
        EXPECT_FALSE(machine.stepsLeft());
        expectShade();
        // Covers the widest and highest window of the table plus a column on either side,
        // whichever case has just run.
        for (int r = 2; r < 6; ++r)
            for (int col = 41; col <= 79; ++col) expectPattern(r, col);
    }
}

// Stands in as another program part's handler; the test only compares its address and never
// triggers it.
dos::CriticalAction answerRetry(const dos::CriticalError&) {
    return CriticalAction::Retry;
}

TEST_F(CriticalTest, RemovalGivesTheReplacedHandlerBack) {
    // setCriticalHandler returns the handler it replaces, so each call both checks what was in
    // place and sets up the next stage.
    removeCriticalErrorHandler();
    EXPECT_EQ(dos::setCriticalHandler(answerRetry) == criticalErrorHandler, false) << "removed";
    installCriticalErrorHandler();
    // Had this call stored the handler in place as the replaced one, the removal below would put
    // criticalErrorHandler back instead of answerRetry.
    installCriticalErrorHandler(); // a second install keeps the first replaced handler
    // Sets the handler that is already there, which reads it without changing it.
    EXPECT_EQ(dos::setCriticalHandler(criticalErrorHandler), criticalErrorHandler);
    removeCriticalErrorHandler();
    EXPECT_EQ(dos::setCriticalHandler(answerRetry), answerRetry);
    removeCriticalErrorHandler(); // not ours in place: it stays
    EXPECT_EQ(dos::setCriticalHandler(nullptr), answerRetry);
}

using CriticalDeathTest = CriticalTest;

// What the console shows after an Abort from the handler: the restore's thanks, then the
// two abort texts in the handler's order, each followed by one more line break.
std::string abortFinalText() {
    return std::string("Thank you for supporting our products.\n\n") + kCreditLine +
           "\nInstallation aborted at user request\n\n"
           "NB VLMSETUP may have created some unwanted subdirectories and\\or files\n\n";
}

TEST_F(CriticalDeathTest, AbortByKeyOrPressEndsWithStatusOneAndTheTwoTexts) {
    // The presses take the first and the last cell of the word Abort, one with each button.
    struct {
        const char* name;
        MemoryHost::Step answer;
    } cases[] = {
        {"a", [](MemoryHost& m) { m.pushKey('a'); }},
        {"A", [](MemoryHost& m) { m.pushKey('A'); }},
        {"press on column 55", [](MemoryHost& m) { m.setMouse(1, 1, 55); }},
        {"press on column 59", [](MemoryHost& m) { m.setMouse(2, 1, 59); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        machine.queueStep(c.answer);
        // The pattern is anchored at both ends, so the child may write nothing to stderr besides
        // the final text.
        EXPECT_EXIT(openOnFloppy(), ::testing::ExitedWithCode(1),
                    "^FINAL\\[" + literal(abortFinalText()) + "\\]END\n$");
        // Only the child used the answer: it is dropped here before the next case.
        while (machine.stepsLeft()) machine.waitForInput();
        // Running the leftover step in the parent pushed its key or pressed its button there, and
        // the next case must not find either.
        machine.flushKeys();
        machine.setMouse(0, 12, 40);
    }
}

// An Abort deletes the local copy of an archive like every other abort (a copy still open
// for writing is closed first), naming it between the two texts, or names it when it
// cannot be deleted.
TEST_F(CriticalDeathTest, AbortDeletesTheLocalCopyOrNamesIt) {
    // In the second case the file is not made beforehand: opening it for writing creates it. In
    // the third it never exists, so the deletion must fail and the name is still shown.
    const struct {
        const char* name;
        bool onDisk;
        bool open;
        const char* line;
    } cases[] = {
        {"closed copy", true, false, "\nDeleted temporary file C:\\VLM00001.TMP\n"},
        {"copy open for writing", false, true, "\nDeleted temporary file C:\\VLM00001.TMP\n"},
        {"copy already gone", false, false, "\nUnable to delete temporary file C:\\VLM00001.TMP\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.onDisk) std::ofstream(hard_ + "/VLM00001.TMP", std::ios::binary) << "half";
        const char path[] = "C:\\VLM00001.TMP";
        char* copyPath = static_cast<char*>(allocate(sizeof path));
        std::memcpy(copyPath, path, sizeof path);
        Stream* stream = nullptr;
        if (c.open) {
            // The stream is left open on purpose, so that the abort has to deal with it before the
            // file can go.
            stream = dos::openFile(path, "wb");
            ASSERT_NE(stream, nullptr);
            stream->write("half", 4);
        }
        ArchiveInHand archive;
        archive.adoptLocalCopy(copyPath, stream);
        machine.pushKey('a');
        EXPECT_EXIT(openOnFloppy(), ::testing::ExitedWithCode(1),
                    "^FINAL\\[" +
                        literal(std::string("Thank you for supporting our products.\n\n") +
                                kCreditLine + "\nInstallation aborted at user request\n\n" +
                                c.line +
                                "NB VLMSETUP may have created some unwanted subdirectories "
                                "and\\or files\n\n") +
                        "\\]END\n$");
        // The child has its own memory but shares the disk, so the parent can see here that the
        // file was really deleted.
        EXPECT_FALSE(fs::exists(hard_ + "/VLM00001.TMP"));
        machine.flushKeys();
        // The abort ran in the child only, so the parent clears the clean-up itself before archive
        // goes out of scope.
        setAbortCleanUp(nullptr);
    }
}

TEST_F(CriticalDeathTest, YesToTheExitQuestionEndsTheProgramFromTheQuestion) {
    machine.queueStep([](MemoryHost& m) { m.pushKey(kWordEscape); });
    machine.queueStep([](MemoryHost& m) { m.pushKey('y'); });
    // The two texts come in the opposite order to an Abort from the handler's question, where the
    // NB line is last.
    EXPECT_EXIT(openOnFloppy(), ::testing::ExitedWithCode(1),
                "NB VLMSETUP may have created.*\nInstallation aborted at user request\n");
}

TEST_F(CriticalDeathTest, ADeviceErrorShowsTheFatalErrorWindowAndEndsOnEscape) {
    machine.queueStep([this](MemoryHost& m) {
        // The step runs in the child, so the window's text is sent through stderr, where the
        // parent's pattern can check it. The 40 cells from column 3 are just the length of the
        // message.
        std::fprintf(stderr, "WINDOW[%s]\n", textAt(21, 3, 40).c_str());
        EXPECT_FALSE(screenShows("Disk Error : "));
        m.pushKey('i'); // no answer here: only Escape ends the window
    });
    // That the window is still there shows that the 'i' was passed over, whatever the message says
    // about any key.
    machine.queueStep([this](MemoryHost& m) {
        EXPECT_TRUE(screenShows("Device Error - press any key to continue"));
        m.pushKey(kWordEscape);
    });
    EXPECT_EXIT(criticalErrorHandler(CriticalError{CriticalKind::Device, 0}),
                ::testing::ExitedWithCode(1),
                "WINDOW\\[Device Error - press any key to continue\\]\nFINAL\\[");
}

} // namespace
} // namespace vlm::test
