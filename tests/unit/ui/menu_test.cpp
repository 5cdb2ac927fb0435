/*
 * Builds menus on the in-memory screen and checks their cells, their answers to events and what
 * they leave behind. Most tests pass single events to handleEvent and read the Reply, then compare
 * current with the colours on screen; a few call run, which takes its input from the host and
 * needs its keys or steps queued beforehand. Item numbers count from 1, and constructing a Menu
 * draws it at once, so display settings and memory failures must be arranged before that. The
 * second fixture repeats the checks for a menu with fewer rows than items, where first tells which
 * item is on the top row.
 */
#include "ui/menu.h"

#include "support/boxes_fixture.h"

namespace vlm::test {
namespace {

// Seven items: a title and a separator (never choosable here), four colours, and a last
// line. "Rose" has the same key letter as "Red". Built at (4, 10): 9 rows by 14 columns,
// item i on screen row 4 + i, the bar from column 11 to 22, texts from column 12.
const char* const kTexts[] = {"Title line", "----------", "Red", "Green", "Blue", "Rose", "Last"};
// Runs parallel to kTexts, with 0 for an item that has no key letter. Item n is at index n - 1 in
// both arrays.
const std::uint16_t kKeys[] = {
    0, 0, menuKey('R', 0), menuKey('G', 0), menuKey('B', 0), menuKey('R', 0), 0};
// The count must match the length of both arrays; an item added to one needs its entry in the
// other and a change to the row and column numbers used below.
const MenuItems kItems{7, kTexts, kKeys};
// Item n is bit n - 1: 0x3C has bits 2 to 5 set, which are items 3 to 6.
constexpr std::uint32_t kColours = 0x3C; // items 3 to 6
// The frame takes columns 10 and 23, which leaves the twelve cells from 11 to 22 for the bar.
constexpr int kTop = 4, kLeft = 10, kBarFirst = 11, kBarLast = 22, kTextCol = 12;

// Holds for a menu that shows all its items; once a menu scrolls, the row depends on its first
// item too.
int itemRow(int item) {
    return kTop + item;
}

class MenuTest : public BoxesTest {
  protected:
    // The attributes of an item's row across the bar, with the key letter's cell apart.
    bool rowAttr(int item, int attr, int keyAttr) const {
        // Compares the twelve bar cells and leaves out the frame. For an item without a
        // highlighted letter the caller passes the same attribute twice.
        for (int c = kBarFirst; c <= kBarLast; ++c) {
            const int want = c == kTextCol ? keyAttr : attr;
            if (machine.attrAt(itemRow(item), c) != want) return false;
        }
        return true;
    }
    // Looks for the bar by its attribute over the whole 25 by 80 screen. Highlighted key letters
    // are in 0x70 and do not count as a bar.
    bool barAnywhere() const {
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                if (machine.attrAt(r, c) == kMenuBarColour) return true;
        return false;
    }
    // Second argument of handleEvent. It is 0 here, so no button counts as held; the drag test
    // passes values of its own.
    std::uint16_t context = 0;
};

// The three looks an item can have: 0x17 throughout when dim, 0x1F with its letter in 0x70 when
// choosable, and 0x7C with the letter in 0x70 under the bar.
TEST_F(MenuTest, DrawsChoosableDimAndBarredItems) {
    BitSet32 set(kColours);
    Menu menu(nullptr, kTop, kLeft, menuScheme, set, kItems);
    ASSERT_EQ(menu.status, 0);
    // Last row and column count from the region's own corner: seven items and two frame lines give
    // rows 0 to 8, and the longest text of 10 with a blank on either side and the frame gives
    // columns 0 to 13.
    EXPECT_EQ(menu.region.lastRow, 8);
    EXPECT_EQ(menu.region.lastCol, 13);
    EXPECT_EQ(menu.innerWidth, 12);
    EXPECT_EQ(menu.choosableCount, 4);
    EXPECT_EQ(menu.current, 3) << "the title and separator are passed over";
    EXPECT_EQ(textAt(itemRow(1), kTextCol, 10), "Title line");
    EXPECT_EQ(textAt(itemRow(4), kBarFirst, 12), " Green      ");
    EXPECT_EQ(machine.charAt(itemRow(4), 23), 0xBA) << "the frame covers the last padding";
    EXPECT_TRUE(rowAttr(1, 0x17, 0x17));
    EXPECT_TRUE(rowAttr(2, 0x17, 0x17));
    EXPECT_TRUE(rowAttr(7, 0x17, 0x17));
    EXPECT_TRUE(rowAttr(3, 0x7C, 0x70)) << "bar in 0x7C although the scheme says 0x70";
    EXPECT_TRUE(rowAttr(4, 0x1F, 0x70));
    EXPECT_EQ(menu.active, 1);
    EXPECT_TRUE(machine.mousePointerShown());
}

TEST_F(MenuTest, MonochromeKeepsTheSchemesBarColour) {
    // Must be set before the menu is built, because the constructor already draws the bar and the
    // shadow.
    monochromeDisplay = 1;
    BitSet32 set(kColours);
    Menu menu(nullptr, kTop, kLeft, mainMenuScheme, set, kItems);
    EXPECT_TRUE(rowAttr(3, 0x70, 0x1F));
    // The frame ends on row 4 + 8 = 12, so row 13 is the shadow below it.
    EXPECT_EQ(machine.attrAt(13, kLeft + 5), 0x70) << "monochrome shadow";
}

// Up from 3 passes the dim 2 and 1, wraps, passes 7 and stops at 6; Down retraces this to 3. Enter
// and Escape only produce a Reply here, and the menu goes on taking events after Enter.
TEST_F(MenuTest, UpAndDownWrapOverDimItems) {
    BitSet32 set(kColours);
    Menu menu(nullptr, kTop, kLeft, menuScheme, set, kItems);
    EXPECT_EQ(menu.handleEvent(keyEvent(kKeyUp), context), Reply::handled());
    EXPECT_EQ(menu.current, 6) << "from the first choosable to the last";
    EXPECT_TRUE(rowAttr(6, 0x7C, 0x70));
    EXPECT_TRUE(rowAttr(3, 0x1F, 0x70)) << "bar taken off";
    EXPECT_EQ(menu.handleEvent(keyEvent(kKeyDown), context), Reply::handled());
    EXPECT_EQ(menu.current, 3);
    EXPECT_EQ(menu.handleEvent(keyEvent(kKeyDown), context), Reply::handled());
    EXPECT_EQ(menu.current, 4);
    EXPECT_EQ(menu.handleEvent(keyEvent(kKeyEnter), context), Reply::chosen(4));
    EXPECT_EQ(menu.handleEvent(keyEvent(kKeyEscape), context), Reply::cancelled());
}

// With an empty set the keys are still answered as handled, not ignored, but nothing is chosen and
// no bar appears.
TEST_F(MenuTest, NothingChoosableShowsNoBarAndWaitsForEscape) {
    BitSet32 none(0);
    Menu menu(nullptr, kTop, kLeft, menuScheme, none, kItems);
    for (int i = 1; i <= 7; ++i) EXPECT_TRUE(rowAttr(i, 0x17, 0x17)) << i;
    EXPECT_FALSE(barAnywhere());
    EXPECT_EQ(menu.handleEvent(keyEvent(kKeyEnter), context), Reply::handled());
    EXPECT_EQ(menu.handleEvent(keyEvent(kKeyUp), context), Reply::handled());
    EXPECT_EQ(menu.handleEvent(keyEvent(kKeyDown), context), Reply::handled());
    EXPECT_FALSE(barAnywhere());
    // The cast gives 'r' the type of the key words, since a braced list in a for loop needs one
    // common type.
    for (std::uint16_t k : {kWordEnter, kWordDown, kWordUp, std::uint16_t('r'), kWordEscape})
        machine.pushKey(k);
    EXPECT_EQ(menu.run(), MenuResult::cancelled());
    // An empty queue shows that run read past Enter, the arrows and the letter, and that Escape
    // was the key that ended it.
    EXPECT_EQ(machine.peekKey(), 0);
}

TEST_F(MenuTest, KeyLettersChooseTheFirstItemInEitherCase) {
    // The choosable set, the key, and the expected answer and bar. An ignored key must leave the
    // bar on the first choosable item: that is 4 for 0x38, which holds items 4 to 6, and 3 for
    // 0x7C, which holds items 3 to 7.
    struct {
        std::uint32_t set;
        int key;
        Reply answer;
        int current;
    } cases[] = {
        {kColours, 'g', Reply::chosen(4), 4},
        {kColours, 'G', Reply::chosen(4), 4},
        {kColours, 'r', Reply::chosen(3), 3}, // Red before Rose
        {0x38, 'R', Reply::ignored(), 4},     // Red not choosable: Rose is not taken either
        {kColours, 'x', Reply::ignored(), 3},
        {0x7C, 0x3B00, Reply::ignored(), 3}, // F1 has no character: not the keyless "Last"
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " set " << c.set);
        // A new menu for each case, because a letter that chooses also moves the bar.
        BitSet32 set(c.set);
        Menu menu(nullptr, kTop, kLeft, menuScheme, set, kItems);
        EXPECT_EQ(menu.handleEvent(keyEvent(c.key), context), c.answer);
        EXPECT_EQ(menu.current, c.current);
        EXPECT_TRUE(rowAttr(c.current, 0x7C, 0x70));
    }
}

TEST_F(MenuTest, MousePressesChooseCancelOrAreIgnored) {
    // The expected active flag drops to 0 in the two cases where a press cancels; a release never
    // does so here. A press on a dim item is handled, which keeps it from counting as a press
    // outside, but it chooses nothing.
    struct {
        const char* name;
        int code, row, col;
        Reply answer;
        int active;
    } cases[] = {
        {"press on Blue", kLeftPressed, itemRow(5), 15, Reply::chosen(5), 1},
        {"press on the bar's first cell", kLeftPressed, itemRow(4), kBarFirst, Reply::chosen(4), 1},
        {"press on the top frame", kLeftPressed, kTop, 15, Reply::ignored(), 1},
        {"press on the left frame", kLeftPressed, itemRow(4), kLeft, Reply::ignored(), 1},
        {"press on the right frame", kLeftPressed, itemRow(4), 23, Reply::ignored(), 1},
        {"press on a dim item", kLeftPressed, itemRow(2), 15, Reply::handled(), 1},
        {"press outside", kLeftPressed, 20, 60, Reply::cancelled(), 0},
        {"release outside", kLeftReleased, 20, 60, Reply::ignored(), 1},
        {"right press inside", kRightPressed, itemRow(4), 15, Reply::cancelled(), 0},
        {"right release inside", kRightReleased, itemRow(4), 15, Reply::ignored(), 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        BitSet32 set(kColours);
        Menu menu(nullptr, kTop, kLeft, menuScheme, set, kItems);
        EXPECT_EQ(menu.handleEvent(mouseEvent(c.code, c.row, c.col), context), c.answer);
        EXPECT_EQ(menu.active, c.active);
        // A chosen item must also have become the current one, so the bar and the answer agree.
        if (c.answer.is(Reply::Kind::Chosen)) {
            EXPECT_EQ(menu.current, c.answer.number);
        }
    }
}

TEST_F(MenuTest, DraggingMovesTheBarWithoutChoosing) {
    BitSet32 set(kColours);
    Menu menu(nullptr, kTop, kLeft, menuScheme, set, kItems);
    // Stand for the button state that comes with an event: 1 with the left button down, 0 with
    // none.
    std::uint16_t held = 1, free = 0;
    EXPECT_EQ(menu.handleEvent(mouseEvent(kMouseMoved, itemRow(5), 15), held), Reply::handled());
    EXPECT_EQ(menu.current, 5);
    EXPECT_TRUE(rowAttr(5, 0x7C, 0x70));
    EXPECT_TRUE(rowAttr(3, 0x1F, 0x70));
    EXPECT_EQ(menu.handleEvent(mouseEvent(kMouseMoved, itemRow(7), 15), held), Reply::handled());
    EXPECT_EQ(menu.current, 5) << "a dim item does not take the bar";
    EXPECT_EQ(menu.handleEvent(mouseEvent(kMouseMoved, itemRow(4), 15), free), Reply::ignored());
    EXPECT_EQ(menu.current, 5) << "motion without the left button";
    // Letting go over an item leaves the bar there without choosing it, while a fresh press, as
    // below, chooses at once.
    EXPECT_EQ(menu.handleEvent(mouseEvent(kLeftReleased, itemRow(5), 15), free), Reply::handled());
    EXPECT_EQ(menu.current, 5);
    EXPECT_EQ(menu.handleEvent(mouseEvent(kLeftPressed, itemRow(6), 15), free), Reply::chosen(6));
}

TEST_F(MenuTest, RunFollowsADragThroughTheQueueAndChoosesOnEnter) {
    // The left button went down before the menu opened.
    machine.setMouse(1, 1, 1);
    // Takes the press out of the queue so that it is remembered only as a held button. Left there,
    // run would read it as a press at (1, 1), outside the menu, and cancel.
    eventQueue().getEvent(kAllEvents, 1);
    ASSERT_EQ(eventQueue().lastButtons, 1);
    BitSet32 set(kColours);
    Menu menu(nullptr, kTop, kLeft, menuScheme, set, kItems);
    // The steps drag to Blue, release there and press Enter. The second finds the bar already on
    // item 5, so the motion was dealt with before the release.
    machine.queueStep([](MemoryHost& m) { m.setMouse(1, itemRow(5), 15); });
    machine.queueStep([this](MemoryHost& m) {
        EXPECT_TRUE(rowAttr(5, 0x7C, 0x70));
        m.setMouse(0, itemRow(5), 15);
    });
    machine.queueStep([](MemoryHost& m) { m.pushKey(kWordEnter); });
    EXPECT_EQ(menu.run(), MenuResult::chosen(5));
    EXPECT_FALSE(machine.stepsLeft());
}

TEST_F(MenuTest, TheInitialItemPlacesTheBar) {
    struct {
        int initial, current;
        bool bar;
    } cases[] = {{0, 3, true}, {4, 4, true}, {2, 3, true}, {7, 8, false}, {12, 12, false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.initial);
        BitSet32 set(kColours);
        Menu menu(nullptr, kTop, kLeft, menuScheme, set, kItems, kAllMenuRows, c.initial);
        EXPECT_EQ(menu.current, c.current);
        EXPECT_EQ(barAnywhere(), c.bar);
        if (!c.bar) {
            EXPECT_EQ(menu.handleEvent(keyEvent(kKeyEnter), context), Reply::handled())
                << "no item to choose";
            // Down from past the end wraps to the first choosable item, and the bar appears.
            EXPECT_EQ(menu.handleEvent(keyEvent(kKeyDown), context), Reply::handled());
            EXPECT_EQ(menu.current, 3);
            EXPECT_TRUE(rowAttr(3, 0x7C, 0x70));
        }
    }
}

// Started at 7 the menu has current 8; Up passes the dim item 7 and stops at 6 without wrapping.
TEST_F(MenuTest, UpFromPastTheLastItemGoesToTheLastChoosable) {
    BitSet32 set(kColours);
    Menu menu(nullptr, kTop, kLeft, menuScheme, set, kItems, kAllMenuRows, 7);
    EXPECT_EQ(menu.handleEvent(keyEvent(kKeyUp), context), Reply::handled());
    EXPECT_EQ(menu.current, 6);
}

TEST_F(MenuTest, ShadowIsPutBackAndDisplayOnlyHasNone) {
    paintPattern();
    const std::string before = screenDump();
    BitSet32 set(kColours);
    {
        // The inner scope matters: the destructor puts the covered cells back, and the dump after
        // it compares the whole screen, shadow included.
        Menu menu(nullptr, kTop, kLeft, menuScheme, set, kItems);
        EXPECT_EQ(machine.attrAt(13, 11), 0x07);
        EXPECT_EQ(machine.attrAt(5, 24), 0x07);
        // The shadow falls on row 13 below and column 24 to the right, but starts one row down, so
        // the cell beside the top frame line keeps its pattern attribute of row plus column, 28.
        EXPECT_EQ(machine.attrAt(4, 24), 4 + 24);
    }
    EXPECT_EQ(screenDump(), before);
    {
        // The flag travels in the same argument as the top row, and region.top must come out as
        // plain 4 again.
        Menu menu(nullptr, kTop | kMenuDisplayOnly, kLeft, menuScheme, set, kItems);
        EXPECT_EQ(menu.region.top, kTop);
        EXPECT_EQ(machine.attrAt(13, 11), 13 + 11) << "no shadow";
        EXPECT_FALSE(barAnywhere());
        EXPECT_TRUE(rowAttr(3, 0x1F, 0x70)) << "the choosable items stand out";
        EXPECT_TRUE(rowAttr(1, 0x17, 0x17));
        EXPECT_EQ(menu.handleEvent(keyEvent(kKeyEnter), context), Reply::ignored());
    }
    EXPECT_EQ(screenDump(), before);
}

TEST_F(MenuTest, WithoutSaveUnderMemoryTheMenuIsDrawnAllTheSame) {
    // Set before construction so that the memory for the covered screen cannot be had. The menu
    // reports status 8 and still draws its texts and its bar.
    failAllocationsAfter(0);
    BitSet32 set(kColours);
    Menu menu(nullptr, kTop, kLeft, menuScheme, set, kItems);
    EXPECT_EQ(menu.status, 8);
    EXPECT_EQ(textAt(itemRow(3), kTextCol, 3), "Red");
    EXPECT_TRUE(rowAttr(3, 0x7C, 0x70));
}

// The same seven items shown three at a time: rows 5 to 7 in a frame from row 4 to row 8,
// arrows at column 22 of the frame lines when items lie above or below.
constexpr int kShownRows = 3;
constexpr int kArrowCol = 22, kTopFrame = 4, kBottomFrame = 8;

class ScrollingMenuTest : public MenuTest {
  protected:
    // What one look at a scrolling menu yields, gathered in one value so that a case can state it
    // in a single line.
    struct View {
        int current, first;
        bool up, down;
        std::string barRow; // the text on the bar's row
        bool operator==(const View&) const = default;
    };
    // Finds the bar in column 22, clear of the key letter's cell, whose colour differs. The codes
    // 0x18 and 0x19 are the up and down arrows of the PC character set.
    View view(const Menu& menu) const {
        int barRow = 0;
        for (int r = kTop + 1; r <= kTop + kShownRows; ++r)
            if (machine.attrAt(r, kBarLast) == kMenuBarColour) barRow = r;
        std::string text = barRow ? textAt(barRow, kTextCol, 10) : "";
        // For a text that is empty or all blanks the search gives npos, and npos + 1 is 0, so the
        // whole string is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        return View{menu.current, menu.first, machine.charAt(kTopFrame, kArrowCol) == 0x18,
                    machine.charAt(kBottomFrame, kArrowCol) == 0x19, text};
    }
};

TEST_F(ScrollingMenuTest, TheBarsItemIsAlwaysShownWithArrowsForTheRest) {
    struct Press {
        int code, row, col;
    };
    // Keys are sent first and presses after them. The window moves just far enough to show the
    // bar's item: going to 6 makes 4 the first row, and coming back to 3 makes 3 the first. A
    // press on a frame line takes the neighbouring hidden item, so with 4 to 6 shown the upper
    // frame gives 3, where Up from 6 would give 5.
    const struct {
        const char* name;
        std::vector<int> keys;
        std::vector<Press> presses;
        View after;
    } cases[] = {
        {"as built", {}, {}, {3, 1, false, true, "Red"}},
        {"Down scrolls one", {kKeyDown}, {}, {4, 2, true, true, "Green"}},
        {"Up wraps to the last", {kKeyUp}, {}, {6, 4, true, true, "Rose"}},
        {"and back down to the first", {kKeyUp, kKeyDown}, {}, {3, 3, true, true, "Red"}},
        {"a key letter below", {'b'}, {}, {5, 3, true, true, "Blue"}},
        {"a press on an item row", {kKeyUp}, {{kLeftPressed, 5, 15}}, {4, 4, true, true, "Green"}},
        {"a press on the lower frame",
         {},
         {{kLeftPressed, kBottomFrame, 15}},
         {4, 2, true, true, "Green"}},
        {"a press on the upper frame",
         {kKeyUp},
         {{kLeftPressed, kTopFrame, 15}},
         {3, 3, true, true, "Red"}},
        {"the upper frame with nothing above",
         {},
         {{kLeftPressed, kTopFrame, 15}},
         {3, 1, false, true, "Red"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BitSet32 set(kColours);
        Menu menu(nullptr, kTop, kLeft, menuScheme, set, kItems, kShownRows);
        EXPECT_EQ(menu.region.lastRow, kShownRows + 1);
        for (int key : c.keys) menu.handleEvent(keyEvent(key), context);
        for (const Press& p : c.presses)
            menu.handleEvent(mouseEvent(p.code, p.row, p.col), context);
        const View seen = view(menu);
        // The streamed fields spell out the view that was seen, since View has no printer for the
        // test library to use.
        EXPECT_TRUE(seen == c.after) << seen.current << " " << seen.first << " " << seen.up << " "
                                     << seen.down << " [" << seen.barRow << "]";
    }
}

// From 3, five Downs give 4, 5 and 6, wrap to 3 and go on to 4. At each stop the text under the
// bar must be that of the current item, which ties the scrolled rows to the numbering.
TEST_F(ScrollingMenuTest, DownReachesEveryChoosableItemInTurn) {
    BitSet32 set(kColours);
    Menu menu(nullptr, kTop, kLeft, menuScheme, set, kItems, kShownRows);
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        menu.handleEvent(keyEvent(kKeyDown), context);
        seen.push_back(menu.current);
        EXPECT_EQ(view(menu).barRow, kTexts[menu.current - 1]);
    }
    EXPECT_EQ(seen, (std::vector<int>{4, 5, 6, 3, 4}));
    EXPECT_EQ(menu.handleEvent(keyEvent(kKeyEnter), context), Reply::chosen(4));
}

TEST_F(ScrollingMenuTest, TheInitialItemIsScrolledIntoView) {
    BitSet32 set(kColours);
    Menu menu(nullptr, kTop, kLeft, menuScheme, set, kItems, kShownRows, 6);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_TRUE((view(menu) == View{6, 4, true, true, "Rose"}));
    EXPECT_EQ(textAt(kTop + 1, kTextCol, 5), "Green");
}

// Seven rows for seven items is the limit where nothing is hidden, so the frame keeps its usual
// size and neither line carries an arrow.
TEST_F(ScrollingMenuTest, AsManyRowsAsItemsIsTheUsualMenu) {
    BitSet32 set(kColours);
    Menu menu(nullptr, kTop, kLeft, menuScheme, set, kItems, 7);
    EXPECT_EQ(menu.region.lastRow, 8);
    EXPECT_EQ(textAt(itemRow(7), kTextCol, 4), "Last");
    EXPECT_NE(machine.charAt(kTop, kArrowCol), 0x18);
    EXPECT_NE(machine.charAt(itemRow(7) + 1, kArrowCol), 0x19);
}

} // namespace
} // namespace vlm::test
