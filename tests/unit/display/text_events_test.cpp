/*
 * Checks how handleViewerEvent ties a text viewer to the scroll bar beside it. A key or mouse
 * event goes in, the viewer moves and redraws, and the thumb is set from the current line's
 * percentage of the line count. Mouse events pass through the bar first, whose answer decides
 * between a line step, a page and a jump. The tests compare three things that must agree: the
 * viewer's current line, the text on the screen and the highlighted track cell.
 */
#include "support/text_fixture.h"

#include <vector>

namespace vlm::test {
namespace {

// Keys the viewer answers.
constexpr int kPageUp = 0x4900;
constexpr int kPageDown = 0x5100;
constexpr int kCtrlPageUp = 0x8400;
constexpr int kCtrlPageDown = 0x7600;

// The install display's viewer over 100 numbered lines (101 with the empty last one) and
// its scroll bar down column 41.
class ViewerEventsTest : public TextTest {
  protected:
    // The bar stands directly to the right of the text.
    static constexpr int kBarCol = kRight + 1;

    void SetUp() override {
        TextTest::SetUp();
        viewer = create<TextViewer>(kTop, kLeft, kBottom, kRight, kAttr);
        ScrollBarLayout layout;
        layout.row = kTop;
        layout.col = kBarCol;
        layout.length = kHeight;
        bar = create<ScrollBar>(nullptr, layout, true, false);
        ASSERT_NE(viewer, nullptr);
        ASSERT_NE(bar, nullptr);
        appendNumbered(*viewer, 100);
        viewer->goToStart();
    }
    void TearDown() override {
        destroy(bar);
        destroy(viewer);
        TextTest::TearDown();
    }

    // Takes the event by value, so a replacement made by the handler is not seen. A test that
    // needs it calls handleViewerEvent directly.
    ViewerAnswer handle(Event event) { return handleViewerEvent(*bar, event, *viewer); }
    ViewerAnswer press(int row, int col = kBarCol) {
        machine.setMouse(1, row, col);
        Event event = eventQueue().getEvent(kAllEvents, 1);
        return handleViewerEvent(*bar, event, *viewer);
    }
    void later(int buttons, int row, int col = kBarCol) {
        machine.queueStep([=](MemoryHost& m) { m.setMouse(buttons, row, col); });
    }
    // Lets go of the button and forgets the press queued again by an arrow.
    void letGo() {
        // The order matters: the held press is dropped first, then the release is made and taken
        // from the queue. The bar sees none of this, so its repeat flag has to be cleared by hand.
        eventQueue().flush(kAllEvents);
        machine.setMouse(0, 0, 0);
        eventQueue().getEvent(kAllEvents, 1);
        bar->repeatArmed = 0;
    }
    // Looks for the bar's own highlight attribute on the screen, so a hidden or doubled thumb is
    // found even when thumbPos is right.
    std::vector<int> shownThumbs() const {
        std::vector<int> shown;
        for (int pos = 0; pos < bar->trackLength; ++pos)
            if (machine.attrAt(kTop + 1 + pos, kBarCol) == bar->highlight) shown.push_back(pos);
        return shown;
    }

