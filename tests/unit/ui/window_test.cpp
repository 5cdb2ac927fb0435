/*
 * Checks text windows by what they leave on the simulated machine's screen: a test opens a window
 * at a screen position, writes or moves in it, then compares cells, attributes and cursors. Window
 * coordinates start at 0 in the window's own corner, so expected screen positions are the corner
 * plus the local row and column. Two cursors are told apart: cursorRow() and cursorCol() read the
 * console's, machine.cursorRow() and machine.cursorCol() the hardware's. Tests of restoring put
 * the window in an inner block, because its destructor gives back the saved cells, and compare
 * screen dumps taken outside it.
 */
#include "ui/window.h"

#include "support/ui_fixture.h"

namespace vlm::test {
namespace {

class WindowTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        eventQueue(); // the pointer is shown, as during the run
    }
};

TEST(RegionTest, ContainsIsTrueOnEveryBorderCellAndFalseOneOutside) {
    Region r(5, 10, 4, 6); // rows 5..8, columns 10..15
    EXPECT_EQ(r.bottom, 8);
    EXPECT_EQ(r.right, 15);
    EXPECT_EQ(r.lastRow, 3);
    EXPECT_EQ(r.lastCol, 5);
    // The four corners and one inner cell, then neighbours just past an edge or a corner, where an
    // off-by-one in a bound would show.
    struct {
        int row, col, inside;
    } cells[] = {{5, 10, 1}, {5, 15, 1}, {8, 10, 1}, {8, 15, 1}, {6, 12, 1}, {4, 10, 0},
                 {9, 15, 0}, {5, 9, 0},  {8, 16, 0}, {4, 9, 0},  {9, 16, 0}};
    for (auto& c : cells) EXPECT_EQ(r.contains(c.row, c.col), c.inside) << c.row << "," << c.col;
    // Both start at -1, which no correct answer gives, so an output left unset fails. The local
    // position is 7 - 5 = 2 and 14 - 10 = 4.
    int lr = -1, lc = -1;
    r.toLocal(7, 14, lr, lc);
    EXPECT_EQ(lr, 2);
    EXPECT_EQ(lc, 4);
}

TEST_F(WindowTest, ContainsIsReachedThroughTheWindowsRegion) {
    struct Shifted : Region {
        using Region::Region;
        // Doubling marks the override: the base gives 1 for a cell inside, so a 2 can only have
        // come through the virtual call. The window refers to the caller's own region, not a copy,
        // so area is declared first and outlives it.
        int contains(int row, int col) const override { return Region::contains(row, col) * 2; }
    } area(1, 1, 3, 3);
    Window w(&area, 0, 0, 0, 0, messageScheme, false);
    EXPECT_EQ(&w.region, &area);
    EXPECT_EQ(w.region.contains(2, 2), 2);
}

TEST_F(WindowTest, SaveUnderClearsInNormalAndTakesTheSchemeColours) {
    paintPattern();
    Window w(nullptr, 2, 3, 4, 10, questionScheme, true);
    EXPECT_EQ(w.status, 0);
    EXPECT_EQ(w.attr, 0x43);
    EXPECT_EQ(w.normal, 0x43);
    EXPECT_EQ(w.highlight, 0x7B);
    EXPECT_EQ(getConsoleAttr(), 0x43);
    EXPECT_EQ(textAt(2, 3, 10), std::string(10, ' '));
    // The window covers rows 2 to 5 and columns 3 to 12, so (5, 12) is its last cell and (5, 13)
    // the first beyond it, which must still hold the pattern.
    EXPECT_EQ(machine.attrAt(5, 12), 0x43);
    EXPECT_NE(machine.charAt(5, 13), ' ') << "outside the window";
    EXPECT_TRUE(machine.mousePointerShown());
}

TEST_F(WindowTest, WithoutSaveUnderNothingIsSavedOrCleared) {
    paintPattern();
    std::string before = screenDump();
    {
        Window w(nullptr, 2, 3, 4, 10, questionScheme, false);
        EXPECT_EQ(w.saveBuffer, nullptr);
        EXPECT_EQ(screenDump(), before);
        // Writing after the comparison makes a wrong restore visible: if closing put old cells
        // back, the x would be gone.
        w.puts("x");
    }
    EXPECT_EQ(machine.charAt(2, 3), 'x') << "nothing restored";
}

