/*
 * Drives a scroll bar through a simulated screen and mouse and checks what it draws, what it
 * answers and which state it leaves behind. A test builds a bar, takes a press from the event
 * queue and passes it to the bar's handleEvent. A press on the track keeps the bar waiting inside
 * that one call until the drag ends, so the later mouse and key changes must be queued as steps
 * beforehand. An arrow press returns at once but is held in the queue again, and the repeat comes
 * from handing it back to the bar. Tests therefore take the leftover release before they press
 * again.
 */
#include "display/scrollbar.h"

#include "support/pointer_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vlm::test {
namespace {

// The install display's bar: down column 41 from row 2, 21 cells, 19 thumb positions.
constexpr int kRow = 2;
constexpr int kCol = 41;
constexpr int kLength = 21;
// Row 22, which holds the second arrow. The track fills rows 3 to 21, so track position p stands
// on row kRow + 1 + p.
constexpr int kLastRow = kRow + kLength - 1;

class ScrollBarTest : public PointerTest {
  protected:
    static ScrollBarLayout layout(int row = kRow, int col = kCol, int length = kLength) {
        ScrollBarLayout l;
        l.row = static_cast<std::int16_t>(row);
        l.col = static_cast<std::int16_t>(col);
        l.length = static_cast<std::int16_t>(length);
        l.scheme = &scrollBarScheme;
        return l;
    }
    // A real pointer event as the queue hands it out (so that lastButtons follows).
    Event pointer(int buttons, int row, int col = kCol) {
        machine.setMouse(buttons, row, col);
        return eventQueue().getEvent(kAllEvents, 1);
    }
    // The pointer changes at the next wait of the program.
    void later(int buttons, int row, int col = kCol) {
        // The values are captured by copy because the step runs after this helper has returned.
        // Steps queued in a row are taken one per wait, so a series of calls plays out as a path
        // of the pointer.
        machine.queueStep([=](MemoryHost& m) { m.setMouse(buttons, row, col); });
    }
    void laterKey(std::uint16_t word) {
        machine.queueStep([=](MemoryHost& m) { m.pushKey(word); });
    }
    // Track positions drawn in the highlight attribute.
    std::vector<int> shownThumbs() const {
        // Reads the screen and not thumbPos, so a thumb left behind at its old place shows up as a
        // second entry and a hidden one as an empty list. It fits only a bar with the default
        // layout.
        std::vector<int> shown;
        for (int pos = 0; pos < kLength - 2; ++pos)
            if (machine.attrAt(kRow + 1 + pos, kCol) == scrollBarScheme.highlight)
                shown.push_back(pos);
        return shown;
    }
    // The bar gets a copy of the queue's buttons, and what it writes back is dropped here. The
    // event goes by reference, so a test can see when the bar has replaced it with a later one.
    Reply answer(ScrollBar& bar, Event& event) {
        std::uint16_t buttons = eventQueue().lastButtons;
        return bar.handleEvent(event, buttons);
    }
};

TEST_F(ScrollBarTest, NewVerticalBarShowsArrowsTrackAndThumbOnFirstPosition) {
    // Fills the screen with letters that depend on row plus column, so a stray write shows. Row 1,
    // column 41 gives 42 % 26 = 16, the letter Q.
    paintPattern();
    ScrollBar bar(nullptr, layout(), true, false);
    ASSERT_EQ(bar.status, 0);
    EXPECT_EQ(machine.charAt(kRow, kCol), kArrowUp);
    EXPECT_EQ(machine.attrAt(kRow, kCol), 0x70);
    for (int r = kRow + 1; r < kLastRow; ++r) {
        EXPECT_EQ(machine.charAt(r, kCol), kTrackChar) << "row " << r;
        EXPECT_EQ(machine.attrAt(r, kCol), r == kRow + 1 ? 0x07 : 0x70) << "row " << r;
    }
    EXPECT_EQ(machine.charAt(kLastRow, kCol), kArrowDown);
    EXPECT_EQ(machine.attrAt(kLastRow, kCol), 0x70);
    // Nothing beside or beyond the bar is touched.
    EXPECT_EQ(machine.charAt(kRow - 1, kCol), 'A' + (kRow - 1 + kCol) % 26);
    EXPECT_EQ(machine.charAt(kLastRow + 1, kCol), 'A' + (kLastRow + 1 + kCol) % 26);
    EXPECT_EQ(machine.charAt(kRow + 5, kCol - 1), 'A' + (kRow + 5 + kCol - 1) % 26);
    // The 21 cells less the two arrows.
    EXPECT_EQ(bar.trackLength, 19);
    EXPECT_EQ(bar.thumbPos, 0);
    EXPECT_EQ(bar.getPercent(), 0);
    EXPECT_EQ(bar.repeatPolls, 300);
    EXPECT_EQ(bar.secondArrowRow, kLastRow);
    EXPECT_EQ(bar.secondArrowCol, kCol);
    EXPECT_TRUE(machine.mousePointerShown());
}

// Twelve cells from column 10 end at column 21, which leaves columns 11 to 20 for the track.
TEST_F(ScrollBarTest, NewHorizontalBarRunsAlongItsRow) {
    ScrollBar bar(nullptr, layout(24, 10, 12), false, false);
    EXPECT_EQ(machine.charAt(24, 10), kArrowLeft);
    for (int c = 11; c < 21; ++c) EXPECT_EQ(machine.charAt(24, c), kTrackChar) << "col " << c;
    EXPECT_EQ(machine.charAt(24, 21), kArrowRight);
    EXPECT_EQ(machine.attrAt(24, 11), 0x07);
    EXPECT_EQ(machine.attrAt(24, 12), 0x70);
    EXPECT_EQ(bar.secondArrowRow, 24);
    EXPECT_EQ(bar.secondArrowCol, 21);
}

TEST_F(ScrollBarTest, SetPercentPutsOneThumbOnTheTruncatedPosition) {
    ScrollBar bar(nullptr, layout(), true, false);
    struct Case {
        int percent, position, readBack;
    } cases[] = {{100, 18, 100}, {50, 9, 50}, {0, 0, 0}, {99, 17, 94}, {6, 1, 5}};
    // Both directions truncate against the last position, 18. 99 percent gives 99 * 18 / 100 = 17,
    // and 17 reads back as 17 * 100 / 18 = 94, so a percentage need not survive the round trip.
    // The list with a single entry also proves that the previous thumb was erased.
    for (const Case& c : cases) {
        bar.setPercent(c.percent);
        EXPECT_EQ(bar.thumbPos, c.position) << c.percent;
        EXPECT_EQ(shownThumbs(), std::vector<int>{c.position}) << c.percent;
        EXPECT_EQ(bar.getPercent(), c.readBack) << c.percent;
    }
}

// Values beyond either end are clamped to positions 18 and 0. The arrow cells are checked too,
// since a thumb drawn one cell too far would land on them.
TEST_F(ScrollBarTest, ThumbNeverLeavesTheTrack) {
    ScrollBar bar(nullptr, layout(), true, false);
    bar.setPercent(250);
    EXPECT_EQ(bar.thumbPos, 18);
    EXPECT_EQ(machine.charAt(kLastRow, kCol), kArrowDown);
    bar.moveThumb(-3, 1);
    EXPECT_EQ(bar.thumbPos, 0);
    EXPECT_EQ(machine.charAt(kRow, kCol), kArrowUp);
}

// Three cells leave a single position, so the last position is 0 and cannot serve as a divisor for
// the percentage.
TEST_F(ScrollBarTest, BarWithOneTrackCellStandsAtZero) {
    ScrollBar bar(nullptr, layout(2, 41, 3), true, false);
    EXPECT_EQ(bar.getPercent(), 0);
    bar.setPercent(100);
    EXPECT_EQ(bar.thumbPos, 0);
}

TEST_F(ScrollBarTest, MoveThumbModes) {
    ScrollBar bar(nullptr, layout(), true, false);
    bar.moveThumb(5, 0); // moved, not shown
    EXPECT_EQ(bar.thumbPos, 5);
    EXPECT_TRUE(shownThumbs().empty());
    // Mode 2 ignores the position it is given: the thumb appears on 5, not on 0.
    bar.moveThumb(0, 2); // shown where it is
    EXPECT_EQ(shownThumbs(), std::vector<int>{5});
    EXPECT_EQ(bar.attr, 0x70);
}

// An arrow press is answered at once and put back in the queue as a held event. Fetching that
// event and handing it to the bar again is what makes the arrow repeat while the button stays
// down.
TEST_F(ScrollBarTest, ArrowPressAnswersAndQueuesThePressAgain) {
    ScrollBar bar(nullptr, layout(), true, false);
    struct Case {
        int row;
        Reply expected;
    } cases[] = {{kRow, Reply::firstArrow()}, {kLastRow, Reply::secondArrow()}};
    for (const Case& c : cases) {
        Event press = pointer(1, c.row);
        EXPECT_EQ(answer(bar, press), c.expected);
        EXPECT_EQ(eventQueue().held, kMouseEvent);
        EXPECT_EQ(eventQueue().heldEvent.code, kLeftPressed);
        EXPECT_EQ(eventQueue().heldEvent.row, c.row);
        EXPECT_EQ(bar.repeatArmed, 1);
        EXPECT_TRUE(machine.mousePointerShown());
        // The button comes up: the repeat stops on the next look.
        Event again = eventQueue().getEvent(kAllEvents, 1);
        // Queued before the call, because the bar waits out its repeat delay inside handleEvent
        // and must find the button up there.
        later(0, c.row);
        EXPECT_EQ(answer(bar, again), Reply::ignored());
        EXPECT_EQ(bar.repeatArmed, 0);
        eventQueue().getEvent(kAllEvents, 1); // the release
    }
}

// The first answer comes without a delay; each held press after it costs exactly one wait before
// the arrow is answered again.
TEST_F(ScrollBarTest, HoldingAnArrowRepeatsAfterEachTimedDelay) {
    ScrollBar bar(nullptr, layout(), true, false);
    Event press = pointer(1, kRow);
    ASSERT_EQ(answer(bar, press), Reply::firstArrow());
    for (int i = 0; i < 3; ++i) {
        Event again = eventQueue().getEvent(kAllEvents, 1);
        const int waits = machine.waits();
        EXPECT_EQ(answer(bar, again), Reply::firstArrow()) << "repeat " << i;
        // The delay is one timed wait, never a run of looks.
        EXPECT_EQ(machine.waits(), waits + 1);
    }
    Event again = eventQueue().getEvent(kAllEvents, 1);
    later(0, kRow);
    // A value the bar has to overwrite, so the check below cannot pass by leaving the argument
    // alone.
    std::uint16_t buttons = 0xFF;
    EXPECT_EQ(bar.handleEvent(again, buttons), Reply::ignored());
    EXPECT_EQ(buttons, 0); // the queue's buttons when the delay was cut short
}

// The key that ends the delay is written into the caller's event in place of the press. The answer
// is ignored, so the caller can treat the key as its own input and it is not lost.
TEST_F(ScrollBarTest, KeyDuringArrowRepeatIsHandedBack) {
    ScrollBar bar(nullptr, layout(), true, false);
    Event press = pointer(1, kLastRow);
    ASSERT_EQ(answer(bar, press), Reply::secondArrow());
    Event again = eventQueue().getEvent(kAllEvents, 1);
    laterKey('x');
    EXPECT_EQ(answer(bar, again), Reply::ignored());
    EXPECT_EQ(again.kind, kKeyEvent);
    EXPECT_EQ(again.code, 'x');
}

TEST_F(ScrollBarTest, TrackPressThenReleaseAnswersThePressedCell) {
    ScrollBar bar(nullptr, layout(), true, false);
    Event press = pointer(1, kRow + 10); // position 9 of 19: 50 percent
    later(0, kRow + 10);
    EXPECT_EQ(answer(bar, press), Reply::position(50));
    // A press released on the same cell leaves dragMoved at 0, which lets the caller tell a click
    // on the track from a drag.
    EXPECT_EQ(bar.dragMoved, 0);
    EXPECT_EQ(bar.dragStarted, 0);
    EXPECT_EQ(bar.dragging, 0);
    EXPECT_EQ(bar.thumbPos, 9);
    EXPECT_EQ(press.code, kLeftReleased); // the caller sees the release
    // The jump was made without showing the thumb; the old one is gone.
    EXPECT_TRUE(shownThumbs().empty());
}

// The pointer passes rows 5, 8 and 12, which are positions 2, 5 and 9. Unlike a plain click, the
// drag leaves dragMoved set and the thumb visible.
TEST_F(ScrollBarTest, DraggingMovesAVisibleThumbAndReportsWhereItEnded) {
    ScrollBar bar(nullptr, layout(), true, false);
    Event press = pointer(1, kRow + 3);
    later(1, kRow + 6);
    later(1, kRow + 10);
    later(0, kRow + 10); // let go soon after the last move
    EXPECT_EQ(answer(bar, press), Reply::position(50));
    EXPECT_EQ(bar.dragMoved, 1);
    EXPECT_EQ(bar.thumbPos, 9);
    EXPECT_EQ(shownThumbs(), std::vector<int>{9});
    EXPECT_EQ(bar.dragging, 0);
}

TEST_F(ScrollBarTest, LeavingTheBarsRowsEndsTheDragAsAReleaseWould) {
    ScrollBar bar(nullptr, layout(), true, false);
    Event press = pointer(1, kRow + 10);
    // Row 23 is one below the second arrow. The button is still down, yet the drag ends with the
    // last position inside the track.
    later(1, kLastRow + 1);
    EXPECT_EQ(answer(bar, press), Reply::position(50));
    EXPECT_EQ(bar.dragging, 0);
}

// Only the row counts once a drag is under way. Row 21 is position 18, the last one, hence 100
// percent.
TEST_F(ScrollBarTest, SidewaysMoveOffTheColumnKeepsDragging) {
    ScrollBar bar(nullptr, layout(), true, false);
    Event press = pointer(1, kRow + 2);
    later(1, kRow + 19, kCol - 5); // off the column, still within the bar's rows
    later(0, kRow + 19, kCol - 5);
    EXPECT_EQ(answer(bar, press), Reply::position(100));
}

// A cancelled drag puts the thumb back where it stood before the press. The press on row 18 would
// move it to position 15, but it has to be on 9 again afterwards, and shown.
TEST_F(ScrollBarTest, EscapeRightPressAndBreakCancelADrag) {
    struct Case {
        const char* name;
        std::function<void(MemoryHost&)> step;
        Reply expected;
    } cases[] = {
        {"escape", [](MemoryHost& m) { m.pushKey(0x011B); }, Reply::cancelled()},
        {"right press", [](MemoryHost& m) { m.setMouse(3, kRow + 10, kCol); }, Reply::cancelled()},
        {"break", [](MemoryHost& m) { m.pressBreak(); }, Reply::noInput()},
    };
    for (const Case& c : cases) {
        ScrollBar bar(nullptr, layout(), true, false);
        bar.setPercent(50); // the thumb stands on position 9
        Event press = pointer(1, kRow + 16);
        machine.queueStep(c.step);
        EXPECT_EQ(answer(bar, press), c.expected) << c.name;
        EXPECT_EQ(bar.dragging, 0) << c.name;
        EXPECT_EQ(bar.thumbPos, 9) << c.name;
        EXPECT_EQ(shownThumbs(), std::vector<int>{9}) << c.name;
        EXPECT_EQ(bar.dragStarted, 0) << c.name;
        EXPECT_TRUE(machine.mousePointerShown()) << c.name;
        // The left button is still down when a drag is cancelled. Emptying the queue and releasing
        // the button lets the next case start with a real press.
        eventQueue().flush(kAllEvents);
        pointer(0, 0, 0);
    }
}

// Unlike Escape, these keys neither end the drag nor reach the caller; the bar waits on until the
// release.
TEST_F(ScrollBarTest, OtherKeysDuringADragArePassedOver) {
    ScrollBar bar(nullptr, layout(), true, false);
    Event press = pointer(1, kRow + 10);
    laterKey('x');
    laterKey(0x4800);
    later(0, kRow + 10);
    EXPECT_EQ(answer(bar, press), Reply::position(50));
}

// The answers differ on purpose of use: ignored leaves the event to others, cancelled reports
// Escape even without a drag, and a timer event counts as no input.
TEST_F(ScrollBarTest, EventsNotForTheBar) {
    ScrollBar bar(nullptr, layout(), true, false);
    Event key(kKeyEvent, 'a', 0, 0, 0);
    EXPECT_EQ(answer(bar, key), Reply::ignored());
    Event escape(kKeyEvent, kKeyEscape, 0, 0, 0);
    EXPECT_EQ(answer(bar, escape), Reply::cancelled());
    Event timer(kTimerEvent, 0, 0, 0, 0);
    EXPECT_EQ(answer(bar, timer), Reply::noInput());
    Event elsewhere = pointer(1, 10, 20);
    EXPECT_EQ(answer(bar, elsewhere), Reply::ignored());
    Event release = pointer(0, 10, 20);
    EXPECT_EQ(answer(bar, release), Reply::ignored());
    EXPECT_EQ(bar.dragging, 0);
    EXPECT_TRUE(machine.mousePointerShown());
}

TEST_F(ScrollBarTest, TheWidgetInterfaceAnswersTheSame) {
    ScrollBar bar(nullptr, layout(), true, false);
    Interactor& widget = bar;
    // The event is const here, so through the base class the bar cannot hand back a replaced event
    // as it does in the direct call.
    const Event press = pointer(1, kRow);
    std::uint16_t buttons = 1;
    EXPECT_EQ(widget.handleEvent(press, buttons), Reply::firstArrow());
    EXPECT_EQ(&widget.area, &bar.region);
}

// Follows both arrows and then the track of one bar, so each arrow's repeat has to be stopped
// before the next press. Column 20 is position 9, the last of ten, and answers 100 percent.
TEST_F(ScrollBarTest, HorizontalBarAnswersItsArrowsAndItsTrack) {
    ScrollBar bar(nullptr, layout(20, 10, 12), false, false); // 10 positions
    Event left = pointer(1, 20, 10);
    EXPECT_EQ(answer(bar, left), Reply::firstArrow());
    Event again = eventQueue().getEvent(kAllEvents, 1);
    later(0, 20, 10);
    EXPECT_EQ(answer(bar, again), Reply::ignored()); // let go: the repeat stops
    eventQueue().getEvent(kAllEvents, 1);            // the release
    Event right = pointer(1, 20, 21);
    EXPECT_EQ(answer(bar, right), Reply::secondArrow());
    Event held = eventQueue().getEvent(kAllEvents, 1);
    later(0, 20, 21);
    EXPECT_EQ(answer(bar, held), Reply::ignored());
    eventQueue().getEvent(kAllEvents, 1);
    Event track = pointer(1, 20, 20); // position 9 of 10
    later(0, 20, 20);
    EXPECT_EQ(answer(bar, track), Reply::position(100));
}

} // namespace
} // namespace vlm::test