    TextViewer* viewer = nullptr;
    ScrollBar* bar = nullptr;
};

TEST_F(ViewerEventsTest, LettersDAndRInEitherCaseAskForTheOtherView) {
    for (int letter : {'d', 'D', 'r', 'R'})
        EXPECT_EQ(handle(key(letter)), ViewerAnswer::Switch) << letter;
    EXPECT_EQ(viewer->currentLine, 1);
}

TEST_F(ViewerEventsTest, OtherEventsAndKeys) {
    struct Case {
        Event event;
        ViewerAnswer expected;
    } cases[] = {
        {key(kKeyEscape), ViewerAnswer::Escape},
        {key('x'), ViewerAnswer::Ignored},
        {key(0x3B00), ViewerAnswer::Ignored},
        {key(kKeyEnter), ViewerAnswer::Ignored},
        {Event(kBreakEvent, 0, 0, 0, 0), ViewerAnswer::Ignored},
        {Event(kTimerEvent, 0, 0, 0, 0), ViewerAnswer::Handled},
        {Event(0x10, 0, 0, 0, 0), ViewerAnswer::Handled},
    };
    // Ignored leaves the event to the caller, as with a break or an unknown key, while a timer
    // event is already done with. None of them may move the text.
    for (const Case& c : cases) EXPECT_EQ(handle(c.event), c.expected) << c.event.code;
    EXPECT_EQ(viewer->currentLine, 1);
}

TEST_F(ViewerEventsTest, NavigationKeysMoveAndSetTheThumb) {
    struct Step {
        int code, line, thumb;
    } steps[] = {
        {kCtrlPageDown, 101, 18},                                          // 100 percent
        {kPageUp, 81, 14},                                                 // 80 percent
        {kKeyUp, 80, 14},                                                  // 79 percent
        {kKeyDown, 81, 14},       {kCtrlPageUp, 1, 0}, {kPageDown, 21, 3}, // 20 percent
        {kKeyDown, 22, 3},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(handle(key(s.code)), ViewerAnswer::Handled) << std::hex << s.code;
        EXPECT_EQ(viewer->currentLine, s.line) << std::hex << s.code;
        EXPECT_EQ(bar->thumbPos, s.thumb) << std::hex << s.code;
        EXPECT_EQ(shownThumbs(), std::vector<int>{s.thumb}) << std::hex << s.code;
    }
}

// The first event copies cursor column 4 into wantedCol. The line step then protects it for just
// one more event, so the first x leaves 4 in place and the second takes over column 2.
TEST_F(ViewerEventsTest, EachEventSetsTheWantedColumnUnlessALineStepKeptIt) {
    viewer->cursorCol = 4;
    handle(key('x'));
    EXPECT_EQ(viewer->wantedCol, 4);
    handle(key(kKeyDown)); // keeps the wanted column for the next event
    viewer->cursorCol = 2;
    handle(key('x'));
    EXPECT_EQ(viewer->wantedCol, 4);
    handle(key('x'));
    EXPECT_EQ(viewer->wantedCol, 2);
}

// The click is on position 12, which would be 66 percent, but without a drag it only tells the
// direction. The text moves one page and the thumb goes to the new line's position, not to the
// clicked cell.
TEST_F(ViewerEventsTest, ClickOnTheTrackBelowTheThumbPagesDown) {
    later(0, kTop + 13);
    EXPECT_EQ(press(kTop + 13), ViewerAnswer::Handled);
    EXPECT_EQ(viewer->currentLine, 21);
    EXPECT_EQ(shown(*viewer, 0), numbered(21));
    EXPECT_EQ(shownThumbs(), std::vector<int>{3});
}

TEST_F(ViewerEventsTest, ClickOnTheTrackAboveTheThumbPagesUp) {
    // Puts the thumb on position 18, so that the click on position 2 is above it.
    handle(key(kCtrlPageDown));
    later(0, kTop + 3);
    EXPECT_EQ(press(kTop + 3), ViewerAnswer::Handled);
    EXPECT_EQ(viewer->currentLine, 81);
    EXPECT_EQ(shownThumbs(), std::vector<int>{14});
}

TEST_F(ViewerEventsTest, ClickOnTheThumbLeavesTheTextWhereItIs) {
    const std::string before = shown(*viewer, 0);
    later(0, kTop + 1);
    EXPECT_EQ(press(kTop + 1), ViewerAnswer::Handled);
    EXPECT_EQ(viewer->currentLine, 1);
    EXPECT_EQ(shown(*viewer, 0), before);
    EXPECT_EQ(shownThumbs(), std::vector<int>{0});
}

TEST_F(ViewerEventsTest, ArrowsStepOneLine) {
    viewer->goToLine(50);
    viewer->redrawFrom(0);
    EXPECT_EQ(press(kTop), ViewerAnswer::Handled);
    EXPECT_EQ(viewer->currentLine, 49);
    EXPECT_EQ(shown(*viewer, 0), numbered(49));
    // Without this the press held for the repeat would still be waiting when the other arrow is
    // pressed.
    letGo();
    EXPECT_EQ(press(kBottom), ViewerAnswer::Handled);
    EXPECT_EQ(viewer->currentLine, 50);
    letGo();
}

TEST_F(ViewerEventsTest, DraggingTheThumbJumpsToItsPercentage) {
    later(1, kTop + 6);
    later(1, kTop + 10);
    later(0, kTop + 10); // position 9: 50 percent
    EXPECT_EQ(press(kTop + 3), ViewerAnswer::Handled);
    EXPECT_EQ(viewer->currentLine, 50);
    EXPECT_EQ(shown(*viewer, 0), numbered(50));
    EXPECT_EQ(bar->dragStarted, 0);
    EXPECT_EQ(bar->dragMoved, 0);
    EXPECT_EQ(shownThumbs(), std::vector<int>{9});
}

TEST_F(ViewerEventsTest, DraggingTheThumbToTheBottomGoesToTheEnd) {
    later(1, kTop + 6);
    later(1, kBottom - 1);
    later(0, kBottom - 1);
    EXPECT_EQ(press(kTop + 3), ViewerAnswer::Handled);
    EXPECT_EQ(viewer->currentLine, 101);
    EXPECT_EQ(viewer->cursorRow, 1);
    EXPECT_EQ(shown(*viewer, 0), numbered(100));
}

TEST_F(ViewerEventsTest, MouseEventsNotForTheBarRedrawTheThumb) {
    EXPECT_EQ(press(10, 20), ViewerAnswer::Ignored);
    EXPECT_EQ(shownThumbs(), std::vector<int>{0});
    EXPECT_EQ(viewer->currentLine, 1);
}

// The key arrives during the repeat delay and replaces the press in the caller's event. The
// handler does not act on it, although r would switch the view if handed in again.
TEST_F(ViewerEventsTest, AKeyThatCutsAnArrowRepeatShortIsHandedToTheCaller) {
    viewer->goToLine(50);
    ASSERT_EQ(press(kTop), ViewerAnswer::Handled);
    Event again = eventQueue().getEvent(kAllEvents, 1); // the press queued again
    machine.queueStep([](MemoryHost& m) { m.pushKey('r'); });
    EXPECT_EQ(handleViewerEvent(*bar, again, *viewer), ViewerAnswer::Ignored);
    EXPECT_EQ(again.kind, kKeyEvent);
    EXPECT_EQ(again.code, 'r');
}

using ViewerEventsDeathTest = ViewerEventsTest;

TEST_F(ViewerEventsDeathTest, APercentageOutOfRangeStopsTheProgram) {
    viewer->currentLine = static_cast<std::uint16_t>(viewer->lineCount + 5);
    EXPECT_EXIT(handle(key(kKeyDown)), testing::ExitedWithCode(1),
                "Assertion failed: "
                "\\(\\(long\\)cl\\*100/\\(long\\)maxl>=0\\)&&\\(\\(long\\)cl\\*100/"
                "\\(long\\)maxl<=100\\), file text, line [0-9]+");
}

TEST_F(ViewerEventsDeathTest, AJumpBeyondTheLastLineStopsTheProgram) {
    // The thumb is forced past its track while a drag leaves the bar.
    ScrollBar* b = bar;
    machine.queueStep([b](MemoryHost& m) {
        b->thumbPos = 60;
        b->dragMoved = 1;
        m.setMouse(1, kBottom + 1, kBarCol);
    });
    EXPECT_EXIT(press(kTop + 5), testing::ExitedWithCode(1),
                "Assertion failed: \\(u>=0\\)&&\\(u<=maxl\\), file text, line [0-9]+");
}

} // namespace
} // namespace vlm::test