TEST_F(WindowTest, CharacterInTheLastColumnWrapsToTheNextRow) {
    Window w(nullptr, 2, 10, 3, 5, messageScheme, true);
    // The wrap comes with the fifth character itself, not with the next one: the cursor is already
    // at local (1, 0), screen (3, 10).
    w.puts("abcde");
    EXPECT_EQ(textAt(2, 10, 5), "abcde");
    EXPECT_EQ(w.row, 1);
    EXPECT_EQ(w.col, 0);
    EXPECT_EQ(cursorRow(), 3);
    EXPECT_EQ(cursorCol(), 10);
}

TEST_F(WindowTest, WrapOnTheLastRowScrollsTheWindowUp) {
    paintPattern();
    Cell outside = readCellAt(5, 10);
    Window w(nullptr, 2, 10, 3, 5, messageScheme, true);
    // Fourteen characters fill two rows and four cells of the third, so nothing scrolls yet. The
    // fifteenth fills the last cell and scrolls at once, leaving an empty bottom row in the
    // window's colour with the cursor at its start.
    w.puts("11111222223333");
    EXPECT_EQ(textAt(2, 10, 5), "11111");
    w.puts("3");
    EXPECT_EQ(textAt(2, 10, 5), "22222");
    EXPECT_EQ(textAt(3, 10, 5), "33333");
    EXPECT_EQ(textAt(4, 10, 5), "     ");
    EXPECT_EQ(machine.attrAt(4, 12), 0x1E);
    EXPECT_EQ(w.row, 2);
    EXPECT_EQ(w.col, 0);
    EXPECT_EQ(readCellAt(5, 10), outside) << "the scroll stays inside the window";
}

TEST_F(WindowTest, BottomRightCellOfTheScreenDoesNotScrollTheScreen) {
    // The T in the top left corner is a marker: a scroll of the whole screen would carry it away.
    // The window is the single row 24, columns 75 to 79, so its own scroll wipes the z as soon as
    // it is written.
    putCellAt(0, 0, makeCell('T', 0x07));
    Window w(nullptr, 24, 75, 1, 5, messageScheme, false);
    w.moveTo(0, 4);
    w.putChar('z');
    EXPECT_EQ(machine.charAt(24, 79), ' ') << "the window's own line scrolled";
    EXPECT_EQ(machine.charAt(0, 0), 'T');
}

// One control text, the column it is printed from in row 0, and the window row and column expected
// afterwards; the name becomes the test's suffix.
struct ControlCase {
    const char* name;
    int startCol;
    const char* text;
    int row, col;
};

class WindowControl : public WindowTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(WindowControl, MovesTheCursor) {
    const ControlCase& c = GetParam();
    Window w(nullptr, 3, 5, 4, 20, messageScheme, true); // lastCol 19
    w.moveTo(0, c.startCol);
    w.puts(c.text);
    EXPECT_EQ(w.row, c.row);
    EXPECT_EQ(w.col, c.col);
    EXPECT_EQ(cursorRow(), 3 + c.row);
    EXPECT_EQ(cursorCol(), 5 + c.col);
}

