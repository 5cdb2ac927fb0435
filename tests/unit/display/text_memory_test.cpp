/*
 * These tests starve a TextViewer of memory at chosen points and check what is left of it.
 * failAllocationsAfter(n) lets n allocations succeed and fails the next one, and -1 lifts the
 * limit, so each test wraps just the call under study. A shortage while appending ends the
 * document early but keeps the viewer usable. A shortage while building, deleting or clearing sets
 * failed to 1, after which the viewer must stay inert. In each case the shortage must be reported
 * on the screen with one beep.
 */
#include "support/text_fixture.h"

namespace vlm::test {
namespace {

class ViewerMemoryTest : public TextTest {
  protected:
    // Expects exactly one beep since the machine started, so it suits tests with a single
    // shortage; loops use clearReport and expectReportSinceClear instead.
    void expectOneReport() {
        EXPECT_TRUE(shortageShown());
        EXPECT_EQ(machine.beeps(), 1);
        EXPECT_EQ(machine.lastBeepDivisor(), kTextErrorBeep);
        EXPECT_EQ(machine.cursorRow(), kTextErrorRow); // the visible cursor after the text
        EXPECT_EQ(machine.cursorCol(), kTextErrorCol + 45);
    }
    // Nothing that a failed viewer is asked to do draws or walks anything.
    void expectInert(TextViewer& viewer) {
        // The bar is made before the snapshot below, so that nothing its construction draws can
        // count as a change made by the failed viewer.
        ScrollBarLayout layout;
        layout.row = kTop;
        layout.col = kRight + 1;
        layout.length = kHeight;
        ScrollBar bar(nullptr, layout, true, false);
        const std::string before = screenDump();
        const int beeps = machine.beeps();
        viewer.redrawFrom(0);
        viewer.lineDown();
        viewer.lineUp();
        viewer.pageDown();
        viewer.pageUp();
        viewer.goToStart();
        viewer.goToEnd();
        viewer.goToLine(1);
        viewer.deleteLine();
        viewer.clearLines();
        EXPECT_EQ(viewer.appendLine("more"), 0);
        // These keys are still answered as Handled although nothing moves; only the letter below
        // gives Switch.
        for (int code : {0x4800, 0x5000, 0x4900, 0x5100, 0x8400, 0x7600}) {
            Event event = key(code);
            EXPECT_EQ(handleViewerEvent(bar, event, viewer), ViewerAnswer::Handled) << code;
        }
        Event letter = key('r');
        EXPECT_EQ(handleViewerEvent(bar, letter, viewer), ViewerAnswer::Switch);
        EXPECT_EQ(screenDump(), before);
        EXPECT_EQ(machine.beeps(), beeps);
        EXPECT_EQ(viewer.failed, 1);
    }
    // Forgets an earlier report, so that each case shows its own.
    void clearReport() {
        // Without this blanking, shortageShown() could be satisfied by the text of the previous
        // loop pass.
        fillRect(makeCell(' ', 0x07), kTextErrorRow, 0, kTextErrorRow, 79);
        // The machine's beep count keeps running across passes, so the check compares against this
        // baseline.
        beepsBefore = machine.beeps();
    }
    void expectReportSinceClear() {
        EXPECT_TRUE(shortageShown());
        EXPECT_EQ(machine.beeps(), beepsBefore + 1);
    }
    int beepsBefore = 0;
};

TEST_F(ViewerMemoryTest, ShortageWhileBuildingIsReported) {
    // 0: the edit line, 1: the first line's record, 2: its list node.
    for (int n : {0, 1, 2}) {
        SCOPED_TRACE(n);
        clearReport();
        failAllocationsAfter(n);
        TextViewer viewer(kTop, kLeft, kBottom, kRight, kAttr);
        failAllocationsAfter(-1);
        // The constructor cannot return a result, so the shortage shows in status, which is 0
        // after a good start.
        EXPECT_EQ(viewer.status, 8);
        EXPECT_EQ(viewer.failed, 1);
        expectReportSinceClear();
        EXPECT_EQ(machine.lastBeepDivisor(), kTextErrorBeep);
    }
}

TEST_F(ViewerMemoryTest, UnfinishedViewerDrawsAndWalksNothing) {
    failAllocationsAfter(0);
    TextViewer viewer(kTop, kLeft, kBottom, kRight, kAttr);
    failAllocationsAfter(-1);
    expectOneReport();
    // The limit is already lifted here, so the viewer stays inert because of its own state and not
    // because memory is still short.
    expectInert(viewer);
}

TEST_F(ViewerMemoryTest, ShortageWhileAppendingEndsTheDocumentThere) {
    // 0: the line's record, 1: the new empty line's record, 2: its list node.
    struct Case {
        // With 0 the text cannot be stored and the last line stays empty; with 1 or 2 "second" is
        // stored and only the new empty line after it is missing.
        int allowed;
        const char* lastLine;
    } cases[] = {{0, ""}, {1, "second"}, {2, "second"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.allowed);
        clearReport();
        {
            TextViewer viewer(kTop, kLeft, kBottom, kRight, kAttr);
            ASSERT_EQ(viewer.appendLine("first"), 1);
            failAllocationsAfter(c.allowed);
            EXPECT_EQ(viewer.appendLine("second"), 0);
            failAllocationsAfter(-1);
            expectReportSinceClear();
            EXPECT_EQ(viewer.failed, 0);
            // "first" plus the line that was current when the append began; the count does not
            // grow for a line that could not be added.
            EXPECT_EQ(viewer.lineCount, 2);
            EXPECT_EQ(viewer.currentLine, 2);
            EXPECT_EQ(viewer.lines.count(), 2u);
            EXPECT_EQ(record(viewer), c.lastLine);
            EXPECT_EQ(current(viewer), c.lastLine);
            EXPECT_EQ(viewer.dirty, 0);
            viewer.goToStart();
            EXPECT_EQ(shown(viewer, 0), "first");
            EXPECT_EQ(shown(viewer, 1), c.lastLine);
        }
    }
}

TEST_F(ViewerMemoryTest, FailedWriteBackDiscardsTheDocument) {
    TextViewer viewer(kTop, kLeft, kBottom, kRight, kAttr);
    ASSERT_EQ(viewer.appendLine("kept"), 1);
    viewer.deleteLine(); // "kept" is now the only line
    ASSERT_EQ(viewer.lineCount, 1);
    // Taken after the first delete, which redraws, so that only the failing delete lies between
    // the two dumps.
    const std::string before = screenDump();
    // The copy for the deleted lines and its node succeed; writing back the emptied line
    // before the redraw does not.
    failAllocationsAfter(2);
    viewer.deleteLine();
    failAllocationsAfter(-1);
    expectOneReport();
    EXPECT_EQ(viewer.failed, 1);
    // A working viewer holds at least one line, so a count of 0 shows that the document was
    // dropped as a whole.
    EXPECT_EQ(viewer.lines.count(), 0u);
    // Compares rows 0 to 23 at two bytes a cell, 3840 bytes; row 24 is left out because the report
    // has been written since the first dump.
    EXPECT_EQ(screenDump().substr(0, 2 * 80 * 24), before.substr(0, 2 * 80 * 24));
    expectInert(viewer);
}

TEST_F(ViewerMemoryTest, ShortageWhileDeletingDiscardsTheDocument) {
    struct Case {
        const char* name;
        int lines; // numbered lines appended before the delete
    } cases[] = {{"copy of the only line", 0}, {"cut of one of several", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearReport();
        {
            TextViewer viewer(kTop, kLeft, kBottom, kRight, kAttr);
            appendNumbered(viewer, c.lines);
            viewer.goToStart();
            failAllocationsAfter(0);
            viewer.deleteLine();
            failAllocationsAfter(-1);
            expectReportSinceClear();
            EXPECT_EQ(viewer.failed, 1);
            EXPECT_EQ(viewer.lines.count(), 0u);
        }
    }
}

TEST_F(ViewerMemoryTest, ShortageWhileClearingLeavesTheViewerFailed) {
    TextViewer viewer(kTop, kLeft, kBottom, kRight, kAttr);
    appendNumbered(viewer, 3);
    failAllocationsAfter(0);
    // Clearing needs memory too, since a cleared viewer again holds one empty line; when that
    // fails, the old lines are gone as well.
    viewer.clearLines();
    failAllocationsAfter(-1);
    expectOneReport();
    EXPECT_EQ(viewer.failed, 1);
    EXPECT_EQ(viewer.lines.count(), 0u);
    expectInert(viewer);
}

} // namespace
} // namespace vlm::test
