/*
 * These tests check a TextViewer with enough memory: its document, its edit line and what it draws
 * on the simulated screen. Appending fills the current last line and opens a new empty one after
 * it, so n appended lines give a lineCount of n + 1. appendLine, goToLine and clearLines change
 * the document without drawing, and the screen follows only with a redraw such as redrawFrom,
 * goToStart or a paging call. Many checks therefore compare current(), the line being edited, and
 * record(), the stored line, separately from shown(), the screen row. PagingTest repeats this on a
 * five-row window, where the steps are easy to count.
 */
#include "support/text_fixture.h"

#include <cstring>

namespace vlm::test {
namespace {

using ViewerTest = TextTest;

TEST_F(ViewerTest, NewViewerShowsABlankRectangleAndHoldsOneEmptyLine) {
    // Fills the screen with letters first, so that a cell the viewer blanks can be told from one
    // it never touched.
    paintPattern();
    TextViewer viewer(kTop, kLeft, kBottom, kRight, kAttr);
    ASSERT_EQ(viewer.status, 0);
    EXPECT_EQ(viewer.failed, 0);
    EXPECT_EQ(viewer.lineCount, 1);
    EXPECT_EQ(viewer.currentLine, 1);
    EXPECT_EQ(viewer.lines.count(), 1u);
    EXPECT_EQ(viewer.editLength(), 0);
    EXPECT_EQ(record(viewer), "");
    EXPECT_EQ(viewer.width, kWidth);
    EXPECT_EQ(viewer.height, kHeight);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            const bool inside = r >= kTop && r <= kBottom && c >= kLeft && c <= kRight;
            if (inside) {
                ASSERT_EQ(machine.charAt(r, c), ' ') << r << "," << c;
                ASSERT_EQ(machine.attrAt(r, c), kAttr) << r << "," << c;
            } else {
                // The pattern's letter depends on row plus column: row 1, column 26 gives 27 % 26
                // = 1, a 'B'.
                ASSERT_EQ(machine.charAt(r, c), 'A' + (r + c) % 26) << r << "," << c;
            }
        }
    EXPECT_EQ(getConsoleAttr(), kAttr);
    // cursorRow() and cursorCol() read the console's writing position; machine.cursorRow() and
    // machine.cursorCol(), used further down, read the visible cursor. The two can differ.
    EXPECT_EQ(cursorRow(), kTop);
    EXPECT_EQ(cursorCol(), kLeft);
    EXPECT_TRUE(machine.mousePointerShown());
}

TEST_F(ViewerTest, AppendingThreeLinesLeavesAnEmptyFourthLineCurrent) {
    TextViewer viewer(kTop, kLeft, kBottom, kRight, kAttr);
    const std::string before = screenDump();
    appendNumbered(viewer, 3);
    EXPECT_EQ(viewer.lineCount, 4);
    EXPECT_EQ(viewer.currentLine, 4);
    EXPECT_EQ(viewer.lines.position(), 4u);
    EXPECT_EQ(current(viewer), "");
    EXPECT_EQ(viewer.dirty, 0);
    EXPECT_EQ(screenDump(), before); // nothing is drawn
    for (int i = 1; i <= 3; ++i) {
        // Moving to a line loads it into the edit line, so both the edited and the stored text can
        // be checked without a redraw.
        viewer.goToLine(i);
        EXPECT_EQ(current(viewer), numbered(i));
        EXPECT_EQ(record(viewer), numbered(i));
    }
}

TEST_F(ViewerTest, LongLinesAreCutToTheWidth) {
    TextViewer viewer(kTop, kLeft, kBottom, kRight, kAttr);
    char text[64];
    std::memset(text, 'x', 50);
    text[50] = 0;
    ASSERT_EQ(viewer.appendLine(text), 1);
    EXPECT_EQ(std::strlen(text), size_t(kWidth)); // the caller's text is cut in place
    // A string literal may not be written to, so this text has to be cut without changing the
    // caller's copy; its first 40 characters end in "fort".
    ASSERT_EQ(viewer.appendLine("a constant text that is longer than forty characters"), 1);
    viewer.goToLine(1);
    EXPECT_EQ(current(viewer), std::string(kWidth, 'x'));
    viewer.goToLine(2);
    EXPECT_EQ(current(viewer), std::string("a constant text that is longer than fort"));
}

TEST_F(ViewerTest, ALineOfExactlyTheWidthFillsItsRowAndNothingBeyond) {
    paintPattern();
    TextViewer viewer(kTop, kLeft, kBottom, kRight, kAttr);
    const std::string full(kWidth, 'w');
    ASSERT_EQ(viewer.appendLine(full.c_str()), 1);
    ASSERT_EQ(viewer.appendLine("short"), 1);
    viewer.goToStart();
    EXPECT_EQ(textAt(kTop, kLeft, kWidth), full);
    // The cells on both sides of the full row must still hold the pattern, which shows that the
    // 40th character neither spills over nor wraps.
    EXPECT_EQ(machine.charAt(kTop, kRight + 1), 'A' + (kTop + kRight + 1) % 26);
    EXPECT_EQ(machine.charAt(kTop, kLeft - 1), 'A' + (kTop + kLeft - 1) % 26);
    EXPECT_EQ(textAt(kTop + 1, kLeft, kWidth), "short" + std::string(kWidth - 5, ' '));
    for (int c = kLeft; c <= kRight; ++c) EXPECT_EQ(machine.attrAt(kTop, c), kAttr);
}

TEST_F(ViewerTest, GoToStartShowsTheLinesFromTheTopAndBlanksBelow) {
    paintPattern();
    TextViewer viewer(kTop, kLeft, kBottom, kRight, kAttr);
    appendNumbered(viewer, 3);
    // Painting over the viewer's own area means that blank rows below the text can only come from
    // the redraw, not from the constructor.
    paintPattern(); // the redraw must cover every row
    viewer.goToStart();
    for (int r = 0; r < 3; ++r) EXPECT_EQ(shown(viewer, r), numbered(r + 1));
    for (int r = 3; r < kHeight; ++r) EXPECT_EQ(shown(viewer, r), "") << "row " << r;
    EXPECT_EQ(viewer.currentLine, 1);
    EXPECT_EQ(viewer.cursorRow, 0);
    EXPECT_EQ(viewer.cursorCol, 0);
    EXPECT_EQ(machine.cursorRow(), kTop); // visible cursor on the current line
    EXPECT_EQ(machine.cursorCol(), kLeft);
    EXPECT_EQ(cursorRow(), 24); // console cursor parked
    EXPECT_EQ(cursorCol(), 79);
    EXPECT_TRUE(machine.mousePointerShown());
}

TEST_F(ViewerTest, GoToLineWalksFromTheNearerEndAndIgnoresLinesOutOfRange) {
    TextViewer viewer(kTop, kLeft, kBottom, kRight, kAttr);
    appendNumbered(viewer, 20); // 21 lines
    for (int n : {1, 2, 10, 11, 12, 19, 20, 5, 21}) {
        viewer.goToLine(n);
        EXPECT_EQ(viewer.currentLine, n);
        EXPECT_EQ(viewer.lines.position(), unsigned(n));
        EXPECT_EQ(current(viewer), n == 21 ? "" : numbered(n));
    }
    viewer.goToLine(7);
    // 0 and 22 are the values just outside the range 1 to 21; a rejected number must leave both
    // the position and the edit line as they were.
    for (int n : {0, 22, -1, 1000}) {
        viewer.goToLine(n);
        EXPECT_EQ(viewer.currentLine, 7) << n;
        EXPECT_EQ(current(viewer), numbered(7)) << n;
    }
}

TEST_F(ViewerTest, LineDownOnTheLastLineAndLineUpOnTheFirstDoNothing) {
    TextViewer viewer(kTop, kLeft, kBottom, kRight, kAttr);
    appendNumbered(viewer, 3);
    viewer.goToEnd();
    // The snapshot follows goToEnd, which draws, so any later difference would come from lineDown.
    std::string before = screenDump();
    viewer.lineDown();
    EXPECT_EQ(viewer.currentLine, 4);
    EXPECT_EQ(screenDump(), before);
    viewer.goToStart();
    before = screenDump();
    viewer.lineUp();
    EXPECT_EQ(viewer.currentLine, 1);
    EXPECT_EQ(screenDump(), before);
}

TEST_F(ViewerTest, LineStepsScrollByOneLineAndKeepTheWantedColumn) {
    TextViewer viewer(kTop, kLeft, kBottom, kRight, kAttr);
    appendNumbered(viewer, 30);
    viewer.goToStart();
    viewer.lineDown();
    EXPECT_EQ(viewer.currentLine, 2);
    EXPECT_EQ(shown(viewer, 0), numbered(2));
    EXPECT_EQ(shown(viewer, kHeight - 1), numbered(kHeight + 1));
    EXPECT_EQ(viewer.keepWantedCol, 1);
    EXPECT_EQ(machine.cursorRow(), 24); // the visible cursor is parked
    EXPECT_EQ(machine.cursorCol(), 79);
    viewer.wantedCol = 3;
    viewer.lineDown();
    EXPECT_EQ(viewer.cursorCol, 3);
    viewer.wantedCol = 60;
    viewer.lineUp();
    EXPECT_EQ(viewer.currentLine, 2);
    EXPECT_EQ(viewer.cursorCol, 6); // the line's length
    EXPECT_EQ(shown(viewer, 0), numbered(2));
}

// A viewer of five rows over 20 numbered lines and the empty 21st.
class PagingTest : public TextTest {
  protected:
    void SetUp() override {
        // The base fixture has to be ready first, because making a viewer already draws on its
        // machine.
        TextTest::SetUp();
        // Rows 5 to 9 and columns 10 to 19 give five rows of ten columns, so a page step is 5 - 1
        // = 4 lines.
        viewer = create<TextViewer>(5, 10, 9, 19, 0x1E);
        ASSERT_NE(viewer, nullptr);
        appendNumbered(*viewer, 20);
    }
    void TearDown() override {
        // The viewer goes before the base fixture, the reverse of the order in SetUp.
        destroy(viewer);
        TextTest::TearDown();
    }
    TextViewer* viewer = nullptr;
};

TEST_F(PagingTest, PageDownMovesTheBottomLineToTheTop) {
    viewer->goToStart();
    viewer->pageDown();
    // One line of overlap is kept: 1 + 4 = 5, then 5 + 4 = 9.
    EXPECT_EQ(viewer->currentLine, 5);
    EXPECT_EQ(shown(*viewer, 0), numbered(5));
    EXPECT_EQ(shown(*viewer, 4), numbered(9));
    viewer->pageDown();
    EXPECT_EQ(viewer->currentLine, 9);
    EXPECT_EQ(viewer->cursorCol, 0);
}

TEST_F(PagingTest, PageDownWithinOneWindowOfTheEndLandsOnGoToEnd) {
    viewer->goToLine(17); // 17 + 4 reaches the last line
    // goToLine does not draw, so the window has to be brought in line with the new position before
    // paging.
    viewer->redrawFrom(0);
    viewer->pageDown();
    EXPECT_EQ(viewer->currentLine, 21);
    EXPECT_EQ(viewer->cursorRow, 1);
    EXPECT_EQ(shown(*viewer, 0), numbered(20));
    EXPECT_EQ(shown(*viewer, 1), ""); // the last (empty) line on the second row
    for (int r = 2; r < 5; ++r) EXPECT_EQ(shown(*viewer, r), "");
    EXPECT_EQ(machine.cursorRow(), 6); // the visible cursor on the last line
}

TEST_F(PagingTest, PageUpWithinOneWindowOfTheStartLandsOnGoToStart) {
    viewer->goToLine(4);
    viewer->cursorRow = 2;
    viewer->redrawFrom(0);
    viewer->pageUp();
    EXPECT_EQ(viewer->currentLine, 1);
    EXPECT_EQ(viewer->cursorRow, 0);
    EXPECT_EQ(shown(*viewer, 0), numbered(1));
}

TEST_F(PagingTest, PageUpFromTheEndMovesOneWindowLessALine) {
    viewer->goToEnd(); // rows show lines 20 and 21
    viewer->pageUp();
    EXPECT_EQ(viewer->currentLine, 17);
    EXPECT_EQ(viewer->cursorRow, 1);
    EXPECT_EQ(shown(*viewer, 0), numbered(16));
    EXPECT_EQ(shown(*viewer, 4), numbered(20));
}

TEST_F(PagingTest, PageUpNearTheStartPullsTheCursorRowUp) {
    viewer->goToLine(6);
    viewer->cursorRow = 3;
    viewer->redrawFrom(0); // lines 3 to 7, line 6 on row 3
    viewer->pageUp();      // d = 1 < cursorRow: line 2 on row 1
    EXPECT_EQ(viewer->currentLine, 2);
    EXPECT_EQ(viewer->cursorRow, 1);
    EXPECT_EQ(shown(*viewer, 0), numbered(1));
}

TEST_F(PagingTest, RedrawFromARowLeavesTheRowsAboveAlone) {
    viewer->goToStart();
    // Marks the viewer's first cell; a redraw that started above row 2 would overwrite the '#'.
    putCellAt(5, 10, makeCell('#', 0x1E));
    viewer->goToLine(3);
    viewer->cursorRow = 2;
    viewer->redrawFrom(2);
    EXPECT_EQ(machine.charAt(5, 10), '#');
    EXPECT_EQ(shown(*viewer, 2), numbered(3));
    EXPECT_EQ(shown(*viewer, 4), numbered(5));
    EXPECT_EQ(viewer->currentLine, 3);
}

TEST_F(ViewerTest, DeleteLineOnTheOnlyLineLeavesOneEmptyLine) {
    TextViewer viewer(kTop, kLeft, kBottom, kRight, kAttr);
    ASSERT_EQ(viewer.appendLine("only"), 1);
    viewer.deleteLine(); // the empty last line goes, "only" is the last line
    ASSERT_EQ(viewer.lineCount, 1);
    EXPECT_EQ(current(viewer), "only");
    EXPECT_EQ(viewer.cursorCol, 4);
    // Deleting the only line empties it instead of removing it, since the document must keep at
    // least one line.
    viewer.deleteLine();
    EXPECT_EQ(viewer.lineCount, 1);
    EXPECT_EQ(viewer.currentLine, 1);
    EXPECT_EQ(current(viewer), "");
    EXPECT_EQ(record(viewer), ""); // written back by the redraw
    EXPECT_EQ(viewer.lines.count(), 1u);
    // The deleted text has been copied here, which is why deleting a line takes memory.
    EXPECT_FALSE(viewer.removedLines.empty());
    EXPECT_EQ(shown(viewer, 0), "");
    EXPECT_EQ(viewer.cursorRow, 0);
    EXPECT_EQ(viewer.cursorCol, 0);
}

TEST_F(ViewerTest, DeleteLineOnTheLastMakesTheLineBeforeItCurrent) {
    TextViewer viewer(kTop, kLeft, kBottom, kRight, kAttr);
    appendNumbered(viewer, 3);
    viewer.goToEnd();
    viewer.deleteLine(); // the empty fourth line
    viewer.deleteLine(); // "line 3"
    EXPECT_EQ(viewer.lineCount, 2);
    EXPECT_EQ(viewer.currentLine, 2);
    EXPECT_EQ(current(viewer), numbered(2));
    EXPECT_EQ(viewer.cursorCol, 6);
    EXPECT_EQ(viewer.cursorRow, 0);
    EXPECT_EQ(shown(viewer, 0), numbered(2));
    EXPECT_EQ(shown(viewer, 1), "");
    viewer.goToStart();
    EXPECT_EQ(shown(viewer, 0), numbered(1));
    EXPECT_EQ(shown(viewer, 1), numbered(2));
    EXPECT_EQ(shown(viewer, 2), "");
}

TEST_F(ViewerTest, DeleteLineInTheMiddleMakesTheNextLineCurrent) {
    TextViewer viewer(kTop, kLeft, kBottom, kRight, kAttr);
    appendNumbered(viewer, 3);
    viewer.goToStart();
    viewer.lineDown(); // line 2 on the top row
    viewer.wantedCol = 2;
    viewer.deleteLine();
    EXPECT_EQ(viewer.lineCount, 3);
    // The number stays 2 because the line after the deleted one moves up into its place; the
    // cursor column again follows wantedCol.
    EXPECT_EQ(viewer.currentLine, 2);
    EXPECT_EQ(current(viewer), numbered(3));
    EXPECT_EQ(viewer.cursorCol, 2);
    EXPECT_EQ(shown(viewer, 0), numbered(3));
    EXPECT_EQ(shown(viewer, 1), "");
}

TEST_F(ViewerTest, ClearLinesReturnsToANewViewerWithoutDrawing) {
    TextViewer viewer(kTop, kLeft, kBottom, kRight, kAttr);
    appendNumbered(viewer, 5);
    viewer.goToStart();
    viewer.lineDown();
    const std::string before = screenDump();
    viewer.clearLines();
    // The old text stays on the screen after clearing and disappears only with the next redraw.
    EXPECT_EQ(screenDump(), before);
    EXPECT_EQ(viewer.lineCount, 1);
    EXPECT_EQ(viewer.currentLine, 1);
    EXPECT_EQ(viewer.lines.count(), 1u);
    EXPECT_EQ(current(viewer), "");
    EXPECT_EQ(record(viewer), "");
    EXPECT_EQ(viewer.dirty, 0);
    appendNumbered(viewer, 2);
    viewer.goToStart();
    EXPECT_EQ(shown(viewer, 0), numbered(1));
    EXPECT_EQ(shown(viewer, 2), "");
}

TEST_F(ViewerTest, AllocatedViewerIsDestroyedWithItsLines) {
    TextViewer* viewer = create<TextViewer>(kTop, kLeft, kBottom, kRight, kAttr);
    ASSERT_NE(viewer, nullptr);
    appendNumbered(*viewer, 4);
    viewer->goToLine(2);
    // Deleting a line first means that the viewer also owns a removed line when it is destroyed,
    // not just its current document.
    viewer->deleteLine();
    destroy(viewer); // the sanitizer reports anything left behind
}

} // namespace
} // namespace vlm::test
