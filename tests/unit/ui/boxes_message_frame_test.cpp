/*
 * Checks a message window and a titled frame window by reading characters and attributes back from
 * an in-memory screen. A box saves the cells beneath it, draws, and puts them back when destroyed,
 * so several tests dump the screen, hold the box in an inner block and compare dumps after it
 * closes. Both suite names are aliases of one fixture class and so share its set-up. Positions are
 * given row first, then column.
 */
#include "ui/boxes.h"

#include "support/boxes_fixture.h"

#include <string>

namespace vlm::test {
namespace {

using MessageWindowTest = BoxesTest;
using FrameWindowTest = BoxesTest;

// Height is the line count plus 2, width the widest line plus 4. "ab\n\tc" has lines of 3 (newline
// included) and 9 (tab as 8), giving 2 + 2 = 4 and 9 + 4 = 13. An empty text still counts as one
// line.
TEST(MeasureMessageTest, CountsTabsAsEightAndNewlinesAsOne) {
    struct {
        const char* text;
        int height, width;
    } cases[] = {
        {"ab\n\tc", 4, 13}, // lines of 3 and 9
        {"", 3, 4},
        {"abc", 3, 7},
        {"abc\n", 4, 8},        // the newline counts in its line
        {"a\nbbbbb\nc", 5, 10}, // the widest line wins
        {"\t\t", 3, 20},
    };
    for (auto& c : cases) {
        int height = 0, width = 0;
        measureMessage(c.text, height, width);
        EXPECT_EQ(height, c.height) << '"' << c.text << '"';
        EXPECT_EQ(width, c.width) << '"' << c.text << '"';
    }
}

// The 4 by 13 box runs from (2, 3) to (5, 15); lastRow and lastCol are zero-based, so one less
// than its size. Text starts at (3, 5), and the tab advances 8 columns from there, putting 'c' in
// column 13.
TEST_F(MessageWindowTest, IsSizedToItsTextAndWritesInsideTheFrame) {
    MessageWindow box(nullptr, 2, 3, messageScheme, "ab\n\tc");
    ASSERT_EQ(box.status, 0);
    EXPECT_EQ(box.region.top, 2);
    EXPECT_EQ(box.region.left, 3);
    EXPECT_EQ(box.region.lastRow, 3);
    EXPECT_EQ(box.region.lastCol, 12);
    EXPECT_EQ(machine.charAt(2, 3), 0xC9);
    EXPECT_EQ(machine.charAt(5, 15), 0xBC);
    EXPECT_EQ(textAt(3, 5, 2), "ab");
    EXPECT_EQ(machine.charAt(4, 5), ' ');
    EXPECT_EQ(machine.charAt(4, 13), 'c') << "the tab stops are counted in the narrowed area";
    EXPECT_EQ(machine.attrAt(4, 13), 0x1E);
    EXPECT_EQ(box.active, 1);
    EXPECT_EQ(box.region.right, 15) << "the area is widened back";
    EXPECT_TRUE(machine.mousePointerShown());
}

// The shadow lies one row below and one column right of the box. Cell (2, 16), beside the top row,
// is outside it and keeps the pattern's attribute, row plus column.
TEST_F(MessageWindowTest, ShadowIsPutBackOnDestruction) {
    for (int mono = 0; mono <= 1; ++mono) {
        monochromeDisplay = static_cast<std::uint16_t>(mono);
        paintPattern();
        const std::string before = screenDump();
        {
            MessageWindow box(nullptr, 2, 3, messageScheme, "ab\n\tc");
            const int shadow = mono ? 0x70 : 0x07;
            for (int c = 4; c <= 16; ++c) EXPECT_EQ(machine.attrAt(6, c), shadow) << c;
            for (int r = 3; r <= 5; ++r) EXPECT_EQ(machine.attrAt(r, 16), shadow) << r;
            EXPECT_EQ(machine.attrAt(2, 16), 2 + 16);
        }
        EXPECT_EQ(screenDump(), before) << (mono ? "monochrome" : "colour");
    }
}

// A press dismisses the box wherever it lands: "Hello" covers rows 2 to 4 and columns 3 to 11, so
// (20, 70) is well outside.
TEST_F(MessageWindowTest, AnswersKeysAndPressesOnly) {
    MessageWindow box(nullptr, 2, 3, messageScheme, "Hello");
    std::uint16_t context = 0;
    EXPECT_EQ(box.handleEvent(keyEvent('x'), context), Reply::dismissed());
    EXPECT_EQ(box.handleEvent(keyEvent(kKeyEscape), context), Reply::dismissed());
    EXPECT_EQ(box.handleEvent(mouseEvent(kLeftPressed, 20, 70), context), Reply::dismissed());
    EXPECT_EQ(box.handleEvent(mouseEvent(kRightPressed, 3, 4), context), Reply::dismissed());
    EXPECT_EQ(box.handleEvent(mouseEvent(kLeftReleased, 3, 4), context), Reply::ignored());
    EXPECT_EQ(box.handleEvent(mouseEvent(kMouseMoved, 3, 4), context), Reply::ignored());
    EXPECT_EQ(box.handleEvent(Event(kBreakEvent, 0, 0, 0, 0), context), Reply::ignored());
}

// The second comparison, after the block, checks that the destructor leaves the screen alone when
// there was no saved copy to restore.
TEST_F(MessageWindowTest, WithoutSaveUnderMemoryNothingIsDrawn) {
    paintPattern();
    const std::string before = screenDump();
    {
        failAllocationsAfter(0);
        MessageWindow box(nullptr, 2, 3, messageScheme, "Hello");
        EXPECT_EQ(box.status, 8);
        EXPECT_EQ(box.active, 0);
        EXPECT_EQ(screenDump(), before);
    }
    EXPECT_EQ(screenDump(), before);
}

// The frame shrinks the caller's Region while it lives and widens it again on destruction, so the
// Region must outlive the frame. The 23 characters need three rows of 10 but only two exist: one
// scroll moves "abcdefghij" up to row 6 and leaves "XYZ" in row 7.
TEST_F(FrameWindowTest, WritesStayInsideTheFrameAndTheScreenComesBack) {
    paintPattern();
    const std::string before = screenDump();
    Region area(5, 10, 4, 12); // rows 5..8, columns 10..21
    {
        FrameWindow frame(&area, 0, 0, 0, 0, alertScheme, true);
        ASSERT_EQ(frame.status, 0);
        EXPECT_EQ(area.top, 6);
        EXPECT_EQ(area.left, 11);
        EXPECT_EQ(area.bottom, 7);
        EXPECT_EQ(area.right, 20);
        EXPECT_EQ(area.lastRow, 1);
        EXPECT_EQ(area.lastCol, 9);
        frame.puts("0123456789abcdefghijXYZ");
        EXPECT_EQ(machine.charAt(5, 10), 0xDA) << "frame corners intact";
        EXPECT_EQ(machine.charAt(8, 21), 0xD9);
        EXPECT_EQ(machine.charAt(6, 21), 0xB3);
        EXPECT_EQ(textAt(7, 11, 3), "XYZ") << "scrolled inside the frame";
        EXPECT_EQ(textAt(6, 11, 10), "abcdefghij");
    }
    EXPECT_EQ(area.top, 5) << "widened back";
    EXPECT_EQ(area.left, 10);
    EXPECT_EQ(area.bottom, 8);
    EXPECT_EQ(area.right, 21);
    EXPECT_EQ(area.lastRow, 3);
    EXPECT_EQ(area.lastCol, 11);
    EXPECT_EQ(screenDump(), before);
}

// The bracket starts at 11 + (15 - length) / 2, rounded down: "Short" gives 11 + 5 = 16. A full 15
// characters plus brackets end in column 27, short of the corner at 29.
TEST_F(FrameWindowTest, TitleIsCentredOrCutToTheInnerWidthLessThree) {
    // 20 columns: inner width 18, room 15.
    struct {
        const char* title;
        int startCol; // screen column of "["
        const char* shown;
    } cases[] = {
        {"Short", 11 + (15 - 5) / 2, "[Short]"},
        {"Fourteen chars", 11 + 0, "[Fourteen chars]"},
        {"Exactly15 chars", 11, "[Exactly15 chars]"},
        {"This title is far too long", 11, "[This title is f]"},
        {"", 11 + 7, "[]"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.title);
        FrameWindow frame(nullptr, 4, 10, 5, 20, alertScheme, true);
        frame.setTitle(c.title);
        const std::string shown = c.shown;
        EXPECT_EQ(textAt(4, c.startCol, int(shown.size())), shown);
        EXPECT_EQ(machine.attrAt(4, c.startCol), 0x4F);
        const int left = machine.charAt(4, c.startCol - 1);
        EXPECT_TRUE(left == 0xC4 || (c.startCol == 11 && left == 0xDA)) << "frame left of it";
        EXPECT_EQ(frame.region.top, 5) << "the area is back inside the frame";
        EXPECT_EQ(frame.row, 0);
        EXPECT_EQ(frame.col, 0);
    }
}

// The attribute check runs only where an 'H' is met, so found makes the test fail if the title was
// not drawn at all.
TEST_F(FrameWindowTest, TitleIsWrittenInTheCurrentAttribute) {
    FrameWindow frame(nullptr, 4, 10, 5, 30, alertScheme, true);
    frame.useHighlight();
    frame.setTitle("Hi");
    bool found = false;
    for (int c = 11; c < 39; ++c)
        if (machine.charAt(4, c) == 'H') {
            found = true;
            EXPECT_EQ(machine.attrAt(4, c), 0x70);
        }
    EXPECT_TRUE(found);
}

// Unlike the message window, the frame draws without its save-under copy, so a status of 8 here
// does not mean an untouched screen.
TEST_F(FrameWindowTest, WithoutSaveUnderMemoryTheFrameIsStillDrawn) {
    failAllocationsAfter(0);
    FrameWindow frame(nullptr, 4, 10, 5, 20, alertScheme, true);
    EXPECT_EQ(frame.status, 8);
    EXPECT_EQ(machine.charAt(4, 10), 0xDA);
    EXPECT_EQ(machine.charAt(8, 29), 0xD9);
}

} // namespace
} // namespace vlm::test
