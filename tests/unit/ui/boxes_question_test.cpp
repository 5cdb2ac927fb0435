/*
 * Drives a yes/no question box and its buttons, both by handing single events to handleEvent and
 * by letting runQuestion take input from the in-memory machine. Keys are pushed beforehand, while
 * queued steps inspect the screen and supply further input during the run; stepsLeft then tells
 * whether the whole script was used. The box keeps its highlighted button in choice, which Enter
 * turns into the answer. Escape may open a second, nested question, governed by the global
 * exitQuestionAllowed. Saved cells are checked by comparing screen dumps around a box's lifetime.
 */
#include "ui/boxes.h"

#include "support/boxes_fixture.h"

#include <vector>

namespace vlm::test {
namespace {

// A question box at row 3, column 10: YES at (6, 18) 3x7, NO at (6, 28) 3x6.
constexpr int kTop = 3, kLeft = 10;
// A label sits one row down and two columns in from its button's corner: YES at (6, 18) has its
// label at (7, 20), NO at (6, 28) at (7, 30).
constexpr int kLabelRow = 7, kYesCol = 20, kNoCol = 30;

// Reads the attribute of one label cell, which is how the tests see the button that is
// highlighted.
class QuestionBoxTest : public BoxesTest {
  protected:
    int labelAttr(int col) const { return machine.attrAt(kLabelRow, col); }
};

constexpr Answer kYes = Answer::Yes, kNo = Answer::No;

// One scripted run: the keys are pushed in order and the last of them is the one that must produce
// the answer.
struct KeyCase {
    const char* name;
    std::vector<std::uint16_t> keys;
    Answer answer;
};

// The arrows do not wrap: a second Right stays on NO, and Left on YES stays there. Letters answer
// in either case and regardless of the highlight, so 'y' after Right still means yes.
TEST_F(QuestionBoxTest, KeysAnswerAsTheDefaultButtonAndTheLettersSay) {
    const KeyCase cases[] = {
        {"Enter in a fresh box", {kWordEnter}, kYes},
        {"Right then Enter", {kWordRight, kWordEnter}, kNo},
        {"Right, Left, Enter", {kWordRight, kWordLeft, kWordEnter}, kYes},
        {"Right twice then Enter", {kWordRight, kWordRight, kWordEnter}, kNo},
        {"Left while YES is the default", {kWordLeft, kWordEnter}, kYes},
        {"Y", {'Y'}, kYes},
        {"y after Right", {kWordRight, 'y'}, kYes},
        {"N", {'N'}, kNo},
        {"n", {'n'}, kNo},
        {"other letters and keys are ignored", {'x', 'q', kWordUp, ' ', 'n'}, kNo},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new box for each case puts the highlight back on YES.
        QuestionBox box(nullptr, kTop, kLeft, "Go on ?", questionScheme);
        ASSERT_EQ(box.boxStatus, 0);
        for (std::uint16_t k : c.keys) machine.pushKey(k);
        EXPECT_EQ(runQuestion(box), c.answer);
        // An empty key queue also proves that no earlier key ended the question: had the space
        // answered in the last case, the 'n' would still be waiting.
        EXPECT_EQ(machine.peekKey(), 0) << "every key was read";
    }
}

// The frame lies over the text's second line, so the 'L' of "Line two" at (5, 10) is hidden by the
// vertical bar, while the first line is indented to column 12. A choice of 0 stands for YES.
TEST_F(QuestionBoxTest, DrawsTextFrameAndButtonsWithYesHighlighted) {
    QuestionBox box(nullptr, kTop, kLeft, "Line one\nLine two", questionScheme);
    EXPECT_EQ(textAt(4, 12, 8), "Line one");
    // The second line starts at column 0, under the frame, which covers its first cell.
    EXPECT_EQ(textAt(5, 11, 7), "ine two");
    EXPECT_EQ(machine.charAt(5, 10), 0xB3) << "single frame of questionScheme";
    EXPECT_EQ(machine.charAt(3, 10), 0xDA);
    EXPECT_EQ(textAt(kLabelRow, kYesCol, 3), "YES");
    EXPECT_EQ(textAt(kLabelRow, kNoCol, 2), "NO");
    EXPECT_EQ(labelAttr(kYesCol), 0x7B);
    EXPECT_EQ(labelAttr(kNoCol), 0x43);
    EXPECT_EQ(box.choice, 0);
    EXPECT_TRUE(machine.mousePointerShown());
}

// The checks look at different letters of a label, such as the 'O' of NO and the 'S' of YES, so
// that a repaint of just the first cell would be noticed.
TEST_F(QuestionBoxTest, ArrowsMoveTheHighlightBetweenTheButtons) {
    QuestionBox box(nullptr, kTop, kLeft, "Go on ?", questionScheme);
    std::uint16_t context = 0;
    EXPECT_EQ(box.handleEvent(keyEvent(kKeyRight), context), Reply::handled());
    EXPECT_EQ(box.choice, 1);
    EXPECT_EQ(labelAttr(kYesCol), 0x43);
    EXPECT_EQ(labelAttr(kNoCol + 1), 0x7B);
    EXPECT_EQ(box.handleEvent(keyEvent(kKeyLeft), context), Reply::handled());
    EXPECT_EQ(box.choice, 0);
    EXPECT_EQ(labelAttr(kYesCol + 2), 0x7B);
    EXPECT_EQ(labelAttr(kNoCol), 0x43);
}

TEST_F(QuestionBoxTest, MonochromeButtonsHighlightIn70) {
    // Set before the box is built, because the constructor already draws YES highlighted.
    monochromeDisplay = 1;
    QuestionBox box(nullptr, kTop, kLeft, "Go on ?", questionScheme);
    EXPECT_EQ(labelAttr(kYesCol), 0x70);
    std::uint16_t context = 0;
    box.handleEvent(keyEvent(kKeyRight), context);
    EXPECT_EQ(labelAttr(kNoCol), 0x70);
    EXPECT_EQ(labelAttr(kYesCol), 0x43);
}

// The whole button takes the press, border included: YES covers rows 6 to 8 and columns 18 to 24,
// NO the same rows and columns 28 to 33. The cases try opposite corners and the label row.
TEST_F(QuestionBoxTest, LeftPressesOnTheButtonsAnswer) {
    struct {
        int row, col;
        Answer answer;
    } presses[] = {{6, 18, kYes}, {8, 24, kYes}, {7, 21, kYes},
                   {6, 28, kNo},  {8, 33, kNo},  {7, 30, kNo}};
    for (auto& p : presses) {
        SCOPED_TRACE(testing::Message() << p.row << "," << p.col);
        QuestionBox box(nullptr, kTop, kLeft, "Go on ?", questionScheme);
        std::uint16_t context = 0;
        EXPECT_EQ(box.handleEvent(mouseEvent(kLeftPressed, p.row, p.col), context),
                  Reply::answered(p.answer));
    }
}

// The right press lands on the YES label and still gives no answer. Break events are reported as
// handled too, whereas the message window ignores them.
TEST_F(QuestionBoxTest, RightPressIsUsedUpWithoutAnAnswer) {
    QuestionBox box(nullptr, kTop, kLeft, "Go on ?", questionScheme);
    std::uint16_t context = 0;
    EXPECT_EQ(box.handleEvent(mouseEvent(kRightPressed, 7, 20), context), Reply::handled());
    EXPECT_EQ(box.handleEvent(Event(kBreakEvent, 0, 0, 0, 0), context), Reply::handled());
}

// In these cases handleEvent does not return until it has read further input, so the key has to be
// pushed before the call. Column 26 falls in the gap between YES, ending at 24, and NO, starting
// at 28.
TEST_F(QuestionBoxTest, APressOnNeitherButtonWaitsForTheNextKeyOrPress) {
    QuestionBox box(nullptr, kTop, kLeft, "Go on ?", questionScheme);
    std::uint16_t context = 0;
    // Between the button columns, and outside the box: the box takes the next input itself.
    machine.pushKey('y');
    EXPECT_EQ(box.handleEvent(mouseEvent(kLeftPressed, 7, 26), context), Reply::answered(kYes));
    machine.pushKey('n');
    EXPECT_EQ(box.handleEvent(mouseEvent(kLeftPressed, 20, 70), context), Reply::answered(kNo));
    // A release inside YES is not a press: it waits too.
    machine.pushKey(kWordEnter);
    EXPECT_EQ(box.handleEvent(mouseEvent(kLeftReleased, 7, 20), context), Reply::answered(kYes));
}

// The mouse arguments are the button state, then row and column. The release and the motion must
// not end the wait begun by the first press; the press at (7, 30) does.
TEST_F(QuestionBoxTest, ThroughTheQueueMotionAndReleasesArePassedOverUntilAPress) {
    QuestionBox box(nullptr, kTop, kLeft, "Go on ?", questionScheme);
    machine.setMouse(1, 20, 70); // a press outside the box
    machine.queueStep([](MemoryHost& m) { m.setMouse(0, 20, 70); });
    machine.queueStep([](MemoryHost& m) { m.setMouse(0, 12, 40); });
    machine.queueStep([](MemoryHost& m) { m.setMouse(1, 7, 30); }); // on NO
    EXPECT_EQ(runQuestion(box), kNo);
    EXPECT_FALSE(machine.stepsLeft());
}

// The flag is 0 while the exit question is up and 1 again once it closes. Enter then answers NO,
// which shows that the highlight moved by Right survived the nested question.
TEST_F(QuestionBoxTest, EscapeOpensTheExitQuestionAndNoReturnsToTheSameState) {
    paintPattern();
    QuestionBox box(nullptr, kTop, kLeft, "Go on ?", questionScheme);
    // Dumped while YES is highlighted, so the final comparison has to move the highlight back with
    // Left first.
    const std::string withBox = screenDump();
    machine.pushKey(kWordRight); // NO becomes the default
    machine.pushKey(kWordEscape);
    machine.queueStep([this](MemoryHost& m) {
        EXPECT_TRUE(screenShows("Are you sure you"));
        EXPECT_TRUE(screenShows("want to exit ?"));
        EXPECT_EQ(exitQuestionAllowed, 0);
        m.pushKey('n');
    });
    machine.queueStep([this](MemoryHost& m) {
        EXPECT_FALSE(screenShows("Are you sure you")) << "the exit question is gone";
        EXPECT_EQ(exitQuestionAllowed, 1);
        m.pushKey(kWordEnter);
    });
    EXPECT_EQ(runQuestion(box), kNo) << "NO stayed the default";
    EXPECT_EQ(box.choice, 1);
    EXPECT_FALSE(machine.stepsLeft());
    // Apart from the moved highlight the screen is as before the Escape.
    std::uint16_t context = 0;
    box.handleEvent(keyEvent(kKeyLeft), context);
    EXPECT_EQ(screenDump(), withBox);
}

// Two Escapes leave the exit question standing. 'N' closes it and returns to "Go on ?", so the
// final 'Y' answers the original box and not the exit question.
TEST_F(QuestionBoxTest, EscapeInsideTheExitQuestionLeavesItOnTheScreen) {
    QuestionBox box(nullptr, kTop, kLeft, "Go on ?", questionScheme);
    machine.pushKey(kWordEscape);
    machine.queueStep([](MemoryHost& m) { m.pushKey(kWordEscape); }); // inside the question
    machine.queueStep([this](MemoryHost& m) {
        EXPECT_TRUE(screenShows("Are you sure you")) << "still asking";
        m.pushKey(kWordEscape);
    });
    machine.queueStep([this](MemoryHost& m) {
        EXPECT_TRUE(screenShows("Are you sure you"));
        m.pushKey('N');
    });
    machine.queueStep([](MemoryHost& m) { m.pushKey('Y'); });
    EXPECT_EQ(runQuestion(box), kYes);
    EXPECT_FALSE(machine.stepsLeft());
}

// With the flag at 0 the Escape is dropped and the box goes on waiting, so the following 'n' gives
// the answer.
TEST_F(QuestionBoxTest, WithoutExitQuestionAllowedEscapeIsIgnored) {
    exitQuestionAllowed = 0;
    QuestionBox box(nullptr, kTop, kLeft, "Go on ?", questionScheme);
    machine.pushKey(kWordEscape);
    machine.queueStep([this](MemoryHost& m) {
        EXPECT_FALSE(screenShows("Are you sure you"));
        m.pushKey('n');
    });
    EXPECT_EQ(runQuestion(box), kNo);
}

// The box spans rows 3 to 9 and columns 10 to 43, which puts the shadow in row 10 and column 44.
// It changes attributes but keeps characters, so the pattern's letters must still be readable
// there.
TEST_F(QuestionBoxTest, ShadowIsCastAndPutBack) {
    for (int mono = 0; mono <= 1; ++mono) {
        SCOPED_TRACE(mono ? "monochrome" : "colour");
        monochromeDisplay = static_cast<std::uint16_t>(mono);
        paintPattern();
        const std::string before = screenDump();
        {
            QuestionBox box(nullptr, kTop, kLeft, "Go on ?", questionScheme);
            const int shadow = mono ? 0x70 : 0x07;
            for (int c = kLeft + 1; c <= kLeft + 34; ++c) {
                EXPECT_EQ(machine.attrAt(10, c), shadow) << "row below, column " << c;
                EXPECT_EQ(machine.charAt(10, c), 'A' + (10 + c) % 26) << "characters kept";
            }
            for (int r = kTop + 1; r <= kTop + 6; ++r)
                EXPECT_EQ(machine.attrAt(r, 44), shadow) << "column beside, row " << r;
            EXPECT_EQ(machine.attrAt(10, kLeft), 10 + kLeft) << "left of the shadow row";
            EXPECT_EQ(machine.attrAt(kTop, 44), kTop + 44) << "above the shadow column";
        }
        EXPECT_EQ(screenDump(), before);
    }
}

// The argument is the number of allocations that succeed before they start to fail. The failure
// shows in boxStatus, while the first case finds status still 0, so callers must test boxStatus.
// In each case the destructor has to put back exactly what had been drawn.
TEST_F(QuestionBoxTest, OutOfMemoryIsReportedInBoxStatus) {
    paintPattern();
    const std::string before = screenDump();
    {
        failAllocationsAfter(0); // no save-under copy: nothing is drawn
        QuestionBox box(nullptr, kTop, kLeft, "Go on ?", questionScheme);
        EXPECT_EQ(box.boxStatus, 8);
        EXPECT_EQ(box.status, 0);
        EXPECT_EQ(screenDump(), before);
    }
    EXPECT_EQ(screenDump(), before);
    {
        failAllocationsAfter(3); // save-under and shadows, but no buttons
        QuestionBox box(nullptr, kTop, kLeft, "Go on ?", questionScheme);
        EXPECT_EQ(box.boxStatus, 8);
        EXPECT_EQ(machine.attrAt(10, 20), 0x07) << "drawn, shadow and all";
    }
    EXPECT_EQ(screenDump(), before);
    {
        // With one allocation the save-under copy succeeds and the text is drawn, but cell (10,
        // 20) keeps its pattern attribute, 30.
        failAllocationsAfter(1); // the shadow buffers are skipped
        QuestionBox box(nullptr, kTop, kLeft, "Go on ?", questionScheme);
        EXPECT_EQ(box.boxStatus, 8);
        EXPECT_EQ(machine.attrAt(10, 20), 10 + 20) << "no shadow";
        EXPECT_EQ(textAt(4, 12, 7), "Go on ?");
    }
    EXPECT_EQ(screenDump(), before);
}

// The button covers rows 10 to 12 and columns 10 to 15, so (12, 15) is its last cell and (12, 16)
// a miss. Pressed replies carry the running count also kept in clicks. A right press cancels even
// far outside the button, and Enter is ignored by the button itself.
TEST_F(QuestionBoxTest, ButtonAnswersAndCountsPresses) {
    Button button(nullptr, 10, 10, "OK", menuScheme, false, true);
    ASSERT_EQ(button.status, 0);
    std::uint16_t context = 0;
    EXPECT_EQ(button.handleEvent(Event(kTimerEvent, 0, 0, 0, 0), context), Reply::noInput());
    EXPECT_EQ(button.handleEvent(Event(kBreakEvent, 0, 0, 0, 0), context), Reply::noInput());
    EXPECT_EQ(button.handleEvent(mouseEvent(kRightPressed, 30, 70), context), Reply::cancelled());
    EXPECT_EQ(button.handleEvent(mouseEvent(kLeftPressed, 11, 12), context), Reply::pressed(1));
    EXPECT_EQ(button.handleEvent(mouseEvent(kLeftPressed, 12, 15), context), Reply::pressed(2));
    EXPECT_EQ(button.handleEvent(mouseEvent(kLeftPressed, 12, 16), context), Reply::ignored());
    EXPECT_EQ(button.handleEvent(mouseEvent(kLeftReleased, 11, 12), context), Reply::ignored());
    EXPECT_EQ(button.handleEvent(keyEvent(kKeyEscape), context), Reply::answered(Answer::Escape));
    EXPECT_EQ(button.handleEvent(keyEvent(kKeyEnter), context), Reply::ignored());
    EXPECT_EQ(button.clicks, 2);
}

TEST_F(QuestionBoxTest, ButtonWithoutSaveUnderMemoryDrawsNothing) {
    paintPattern();
    const std::string before = screenDump();
    failAllocationsAfter(0);
    Button button(nullptr, 10, 10, "OK", menuScheme, true, true);
    EXPECT_EQ(button.status, 8);
    EXPECT_EQ(screenDump(), before);
}

} // namespace
} // namespace vlm::test
