/*
 * Exercises the text console on an in-memory machine: opening and closing, character output, cell
 * rectangles, boxes, video modes, mouse and keyboard. The console keeps its own cursor position,
 * attribute and nesting count for hiding, apart from the machine's hardware cursor, so tests
 * compare the console's view with the machine's. That state is global, and the fixture resets it
 * before and after each test. Rectangles are given as top, left, bottom, right, with both ends
 * included.
 */
#include "support/ui_fixture.h"

#include <cstring>

namespace vlm::test {
namespace {

using ConsoleTest = UiTest;

// The row count is learned at the first open and kept until a close, so the switch to 25 goes
// unnoticed at first. Closing restores the shape found at opening and moves the hardware cursor to
// the console's position. The hide count outlives the close, so the next open hides the cursor
// again.
TEST_F(ConsoleTest, OpenLearnsRowsOnceAndKeepsTheStartUpCursorShape) {
    machine.setRows(43);
    machine.setCursorShape(0x0D0E);
    EXPECT_EQ(consoleOpen(), 43);
    machine.setRows(25);
    EXPECT_EQ(consoleOpen(), 43) << "a second open changes nothing";
    cursorHide();
    EXPECT_EQ(machine.cursorShape(), 0x2000);
    setCursorPos(7, 9);
    consoleClose();
    EXPECT_EQ(machine.cursorShape(), 0x0D0E);
    EXPECT_EQ(machine.cursorRow(), 7);
    EXPECT_EQ(machine.cursorCol(), 9);
    EXPECT_EQ(consoleOpen(), 25) << "a new open after a close learns again";
    EXPECT_EQ(machine.cursorShape(), 0x2000) << "still hidden";
}

// Two hides need two shows. A show with no hide outstanding must not be counted, or the single
// hide at the end would merely cancel it and leave the cursor visible.
TEST_F(ConsoleTest, CursorHideAndShowNestAndALoneShowIsIgnored) {
    consoleOpen();
    cursorShow();
    cursorHide();
    cursorHide();
    cursorShow();
    EXPECT_EQ(machine.cursorShape(), 0x2000);
    cursorShow();
    EXPECT_EQ(machine.cursorShape(), 0x0607);
    cursorShow();
    cursorHide();
    EXPECT_EQ(machine.cursorShape(), 0x2000) << "the extra show did not count";
}

TEST_F(ConsoleTest, AttributeIsSevenUntilSet) {
    EXPECT_EQ(getConsoleAttr(), 0x07);
    setConsoleAttr(0x1E);
    consolePutc('x');
    EXPECT_EQ(machine.attrAt(0, 0), 0x1E);
    EXPECT_EQ(getConsoleAttr(), 0x1E);
}

// One control code with its starting column and the position expected after it; the name becomes
// part of the test's name.
struct PutcCase {
    const char* name;
    int startCol;
    int ch;
    int row, col; // cursor afterwards, starting on row 5
};

class ConsolePutcControl : public UiTest, public ::testing::WithParamInterface<PutcCase> {};

// The screen dump is compared as well, because a control code must move the cursor without leaving
// a glyph or an attribute behind.
TEST_P(ConsolePutcControl, MovesTheCursorAndWritesNothing) {
    const PutcCase& c = GetParam();
    consoleOpen();
    setCursorPos(5, c.startCol);
    std::string before = screenDump();
    consolePutc(c.ch);
    EXPECT_EQ(cursorRow(), c.row);
    EXPECT_EQ(cursorCol(), c.col);
    EXPECT_EQ(screenDump(), before);
}

// A tab goes to the next multiple of 8, so 8 leads to 16, but it stops at the last column: from 75
// the stop would be 80 and the cursor stays at 79. Case names must be unique and made of letters,
// digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Codes, ConsolePutcControl,
    ::testing::Values(
        PutcCase{"BackspaceSteps", 4, 0x08, 5, 3}, PutcCase{"BackspaceAtColumnZero", 0, 0x08, 5, 0},
        PutcCase{"CarriageReturn", 30, 0x0D, 5, 0}, PutcCase{"LineFeed", 30, 0x0A, 6, 0},
        PutcCase{"VerticalTab", 30, 0x0B, 6, 0}, PutcCase{"FormFeed", 30, 0x0C, 6, 0},
        PutcCase{"TabFromZero", 0, 0x09, 5, 8}, PutcCase{"TabFromStop", 8, 0x09, 5, 16},
        PutcCase{"TabNearEnd", 75, 0x09, 5, 79}, PutcCase{"TabAtLastColumn", 79, 0x09, 5, 79},
        PutcCase{"OtherControl", 3, 0x01, 5, 3}, PutcCase{"Escape", 3, 0x1B, 5, 3},
        PutcCase{"Delete", 3, 0x7F, 5, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleTest, BellBeeps) {
    consoleOpen();
    consolePutc(0x07);
    EXPECT_EQ(machine.beeps(), 1);
    EXPECT_EQ(cursorCol(), 0);
}

// The 'b' fills column 79 and the scroll follows at once, without waiting for another character.
// So "ab" ends up in row 23 and the cursor at the start of an empty row 24.
TEST_F(ConsoleTest, WritingPastTheLastColumnOfTheLastRowScrollsTheScreen) {
    consoleOpen();
    setConsoleAttr(0x1F);
    putCellAt(1, 0, makeCell('T', 0x07));
    setCursorPos(24, 78);
    consolePuts("ab");
    EXPECT_EQ(cursorRow(), 24);
    EXPECT_EQ(cursorCol(), 0);
    EXPECT_EQ(machine.charAt(0, 0), 'T') << "row 1 moved up";
    EXPECT_EQ(textAt(23, 78, 2), "ab");
    EXPECT_EQ(textAt(24, 0, 80), std::string(80, ' '));
    EXPECT_EQ(machine.attrAt(24, 5), 0x1F) << "the new line is in the current attribute";
}

// The long text shows that output is not cut short: 700 = 8 * 80 + 60, so from (10, 0) the cursor
// ends at row 18, column 60.
TEST_F(ConsoleTest, PrintfFormatsAndReturnsTheCount) {
    consoleOpen();
    setCursorPos(2, 3);
    EXPECT_EQ(consolePrintf("%s=%d", "n", 42), 4);
    EXPECT_EQ(textAt(2, 3, 4), "n=42");
    std::string longText(700, 'x');
    setCursorPos(10, 0);
    EXPECT_EQ(consolePrintf("%s", longText.c_str()), 700);
    EXPECT_EQ(cursorRow(), 18);
    EXPECT_EQ(cursorCol(), 60);
}

// A positive count scrolls up, a negative one down, and zero blanks the rectangle. From "01234",
// two up gives "234  " and one down " 234 "; blanking rows 1 to 3 then clears the rest. Vacated
// cells take the given attribute.
TEST_F(ConsoleTest, ScrollRectUpDownAndBlank) {
    for (int r = 0; r < 5; ++r) putCellAt(r, 10, makeCell('0' + r, 0x07));
    auto column = [&] {
        std::string s;
        for (int r = 0; r < 5; ++r) s += char(machine.charAt(r, 10));
        return s;
    };
    scrollRect(2, 0, 10, 4, 10, 0x30);
    EXPECT_EQ(column(), "234  ");
    EXPECT_EQ(machine.attrAt(4, 10), 0x30);
    scrollRect(-1, 0, 10, 4, 10, 0x30);
    EXPECT_EQ(column(), " 234 ");
    EXPECT_EQ(machine.charAt(0, 9), ' ') << "outside the rectangle";
    scrollRect(0, 1, 10, 3, 10, 0x40);
    EXPECT_EQ(column(), "     ");
    EXPECT_EQ(machine.attrAt(2, 10), 0x40);
}

TEST_F(ConsoleTest, SaveFillRestoreRoundTrip) {
    paintPattern();
    std::string before = screenDump();
    // The buffer must hold the whole rectangle: rows 5 to 7 by columns 10 to 13 make 3 * 4 cells.
    Cell saved[3 * 4];
    saveRect(saved, 5, 10, 7, 13);
    fillRect(makeCell('#', 0x4F), 5, 10, 7, 13);
    EXPECT_EQ(readCellAt(6, 12), makeCell('#', 0x4F));
    EXPECT_NE(readCellAt(6, 14), makeCell('#', 0x4F));
    restoreRect(saved, 5, 10, 7, 13);
    EXPECT_EQ(screenDump(), before);
}

// Single cells off the screen are dropped and read as 0, but a rectangle that is partly outside is
// clipped, so its corner at (24, 79) is still filled.
TEST_F(ConsoleTest, CellsOffTheScreenAreIgnored) {
    putCellAt(25, 0, makeCell('x', 7));
    putCellAt(0, 80, makeCell('x', 7));
    putCellAt(-1, 0, makeCell('x', 7));
    EXPECT_EQ(readCellAt(25, 0), 0);
    fillRect(makeCell('x', 7), 20, 70, 40, 100);
    EXPECT_EQ(machine.charAt(24, 79), 'x');
}

// A row of the table holds the top-left, top-right, bottom-left and bottom-right corners, then the
// vertical and horizontal edges.
TEST_F(ConsoleTest, BoxStylesDrawCornersAndEdgesOnly) {
    const unsigned char styles[5][6] = {{0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD},
                                        {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4},
                                        {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},
                                        {0xD5, 0xB8, 0xD4, 0xBE, 0xB3, 0xCD},
                                        {0xD6, 0xB7, 0xD3, 0xBD, 0xBA, 0xC4}};
    for (int style = 0; style < 5; ++style) {
        SCOPED_TRACE(style);
        fillRect(makeCell('.', 0x07), 0, 0, 24, 79);
        drawBoxAt(style, 0x1E, 2, 3, 6, 10);
        const unsigned char* s = styles[style];
        EXPECT_EQ(machine.charAt(2, 3), s[0]);
        EXPECT_EQ(machine.charAt(2, 10), s[1]);
        EXPECT_EQ(machine.charAt(6, 3), s[2]);
        EXPECT_EQ(machine.charAt(6, 10), s[3]);
        EXPECT_EQ(machine.charAt(4, 3), s[4]);
        EXPECT_EQ(machine.charAt(4, 10), s[4]);
        EXPECT_EQ(machine.charAt(2, 6), s[5]);
        EXPECT_EQ(machine.charAt(6, 6), s[5]);
        EXPECT_EQ(machine.attrAt(6, 6), 0x1E);
        EXPECT_EQ(machine.charAt(4, 6), '.') << "inside untouched";
        EXPECT_EQ(machine.charAt(1, 3), '.') << "outside untouched";
    }
}

// The cell just left of the cursor must survive, and the cursor itself does not move.
TEST_F(ConsoleTest, ClearToScreenEndBlanksFromTheCursor) {
    paintPattern();
    setConsoleAttr(0x17);
    setCursorPos(20, 40);
    clearToScreenEnd();
    EXPECT_NE(machine.charAt(20, 39), ' ');
    EXPECT_EQ(textAt(20, 40, 40), std::string(40, ' '));
    EXPECT_EQ(textAt(24, 0, 80), std::string(80, ' '));
    EXPECT_EQ(machine.attrAt(24, 79), 0x17);
    EXPECT_EQ(cursorRow(), 20);
    EXPECT_EQ(cursorCol(), 40);
}

// setCursorPos changes the console's own position; the machine's cursor follows when
// placeHardwareCursor is called.
TEST_F(ConsoleTest, HardwareCursorMovesOnlyWhenPlaced) {
    setCursorPos(3, 4);
    EXPECT_EQ(machine.cursorRow(), 0);
    placeHardwareCursor();
    EXPECT_EQ(machine.cursorRow(), 3);
    EXPECT_EQ(machine.cursorCol(), 4);
}

TEST_F(ConsoleTest, BiosRouteWritesTheSameCells) {
    EXPECT_FALSE(consoleUsesBios());
    consoleUseBios();
    EXPECT_TRUE(consoleUsesBios());
    consolePuts("hi");
    EXPECT_EQ(textAt(0, 0, 2), "hi");
}

TEST_F(ConsoleTest, FewerLinesAndBackToManyLines) {
    machine.setRows(50);
    EXPECT_EQ(consoleOpen(), 50);
    // Without this close the next open would still report the 50 rows learned earlier.
    consoleClose();
    fewerLines();
    EXPECT_EQ(machine.rows(), 25);
    EXPECT_EQ(consoleOpen(), 25);
    moreLines();
    EXPECT_EQ(machine.rows(), 50);
}

TEST_F(ConsoleTest, AModeSetClearsThePageAndPutsTheCursorHomeUnlessBitSevenIsSet) {
    consoleOpen();
    paintPattern();
    setCursorPos(6, 7);
    // Moves the machine's cursor away from the origin, so that finding it at (0, 0) later proves
    // the mode set sent it home.
    placeHardwareCursor();
    std::string before = screenDump();
    setVideoMode(0x81); // bit 7: the page is kept
    EXPECT_EQ(screenDump(), before);
    setVideoMode(1);
    EXPECT_EQ(machine.videoMode(), 1);
    EXPECT_EQ(textAt(0, 0, 80), std::string(80, ' '));
    EXPECT_EQ(textAt(24, 0, 80), std::string(80, ' '));
    EXPECT_EQ(machine.attrAt(12, 40), 0x07);
    EXPECT_EQ(machine.cursorRow(), 0);
    EXPECT_EQ(machine.cursorCol(), 0);
}

TEST_F(ConsoleTest, MouseCallsDoNothingWithoutADriver) {
    machine.setMousePresent(false);
    EXPECT_EQ(mouseReset(), 0);
    mouseShow();
    EXPECT_FALSE(machine.mousePointerShown());
    // Starting from 9 shows that mouseState clears its outputs when there is no driver, instead of
    // leaving them as they were.
    int b = 9, x = 9, y = 9;
    mouseState(b, x, y);
    EXPECT_EQ(b + x + y, 0);
}

// Two hides outweigh one show, so the pointer returns at the second.
TEST_F(ConsoleTest, MouseShowAndHideNestInTheDriver) {
    EXPECT_EQ(mouseReset(), 3);
    mouseShow();
    EXPECT_TRUE(machine.mousePointerShown());
    mouseHide();
    mouseHide();
    mouseShow();
    EXPECT_FALSE(machine.mousePointerShown());
    mouseShow();
    EXPECT_TRUE(machine.mousePointerShown());
}

// Peeking leaves the key in the queue, reading removes it, and an empty queue peeks as 0. The
// flush has the second key left to discard.
TEST_F(ConsoleTest, KeyboardPassesKeyWords) {
    machine.pushKey(0x4800);
    machine.pushKey(0x1C0D);
    EXPECT_EQ(peekKey(), 0x4800);
    EXPECT_EQ(readKey(), 0x4800);
    flushKeys();
    EXPECT_EQ(peekKey(), 0);
}

} // namespace
} // namespace vlm::test