// Tabs go to the next multiple of 8, so 3 gives 8 and 12 gives 16. From 16 the next stop would be
// 24, past the last column 19, and the cursor goes to the start of the next row instead. Backspace
// stops at column 0, and the carriage return and other controls leave the cursor alone.
INSTANTIATE_TEST_SUITE_P(Codes, WindowControl,
                         ::testing::Values(ControlCase{"TabFromZero", 0, "\t", 0, 8},
                                           ControlCase{"TabFromThree", 3, "\t", 0, 8},
                                           ControlCase{"TabToLastTarget", 12, "\t", 0, 16},
                                           ControlCase{"TabPastLastCol", 16, "\t", 1, 0},
                                           ControlCase{"Newline", 7, "\n", 1, 0},
                                           ControlCase{"Backspace", 7, "\b", 0, 6},
                                           ControlCase{"BackspaceAtZero", 0, "\b", 0, 0},
                                           ControlCase{"CarriageReturn", 7, "\r", 0, 7},
                                           ControlCase{"OtherControl", 7, "\x01\x1b", 0, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, CarriageReturnLineEndsPrintLikeLineFeedAlone) {
    Window a(nullptr, 1, 0, 3, 10, messageScheme, false);
    a.puts("one\r\ntwo\r\n");
    Window b(nullptr, 5, 0, 3, 10, messageScheme, false);
    b.puts("one\ntwo\n");
    // Two line ends bring the cursor to row 2 of 3, so neither window scrolls and the rows can be
    // compared one to one.
    for (int r = 0; r < 3; ++r) EXPECT_EQ(textAt(1 + r, 0, 10), textAt(5 + r, 0, 10));
    EXPECT_EQ(a.row, b.row);
    EXPECT_EQ(a.col, b.col);
}

TEST_F(WindowTest, TwoOverlappingWindowsRestoreTheScreenAndTheFirstCursor) {
    paintPattern();
    setCursorPos(17, 33);
    placeHardwareCursor();
    std::string before = screenDump();
    {
        Window first(nullptr, 3, 5, 10, 30, messageScheme, true);
        first.puts("first window");
        // Local (4, 4) is screen (7, 9), the position the second window must save and give back.
        // moveTo() leaves the hardware cursor behind, hence the separate call to place it.
        first.moveTo(4, 4);
        placeHardwareCursor();
        std::string withFirst = screenDump();
        {
            // The windows share rows 8 to 12 and columns 20 to 34. Each restores what lay under it
            // when it opened, so they must close in the reverse order; the nested blocks ensure
            // that.
            Window second(nullptr, 8, 20, 10, 30, alertScheme, true);
            second.puts("second");
            EXPECT_EQ(second.savedCursorRow, 7);
            EXPECT_EQ(second.savedCursorCol, 9);
        }
        EXPECT_EQ(screenDump(), withFirst);
        EXPECT_EQ(machine.cursorRow(), 7);
        EXPECT_EQ(machine.cursorCol(), 9);
    }
    EXPECT_EQ(screenDump(), before);
    EXPECT_EQ(machine.cursorRow(), 17);
    EXPECT_EQ(machine.cursorCol(), 33);
    EXPECT_EQ(cursorRow(), 17);
    EXPECT_EQ(cursorCol(), 33);
    EXPECT_TRUE(machine.mousePointerShown());
}

TEST_F(WindowTest, FailedSaveUnderAllocationGivesStatusEightAndRestoresNothing) {
    paintPattern();
    std::string before = screenDump();
    {
        // Allocation fails only while the constructor runs. The window then drops its save-under
        // but can still be written to, and closing it leaves the zz on the screen.
        failAllocationsAfter(0);
        Window w(nullptr, 3, 5, 4, 10, messageScheme, true);
        failAllocationsAfter(-1);
        EXPECT_EQ(w.status, 8);
        EXPECT_EQ(w.saveUnder, 0);
        EXPECT_EQ(w.saveBuffer, nullptr);
        EXPECT_EQ(screenDump(), before) << "nothing cleared";
        EXPECT_TRUE(machine.mousePointerShown());
        w.puts("zz");
    }
    EXPECT_EQ(textAt(3, 5, 2), "zz") << "nothing restored";
}

TEST_F(WindowTest, WindowsCanBeAllocated) {
    paintPattern();
    std::string before = screenDump();
    // create() is paired with destroy(), which must run the destructor too: only that brings the
    // screen back.
    Window* w = create<Window>(nullptr, 1, 1, 3, 3, noticeScheme, true);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(machine.charAt(1, 1), ' ');
    destroy(w);
    EXPECT_EQ(screenDump(), before);
}

TEST_F(WindowTest, PrintFormatsAndNeverOverrunsItsBuffer) {
    Window w(nullptr, 0, 0, 10, 80, messageScheme, true);
    EXPECT_EQ(w.print("%d-%s", 7, "x"), 3);
    EXPECT_EQ(textAt(0, 0, 3), "7-x");
    std::string longText(300, 'q');
    w.moveTo(2, 0);
    // The text is cut to 255 characters and the result counts those printed, not the 300 asked
    // for. From row 2 they fill three rows of 80 and 15 cells more, ending at row 5, column 15.
    EXPECT_EQ(w.print("%s", longText.c_str()), 255);
    EXPECT_EQ(w.row, 5);
    EXPECT_EQ(w.col, 15);
}

TEST_F(WindowTest, MoveToSetsTheConsoleCursorButNotTheHardwareCursor) {
    Window w(nullptr, 4, 6, 5, 20, messageScheme, false);
    w.moveTo(2, 3);
    EXPECT_EQ(cursorRow(), 6);
    EXPECT_EQ(cursorCol(), 9);
    EXPECT_EQ(machine.cursorRow(), 0);
    EXPECT_EQ(machine.cursorCol(), 0);
}

TEST_F(WindowTest, ClearToEndBlanksFromTheCursorToTheLastCellOnly) {
    paintPattern();
    Window w(nullptr, 4, 6, 3, 10, panelScheme, false);
    // Local (1, 7) is screen (5, 13). Three cells of that row and the whole last row are cleared,
    // while the cells before the cursor, right of the window and below it keep the pattern.
    w.moveTo(1, 7);
    w.clearToEnd();
    EXPECT_NE(machine.charAt(5, 12), ' ');
    EXPECT_EQ(textAt(5, 13, 3), "   ");
    EXPECT_EQ(textAt(6, 6, 10), std::string(10, ' '));
    EXPECT_EQ(machine.attrAt(6, 6), 0x1E);
    EXPECT_NE(machine.charAt(6, 16), ' ');
    EXPECT_NE(machine.charAt(7, 6), ' ');
    EXPECT_EQ(w.row, 1);
    EXPECT_EQ(w.col, 7);
}

TEST_F(WindowTest, AttributeOperationsFollowTheConsole) {
    Window w(nullptr, 0, 0, 3, 10, displayScheme, false);
    w.useHighlight();
    EXPECT_EQ(w.attr, 0x1B);
    EXPECT_EQ(getConsoleAttr(), 0x1B);
    w.setAttr(0x4F);
    EXPECT_EQ(getConsoleAttr(), 0x4F);
    // The normal colour comes back after setAttr(), which therefore changes the current attribute
    // but not the scheme's.
    w.useNormal();
    EXPECT_EQ(w.attr, 0x1E);
    EXPECT_EQ(getConsoleAttr(), 0x1E);
}

TEST_F(WindowTest, PaintAttrKeepsCharactersAndWrapsAfterTheLastColumn) {
    Window w(nullptr, 2, 2, 3, 4, messageScheme, true);
    w.puts("abcdefgh");
    w.moveTo(0, 2);
    // Four cells from local (0, 2) are the last two of the first row and the first two of the
    // second. The cursor does not follow the painting.
    w.paintAttr(4, 0x70);
    EXPECT_EQ(textAt(2, 2, 4), "abcd");
    EXPECT_EQ(machine.attrAt(2, 3), 0x1E);
    EXPECT_EQ(machine.attrAt(2, 4), 0x70);
    EXPECT_EQ(machine.attrAt(2, 5), 0x70);
    EXPECT_EQ(machine.attrAt(3, 2), 0x70);
    EXPECT_EQ(machine.attrAt(3, 3), 0x70);
    EXPECT_EQ(machine.attrAt(3, 4), 0x1E);
    EXPECT_EQ(w.col, 2);
}

TEST_F(WindowTest, DrawBoxAndPutCellUseWindowCoordinates) {
    Window w(nullptr, 5, 5, 6, 12, alertScheme, true);
    // A box of 3 rows and 4 columns from local (1, 1) has its corners at screen (6, 6) and (8, 9).
    // It takes the window's colour, whereas putCell() below keeps the cell's own.
    w.drawBox(1, 1, 1, 3, 4);
    EXPECT_EQ(machine.charAt(6, 6), 0xDA);
    EXPECT_EQ(machine.charAt(8, 9), 0xD9);
    EXPECT_EQ(machine.attrAt(8, 9), 0x4F);
    w.putCell(0, 0, makeCell('!', 0x21));
    EXPECT_EQ(readCellAt(5, 5), makeCell('!', 0x21));
}

TEST_F(WindowTest, ScreenWritesLeaveThePointerShown) {
    Window w(nullptr, 5, 5, 6, 12, alertScheme, true);
    w.puts("a");
    w.putChar('b');
    w.clearToEnd();
    w.paintAttr(2, 0x70);
    w.drawBox(0, 0, 0, 2, 2);
    EXPECT_TRUE(machine.mousePointerShown());
}

} // namespace
} // namespace vlm::test
