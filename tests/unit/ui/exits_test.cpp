/*
 * Checks the parts of the user interface that return to their caller: the wait for input with its
 * exit question, the warning window, the translation of events into display codes and the restore
 * of the screen. The suite names are aliases of one fixture. Input is either pushed beforehand or
 * supplied by a queued step, which runs while the code waits and can therefore inspect a window
 * that is gone again afterwards. Checking stepsLeft() then proves that the step, with the
 * expectations inside it, really ran.
 */
#include "app/critical_error.h"
#include "ui/exits.h"

#include "display/display_event.h"
#include "platform/dos/dos.h"
#include "support/boxes_fixture.h"

#include <string>

namespace vlm::test {
namespace {

using WaitTest = BoxesTest;
using WarningTest = BoxesTest;
using RestoreTest = BoxesTest;
using DisplayEventTest = BoxesTest;

TEST_F(WaitTest, EscapeThenNoWithAKeyWaitingReadsThatKey) {
    paintPattern();
    const std::string before = screenDump();
    machine.pushKey(kWordEscape);
    machine.pushKey('n'); // no to the exit question
    machine.pushKey('x'); // already waiting when the question is gone
    // Escape opens the question and 'n' closes it. The waiting 'x' then becomes the answer in
    // place of the 3 that Escape gives when nothing waits.
    EXPECT_EQ(waitForInput(0), 'x');
    EXPECT_EQ(screenDump(), before) << "the exit question is gone";
    EXPECT_EQ(machine.beeps(), 0);
}

TEST_F(WaitTest, EscapeThenNoWithNothingWaitingAnswersEscape) {
    machine.pushKey(kWordEscape);
    machine.queueStep([this](MemoryHost& m) {
        EXPECT_TRUE(screenShows("Are you sure you"));
        m.pushKey('N');
    });
    EXPECT_EQ(waitForInput(0), 3);
    EXPECT_FALSE(machine.stepsLeft());
}

TEST_F(WaitTest, FlushAndBeepDropsPendingInputFirst) {
    machine.pushKey('q');
    // Arrives only during the wait, after the flush; pushed beforehand, 'z' would be dropped
    // together with 'q'.
    machine.queueStep([](MemoryHost& m) { m.pushKey('z'); });
    EXPECT_EQ(waitForInput(1), 'z');
    EXPECT_EQ(machine.beeps(), 1);
    EXPECT_EQ(machine.lastBeepDivisor(), 0x533);

    machine.pushKey('q');
    EXPECT_EQ(waitForInput(0), 'q') << "without the flag the waiting key counts";
    // Still the one beep from the first call: without the flag there is neither a flush nor a
    // beep.
    EXPECT_EQ(machine.beeps(), 1);
}

TEST_F(WaitTest, BreakIsAnsweredLikeEscape) {
    machine.pressBreak();
    // Answers the exit question, which a break opens just as Escape does.
    machine.pushKey('n');
    EXPECT_EQ(waitForInput(0), 3);
}

// Keys give their own code, while Escape and break both give 3. A press on row 1 gives its negated
// column, so column 20 gives -20. A press elsewhere gives -100, which no column of an 80-column
// screen can produce.
TEST_F(DisplayEventTest, ReportsKeysPressesAndBreakAndPassesOverTheRest) {
    struct {
        const char* name;
        Event event;
        int code;
    } cases[] = {
        {"a key", keyEvent('a'), 'a'},
        {"an extended key", keyEvent(0x3B00), 0x3B00},
        {"Escape", keyEvent(kKeyEscape), 3},
        {"break", Event(kBreakEvent, 0, 0, 0, 0), 3},
        {"left press on row 1", mouseEvent(kLeftPressed, 1, 20), -20},
        {"left press on row 1 in the title columns", mouseEvent(kLeftPressed, 1, 9), -9},
        {"right press on row 1", mouseEvent(kRightPressed, 1, 3), -3},
        {"left press elsewhere", mouseEvent(kLeftPressed, 5, 20), -100},
        {"right press elsewhere", mouseEvent(kRightPressed, 0, 20), -100},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // -1 means the place for a held event was free, so the previous case's event has been
        // taken and this step sees its own.
        ASSERT_EQ(eventQueue().pushBack(c.event), -1);
        EXPECT_EQ(displayEventStep(nullptr), c.code);
    }
}

TEST_F(DisplayEventTest, MovementAndReleasesAreIgnored) {
    // -7 is none of the named codes, which shows that an unlisted mouse code is passed over too.
    for (int code : {kMouseMoved, kLeftReleased, kRightReleased, -7}) {
        SCOPED_TRACE(code);
        eventQueue().pushBack(mouseEvent(code, 1, 20));
        // Gives the step something to return: it ignores the mouse event and goes on to the next
        // one.
        machine.pushKey('k');
        EXPECT_EQ(displayEventStep(nullptr), 'k');
    }
}

TEST_F(WarningTest, LongTextIsCutAtSeventyNineCharacters) {
    paintPattern();
    const std::string before = screenDump();
    std::string text;
    // Builds 120 characters, well past the 79 that are kept. The character at index i is the digit
    // i % 10, so the cut can be read off the screen.
    for (int i = 0; i < 12; ++i) text += "0123456789";
    machine.pushKey('q'); // dropped: the warning flushes before it shows
    machine.queueStep([this](MemoryHost& m) {
        EXPECT_TRUE(screenShows("[Warning - Press any key to continue]"));
        // A 3 by 75 frame at (20, 2): one inner row of 73 columns. The 79 characters kept
        // fill it once and scroll, leaving characters 73 to 78 and then spaces.
        EXPECT_EQ(textAt(21, 3, 7), "345678 ");
        EXPECT_EQ(machine.attrAt(21, 3), 0x4F);
        // 0xDA is the top left corner of a single-line frame in code page 437.
        EXPECT_EQ(machine.charAt(20, 2), 0xDA);
        m.pushKey('k');
    });
    showWarning("%s", text.c_str());
    EXPECT_FALSE(machine.stepsLeft());
    EXPECT_EQ(machine.beeps(), 1);
    EXPECT_EQ(screenDump(), before) << "the screen under the warning comes back";
}

TEST_F(WarningTest, ShortTextIsFormattedInTheWindow) {
    machine.queueStep([this](MemoryHost& m) {
        EXPECT_EQ(textAt(21, 3, 20), "Disk 3 is not needed");
        m.setMouse(1, 5, 5); // a click ends the wait as well
    });
    showWarning("Disk %d is %s", 3, "not needed");
    EXPECT_FALSE(machine.stepsLeft());
}

TEST_F(RestoreTest, CompletionTextsInTheSavedAttribute) {
    paintPattern();
    // Checked below at two opposite corners of the screen, to show that the clearing uses the
    // saved attribute.
    savedAttribute = 0x1E;
    // Hidden first, so that the check for a visible cursor below proves the restore shows it
    // again.
    cursorHide();
    restoreScreen(1);
    EXPECT_TRUE(machine.finalText());
    EXPECT_EQ(textAt(2, 0, 56), "VLMSETUP complete.Thank you for supporting our products.");
    EXPECT_EQ(textAt(4, 0, 28), "VLMSETUP for text terminals.");
    EXPECT_EQ(textAt(0, 0, 80), std::string(80, ' '));
    EXPECT_EQ(textAt(24, 0, 80), std::string(80, ' '));
    EXPECT_EQ(machine.attrAt(0, 0), 0x1E);
    EXPECT_EQ(machine.attrAt(24, 79), 0x1E);
    // The last text stands on row 4, so the cursor is left at the row beneath it.
    EXPECT_EQ(cursorRow(), 5);
    EXPECT_FALSE(cursorHidden());
    EXPECT_FALSE(machine.mousePointerShown()) << "the mouse driver was reset";
    EXPECT_EQ(machine.videoMode(), 3);
}

TEST_F(RestoreTest, WithoutCompletionOnlyTheThanks) {
    restoreScreen(0);
    // Without the completion text the thanks start in column 0; with it they follow "complete."
    // directly, with no space between.
    EXPECT_EQ(textAt(0, 0, 38), "Thank you for supporting our products.");
    EXPECT_FALSE(screenShows("complete"));
}

TEST_F(RestoreTest, FortyColumnModeIsSetAgain) {
    savedVideoMode = 1;
    // Differs from the saved mode, so that the restore has to set a mode.
    machine.setVideoMode(3);
    restoreScreen(1);
    EXPECT_EQ(machine.videoMode(), 1);
    // The mode set comes after the texts: they are not visible afterwards.
    EXPECT_FALSE(screenShows("VLMSETUP complete."));
    EXPECT_FALSE(screenShows("Thank you"));
}

TEST_F(RestoreTest, ManyLineScreenIsReturnedToItsManyLines) {
    machine.setRows(50);
    // Opened and closed once at 50 rows, before fewerLines and the second opening bring the screen
    // down to 25.
    consoleOpen();
    consoleClose();
    fewerLines();
    consoleOpen();
    // Stops the test if the screen was not reduced, because the restore would then have nothing to
    // undo.
    ASSERT_EQ(machine.rows(), 25);
    // Mode 3 with its top bit set; afterwards the machine must report plain 3.
    savedVideoMode = 0x83;
    restoreScreen(0);
    EXPECT_EQ(machine.rows(), 50);
    EXPECT_EQ(consoleRows(), 50);
    EXPECT_EQ(machine.videoMode(), 3);
}

// Only the address of this handler matters; the test raises no critical error.
dos::CriticalAction testHandler(const dos::CriticalError&) {
    return dos::CriticalAction::Retry;
}

TEST_F(RestoreTest, TheCriticalErrorHandlerIsRemoved) {
    // Installed first, so that there is an earlier handler to give back.
    dos::setCriticalHandler(testHandler);
    installCriticalErrorHandler();
    restoreScreen(0);
    // The handler that was in place before is given back.
    EXPECT_EQ(dos::setCriticalHandler(nullptr), &testHandler);
}

} // namespace
} // namespace vlm::test