namespace vlm::test {
namespace {

TEST_F(ScrollBarTest, SaveUnderGivesTheCellsBackWhenTheBarGoes) {
    paintPattern();
    const std::string before = screenDump();
    {
        // The inner scope ends the bar's life before the screen is compared, since the destructor
        // restores the saved cells.
        ScrollBar bar(nullptr, layout(), true, true);
        ASSERT_EQ(bar.status, 0);
        EXPECT_EQ(machine.charAt(kRow, kCol), kArrowUp);
        EXPECT_EQ(machine.charAt(kLastRow, kCol), kArrowDown);
    }
    EXPECT_EQ(screenDump(), before);
}

TEST_F(ScrollBarTest, BarWithoutMemoryForItsSaveUnderDrawsNothing) {
    paintPattern();
    const std::string before = screenDump();
    failAllocationsAfter(0);
    ScrollBar* bar = create<ScrollBar>(nullptr, layout(), true, true);
    EXPECT_EQ(bar, nullptr); // no storage for the bar itself
    // Built on the stack, so its constructor runs although allocations still fail, and only the
    // memory for the save-under is refused. The bar reports that through status and has to stay
    // harmless to use.
    ScrollBar inPlace(nullptr, layout(), true, true);
    // Allocations work again from here on.
    failAllocationsAfter(-1);
    EXPECT_EQ(inPlace.status, 8);
    EXPECT_EQ(screenDump(), before);
    // It answers without drawing or dividing by its empty track.
    EXPECT_EQ(inPlace.getPercent(), 0);
    inPlace.setPercent(50);
    EXPECT_EQ(screenDump(), before);
}

} // namespace
} // namespace vlm::test
