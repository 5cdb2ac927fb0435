/*
 * Drives the event queue against a simulated machine and checks which events come out, in what
 * order and with which fields. The tests feed keys, pointer states or breaks into the machine, or
 * queue a step that supplies input once the code waits. They read the result through getEvent,
 * where a last argument of 1 takes the event and 0 only looks at it, leaving it for the next call.
 * Settings the queue is built on, such as the host or the lack of a mouse, are made before the
 * first q().
 */
#include "ui/event.h"

#include "support/ui_fixture.h"

#include <vector>

namespace vlm::test {
namespace {

class EventTest : public UiTest {
  protected:
    EventQueue& q() { return eventQueue(); }
    // The next event, waiting for it.
    Event next() { return q().getEvent(kAllEvents, 1); }
    // Also requires a shift state of 0, so it does not fit a test that has called setShift with
    // another value.
    void expectMouse(const Event& e, int code, int row, int col) {
        EXPECT_EQ(e.kind, kMouseEvent);
        EXPECT_EQ(e.code, code);
        EXPECT_EQ(e.row, row);
        EXPECT_EQ(e.col, col);
        EXPECT_EQ(e.shift, 0);
    }
    // Looks without waiting, because a blocking get would wait for input that is not coming.
    void expectNothing() { EXPECT_EQ(q().getEvent(kAllEvents, 0).kind, 0); }
};

TEST_F(EventTest, BuildingTheQueueShowsThePointerAndInterceptsBreak) {
    q();
    EXPECT_TRUE(machine.mousePointerShown());
    machine.pressBreak();
    EXPECT_EQ(breakPressed, 1);
    closeEventQueue();
    EXPECT_FALSE(machine.mousePointerShown()) << "the reset hides the pointer";
}

TEST_F(EventTest, NothingThereGivesTheNullEventAndLeavesNothingPending) {
    // Bound by reference so that the address can be compared: an empty queue hands out nullEvent
    // itself, not a copy of it.
    const Event& e = q().getEvent(kAllEvents, 0);
    EXPECT_EQ(&e, &nullEvent);
    EXPECT_EQ(e.kind, 0);
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(q().mousePending + q().keyPending + q().breakPending + q().held, 0);
    EXPECT_EQ(inputPending(), 0);
}

TEST_F(EventTest, LookWithoutWaitKeepsTheEventUntilAWaitingGetTakesIt) {
    machine.pushKey(0x1E61); // 'a'
    Event first = q().getEvent(kAllEvents, 0);
    Event second = q().getEvent(kAllEvents, 0);
    EXPECT_EQ(first.kind, kKeyEvent);
    EXPECT_EQ(first.code, 'a');
    EXPECT_EQ(second.code, 'a');
    EXPECT_EQ(next().code, 'a');
    expectNothing();
}

TEST_F(EventTest, BlockingGetWaitsInTheHostInsteadOfSpinning) {
    // The step does not run here. It supplies the key only once the queue waits in the host, so
    // exactly one wait is counted.
    machine.queueStep([](MemoryHost& m) { m.pushKey(0x011B); });
    int waitsBefore = machine.waits();
    Event e = next();
    EXPECT_EQ(e.code, kKeyEscape);
    EXPECT_EQ(machine.waits() - waitsBefore, 1);
}

// A word with a character in its low byte gives that character, as 0x1E61 gives 'a' above. A word
// such as 0x4800 has a zero low byte and no character, so the whole word is the code.
TEST_F(EventTest, KeyCodesAreTheCharacterOrTheWholeKeyWord) {
    struct {
        std::uint16_t word;
        int code;
    } keys[] = {{0x1C0D, kKeyEnter},  {0x4800, kKeyUp},       {0x5000, kKeyDown},
                {0x011B, kKeyEscape}, {0x7700, kKeyCtrlHome}, {0x0E08, kKeyBackspace}};
    // Stays at 0x03 through all the pushes and reads, so the test does not tell at which of the
    // two the shift state is sampled.
    machine.setShift(0x03);
    for (auto& k : keys) machine.pushKey(k.word);
    for (auto& k : keys) {
        Event e = next();
        EXPECT_EQ(e.kind, kKeyEvent);
        EXPECT_EQ(e.code, k.code) << std::hex << k.word;
        EXPECT_EQ(e.shift, 0x03);
    }
}

TEST_F(EventTest, KeyEventsCarryTheLastPointerCell) {
    q();
    machine.setMouse(0, 6, 9);
    expectMouse(next(), kMouseMoved, 6, 9);
    machine.pushKey('x');
    Event e = next();
    EXPECT_EQ(e.row, 6);
    EXPECT_EQ(e.col, 9);
}

TEST_F(EventTest, AButtonChangeComesBeforeTheMotionThatCameWithIt) {
    q();
    // Button and cell change in one call. The press comes out first but already carries the new
    // cell (8, 9), and the motion follows with the same cell.
    machine.setMouse(1, 8, 9);
    expectMouse(next(), kLeftPressed, 8, 9);
    expectMouse(next(), kMouseMoved, 8, 9);
    expectNothing();
}

TEST_F(EventTest, PressAndReleaseWithoutMovingAtTheSameCell) {
    q();
    // The motion is produced and taken first, so that the press below changes the button alone and
    // leaves no motion event behind it.
    machine.setMouse(0, 5, 7);
    expectMouse(next(), kMouseMoved, 5, 7);
    machine.setMouse(1, 5, 7);
    expectMouse(next(), kLeftPressed, 5, 7);
    machine.setMouse(0, 5, 7);
    expectMouse(next(), kLeftReleased, 5, 7);
    expectNothing();
}

// A machine whose pointer can stand on any pixel.
struct PixelHost : MemoryHost {
    // Takes x before y, so column before row, the reverse of setMouse.
    void movePixels(int x, int y) {
        mouseX_ = x;
        mouseY_ = y;
        mouseChanged_ = true;
    }
};

TEST_F(EventTest, MovingWithinOneCellGivesNoEvent) {
    PixelHost pixels;
    // Set before q(), so that the queue is built on the pixel host.
    setHost(&pixels);
    q();
    pixels.movePixels(41, 17); // cell row 2, column 5
    expectMouse(next(), kMouseMoved, 2, 5);
    // Cells are 8 pixels wide and high: 47 / 8 = 5 and 23 / 8 = 2 is still the old cell, while x =
    // 48 below gives column 6.
    pixels.movePixels(47, 23);
    expectNothing();
    pixels.movePixels(48, 23);
    expectMouse(next(), kMouseMoved, 2, 6);
    // The queue is closed while its host still exists. The fixture's machine must then be put
    // back, because pixels is destroyed when the test returns.
    closeEventQueue();
    setHost(&machine);
}

TEST_F(EventTest, TwoButtonsInOnePollReportOnlyTheLeft) {
    q();
    machine.setMouse(0, 2, 2);
    expectMouse(next(), kMouseMoved, 2, 2);
    // 3 is the left bit 1 plus the right bit 2. The right press is not kept for later, and letting
    // go of both gives a left release only.
    machine.setMouse(3, 2, 2);
    expectMouse(next(), kLeftPressed, 2, 2);
    expectNothing();
    machine.setMouse(0, 2, 2);
    expectMouse(next(), kLeftReleased, 2, 2);
    expectNothing();
}

TEST_F(EventTest, RightAndMiddleButtons) {
    q();
    machine.setMouse(0, 1, 1);
    expectMouse(next(), kMouseMoved, 1, 1);
    machine.setMouse(2, 1, 1);
    expectMouse(next(), kRightPressed, 1, 1);
    machine.setMouse(0, 1, 1);
    expectMouse(next(), kRightReleased, 1, 1);
    // Bit 4, the middle button, is reported with the codes of the left button.
    machine.setMouse(4, 1, 1);
    expectMouse(next(), kLeftPressed, 1, 1);
    machine.setMouse(0, 1, 1);
    expectMouse(next(), kLeftReleased, 1, 1);
}

struct EscapeCase {
    int col;
    bool escape;
};

class EventEscapeLabel : public EventTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(EventEscapeLabel, LeftPressOnTheBottomLabelIsEscape) {
    q();
    machine.setMouse(1, 24, GetParam().col);
    // The look must already show the translated event; a translation done only on taking would
    // make the two kinds differ.
    Event look = q().getEvent(kAllEvents, 0);
    Event e = next();
    EXPECT_EQ(look.kind, e.kind) << "the look and the take agree";
    if (GetParam().escape) {
        EXPECT_EQ(e.kind, kKeyEvent);
        EXPECT_EQ(e.code, kKeyEscape);
        // The Escape made from a press carries cell (0, 0), not the cell that was pressed.
        EXPECT_EQ(e.row, 0);
        EXPECT_EQ(e.col, 0);
    } else {
        expectMouse(e, kLeftPressed, 24, GetParam().col);
    }
}

// Columns 3 and 15 are the first and last of the label; 2 and 16 are their neighbours just outside
// it.
INSTANTIATE_TEST_SUITE_P(Columns, EventEscapeLabel,
                         ::testing::Values(EscapeCase{2, false}, EscapeCase{3, true},
                                           EscapeCase{15, true}, EscapeCase{16, false}));

TEST_F(EventTest, RightPressOnTheBottomLabelStaysAMouseEvent) {
    q();
    // Column 5 lies inside the label, where a left press would have become Escape.
    machine.setMouse(2, 24, 5);
    expectMouse(next(), kRightPressed, 24, 5);
}

TEST_F(EventTest, PushedBackEventComesFirstAndOnlyOneIsHeld) {
    machine.pushKey('z');
    Event up(kKeyEvent, kKeyUp, 0, 0, 0);
    // pushBack answers -1 when it keeps the event and 0 when the single place is taken. The
    // refused kKeyDown is lost: after kKeyUp comes 'z'.
    EXPECT_EQ(q().pushBack(up), -1);
    EXPECT_EQ(q().pushBack(Event(kKeyEvent, kKeyDown, 0, 0, 0)), 0);
    EXPECT_EQ(q().getEvent(kAllEvents, 0).code, kKeyUp) << "a look leaves it held";
    EXPECT_EQ(next().code, kKeyUp);
    EXPECT_EQ(next().code, 'z');
    EXPECT_EQ(q().pushBack(up), -1) << "free again";
}

TEST_F(EventTest, PushedBackEventWaitsForAMaskThatIncludesItsKind) {
    machine.pushKey('k');
    q().pushBack(Event(kMouseEvent, kLeftPressed, 4, 4, 0));
    // The held mouse event does not match the mask, so it is passed over and stays held for the
    // next get that admits it.
    EXPECT_EQ(q().getEvent(kKeyEvent, 1).code, 'k');
    expectMouse(next(), kLeftPressed, 4, 4);
}

TEST_F(EventTest, PressDuringABusyStretchIsReportedLaterFollowedByItsRelease) {
    q();
    mouseSetHandler(2, &EventQueue::onMousePress);
    machine.setMouse(0, 3, 3);
    next();
    machine.pressWhileBusy(10, 20);
    machine.pressWhileBusy(11, 21); // the first press wins
    EXPECT_EQ(pressPending, 1);
    EXPECT_EQ(inputPending(), 1);
    expectMouse(next(), kLeftPressed, 10, 20);
    // The release carries the polled cell (3, 3), not the cell of the press, since the polled
    // state shows no button down there.
    expectMouse(next(), kLeftReleased, 3, 3);
    expectNothing();
}

TEST_F(EventTest, PressCallbackUsesSixteenPixelsAColumnInFortyColumnModes) {
    q();
    machine.setVideoMode(1);
    // 160 / 16 = column 10 and 80 / 8 = row 10: only the width of a column doubles in this mode.
    EventQueue::onMousePress(2, 1, 160, 80);
    EXPECT_EQ(pressCol, 10);
    EXPECT_EQ(pressRow, 10);
}

TEST_F(EventTest, PointerCellsUseTheModeOfTheQueue) {
    machine.setVideoMode(0);
    q();
    machine.setMouse(0, 2, 20); // 160 pixels
    expectMouse(next(), kMouseMoved, 2, 10);
}

TEST_F(EventTest, InputPendingDropsMotionAndReleasesButKeepsPresses) {
    q();
    machine.setMouse(0, 4, 4);
    EXPECT_EQ(inputPending(), 0);
    // inputPending is more than a query: it has used up the motion, so no later get will report
    // it.
    EXPECT_EQ(q().mousePending, 0);
    machine.setMouse(1, 4, 4);
    EXPECT_EQ(inputPending(), 1);
    expectMouse(next(), kLeftPressed, 4, 4);
    machine.setMouse(0, 4, 4);
    EXPECT_EQ(inputPending(), 0);
    expectNothing();
    machine.pushKey('q');
    EXPECT_EQ(inputPending(), 1);
    EXPECT_EQ(next().code, 'q');
}

TEST_F(EventTest, FlushForgetsPendingEventsAndTheTypeAhead) {
    machine.pushKey('a');
    machine.pushKey('b');
    // The look makes 'a' pending while 'b' stays in the machine, and the push back below makes 'c'
    // held. The flush has to clear all three places.
    q().getEvent(kAllEvents, 0);
    q().pushBack(Event(kKeyEvent, 'c', 0, 0, 0));
    q().flush(kKeyEvent);
    EXPECT_EQ(q().held, 0);
    expectNothing();
}

TEST_F(EventTest, NoMouseDriverMeansNoMouseEvents) {
    machine.setMousePresent(false);
    q();
    machine.setMouse(1, 5, 5);
    expectNothing();
    machine.pushKey('k');
    EXPECT_EQ(next().code, 'k');
}

TEST_F(EventTest, CtrlBreakBecomesABreakEventAndNeverEndsTheProgram) {
    q();
    machine.pushKey('x');
    machine.pressBreak();
    // The key typed before the break is handed out first, and taking the break event clears both
    // of its flags.
    EXPECT_EQ(next().code, 'x');
    Event e = next();
    EXPECT_EQ(e.kind, kBreakEvent);
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(breakPressed, 0);
    EXPECT_EQ(q().breakPending, 0);
    expectNothing();
    machine.pushKey('y');
    EXPECT_EQ(next().code, 'y') << "the program carries on";
}

TEST_F(EventTest, CtrlBreakDuringABlockingWaitIsHandedOut) {
    q();
    machine.queueStep([](MemoryHost& m) { m.pressBreak(); });
    EXPECT_EQ(next().kind, kBreakEvent);
    expectNothing();
}

TEST_F(EventTest, FlushingKeysAfterCtrlBreakDoesNotWaitForItsKeyWord) {
    q();
    machine.pressBreak();
    q().flush(kKeyEvent);
    // Flushing keys leaves the break event in place; only the flush with kAllEvents below drops
    // it.
    EXPECT_EQ(q().getEvent(kAllEvents, 0).kind, kBreakEvent);
    q().flush(kAllEvents);
    expectNothing();
}

TEST_F(EventTest, EventWithOneKindIsFine) {
    // 0x21 has two bits set and is still accepted, so the limit of one kind does not count every
    // bit.
    for (int kind : {0, 1, 2, 4, 8, 0x10, 0x21}) EXPECT_EQ(Event(kind, 0, 0, 0, 0).kind, kind);
}

using EventDeathTest = EventTest;

TEST_F(EventDeathTest, EventWithTwoKindsStopsTheProgram) {
    EXPECT_EXIT(Event(kMouseEvent | kKeyEvent, 0, 0, 0, 0), ::testing::ExitedWithCode(1),
                "bitcount <= 1.*event.*line [0-9]+");
}

TEST_F(EventDeathTest, ASecondQueueStopsTheProgram) {
    q();
    // The second queue is built in a child process, so the queue made by q() is untouched. The
    // pattern accepts any line number, so moving the check does not break the test.
    EXPECT_EXIT(EventQueue second, ::testing::ExitedWithCode(1),
                "sentinel == 0.*event.*line [0-9]+");
}

} // namespace
} // namespace vlm::test
