// The install display: its layout, the text appends, the switch between tree and readme,
// and the event step that hands it the user's input.
#include "support/display_fixture.h"

#include "display/display_event.h"
#include "platform/memory.h"
#include "ui/menu.h"

#include <cstring>
#include <string>
#include <vector>

namespace vlm::test {
namespace {

using Lines = std::vector<std::string>;

// Holds four line breaks, one of them for the empty line, so it appends four lines. The literals
// are split elsewhere: "created by " and "VLMSETUP." belong to one line.
constexpr const char* kHelpStart =
    " This window is used to display the\n directory tree created by "
    "VLMSETUP.\n\n Installing readme files ...\n";

// The frame spans rows 1 to 23 and columns 0 to 41. The viewers fill its inside, rows 2 to 22 and
// columns 1 to 40, which gives 21 rows of 40 characters; the numbers in later tests rest on this
// size.
TEST_F(DisplayTest, BuildsTheFrameTheBarAndTwoBlankViewers) {
    InstallDisplay& d = display();
    EXPECT_EQ(machine.charAt(1, 0), 0xDA); // the frame's corners
    EXPECT_EQ(machine.charAt(23, 41), 0xD9);
    // The bar runs down the right frame column from row 2 for 21 cells.
    EXPECT_EQ(machine.charAt(2, 41), 0x18);
    EXPECT_EQ(machine.charAt(22, 41), 0x19);
    EXPECT_EQ(machine.charAt(3, 41), 0xB0);
    EXPECT_EQ(machine.attrAt(3, 41), scrollBarScheme.highlight); // thumb on the first position
    EXPECT_EQ(d.scrollBarLayout.row, 2);
    EXPECT_EQ(d.scrollBarLayout.col, 41);
    EXPECT_EQ(d.scrollBarLayout.length, 21);
    for (TextViewer* v : {d.treeViewer, d.readmeViewer}) {
        EXPECT_EQ(v->top, 2);
        EXPECT_EQ(v->left, 1);
        EXPECT_EQ(v->bottom, 22);
        EXPECT_EQ(v->right, 40);
        EXPECT_EQ(v->attr, 0x1E);
        // lineCount is one more than the lines stored, so 1 means an empty viewer and two stored
        // lines give 3.
        EXPECT_EQ(v->lineCount, 1);
    }
    for (int r = 2; r <= 22; ++r) {
        EXPECT_EQ(textAt(r, 1, 40), std::string(40, ' '));
        EXPECT_EQ(machine.attrAt(r, 20), 0x1E);
    }
    EXPECT_EQ(d.currentViewer, d.treeViewer);
    EXPECT_STREQ(d.rootPath, kDestination);
    EXPECT_STREQ(d.pendingLine, "");
}

TEST_F(DisplayTest, DestroyingItGivesTheScreenBack) {
    paintPattern();
    const std::string before = screenDump();
    InstallDisplay& d = display();
    appendText(d, "a line\n");
    // Draws inside the frame too, so that closing has more than the frame itself to take back
    // before the screen matches the pattern again.
    d.treeViewer->redrawFrom(0);
    closeDisplay();
    EXPECT_EQ(screenDump(), before);
}

TEST_F(DisplayTest, AppendTextAddsEachEndedLineAndKeepsTheLastOne) {
    InstallDisplay& d = display();
    EXPECT_EQ(appendText(d, kHelpStart), 4);
    EXPECT_EQ(documentLines(*d.treeViewer),
              (Lines{" This window is used to display the", " directory tree created by VLMSETUP.",
                     "", " Installing readme files ..."}));
    EXPECT_STREQ(d.lastLine, " Installing readme files ...");
    EXPECT_STREQ(d.pendingLine, "");
    // The text after the last line break waits in pendingLine.
    EXPECT_EQ(appendText(d, "one\ntwo"), 1);
    EXPECT_STREQ(d.pendingLine, "two");
    EXPECT_STREQ(d.lastLine, "one");
    // Without any line break nothing is appended and nothing changes.
    EXPECT_EQ(appendText(d, "three"), 0);
    EXPECT_STREQ(d.pendingLine, "two");
}

// The result counts the characters formatted, line breaks included. "abc" waits in pendingLine
// until the break after "def" ends the line; the last call formats 1, break, 2, break, x, so it
// gives 5 characters, two lines and a waiting x.
TEST_F(DisplayTest, FormattedPiecesAccumulateUntilALineBreak) {
    InstallDisplay& d = display();
    EXPECT_EQ(appendFormatted(d, "%s", "abc"), 3);
    EXPECT_EQ(d.treeViewer->lineCount, 1);
    EXPECT_STREQ(d.pendingLine, "abc");
    EXPECT_EQ(appendFormatted(d, "%s\n", "def"), 4);
    EXPECT_EQ(documentLines(*d.treeViewer), (Lines{"abcdef"}));
    EXPECT_STREQ(d.lastLine, "abcdef");
    EXPECT_STREQ(d.pendingLine, "");
    EXPECT_EQ(appendFormatted(d, "%d\n%d\n%c", 1, 2, 'x'), 5);
    EXPECT_EQ(documentLines(*d.treeViewer), (Lines{"abcdef", "1", "2"}));
    EXPECT_STREQ(d.pendingLine, "x");
    // Nothing was drawn.
    EXPECT_EQ(textAt(2, 1, 6), "      ");
}

TEST_F(DisplayTest, AFormattedLineLongerThanItsBufferIsCut) {
    InstallDisplay& d = display();
    const std::string longText(120, 'y');
    EXPECT_EQ(appendFormatted(d, "%s", longText.c_str()), kDisplayLineBytes - 1);
    EXPECT_EQ(std::strlen(d.pendingLine), std::size_t(kDisplayLineBytes - 1));
    // The buffer is full, so zz finds no room, but the line break must still end the line;
    // otherwise the pending text would stay full and block later lines.
    appendFormatted(d, "zz\n");
    // The viewer stores the line cut to its width.
    EXPECT_EQ(documentLines(*d.treeViewer), (Lines{std::string(40, 'y')}));
    EXPECT_STREQ(d.pendingLine, "");
    // Later lines come through as usual.
    appendFormatted(d, "next\n");
    EXPECT_EQ(documentLines(*d.treeViewer), (Lines{std::string(40, 'y'), "next"}));
}

class SwitchTest : public DisplayTest {
  protected:
    // The display with the tree viewer holding numbered lines, scrolled down a page.
    InstallDisplay& scrolledTree() {
        InstallDisplay& d = display();
        // 40 lines are more than the 21 rows, so the tree can scroll. It is left away from its
        // first line, so a test that finds "tree 1" in the top row knows that the tree was redrawn
        // from the start.
        for (int i = 1; i <= 40; ++i) appendFormatted(d, "tree %d\n", i);
        d.treeViewer->goToStart();
        d.treeViewer->pageDown();
        EXPECT_NE(shownRow(0), "tree 1");
        return d;
    }
    int step(InstallDisplay& d) { return displayEventStep(&d); }
};

TEST_F(SwitchTest, WithoutReadmeFilesRLeavesTheTreeRedrawnFromItsFirstLine) {
    InstallDisplay& d = scrolledTree();
    d.setTitle(kTitleToReadme);
    const std::string title = titleLine();
    machine.typeText("r");
    // 0 means that the step dealt with the input itself and leaves the caller nothing to act on.
    EXPECT_EQ(step(d), 0);
    EXPECT_EQ(d.currentViewer, d.treeViewer);
    EXPECT_EQ(shownRow(0), "tree 1");
    EXPECT_EQ(shownRow(20), "tree 21");
    EXPECT_EQ(d.treeViewer->currentLine, 1);
    EXPECT_EQ(titleLine(), title);
    EXPECT_EQ(d.scrollBar->thumbPos, 0);
}

TEST_F(SwitchTest, WithoutReadmeFilesAClickOnTheTitleLeavesTheTree) {
    InstallDisplay& d = scrolledTree();
    machine.setMouse(1, 1, 20);
    EXPECT_EQ(step(d), 0);
    EXPECT_EQ(d.currentViewer, d.treeViewer);
    EXPECT_EQ(shownRow(0), "tree 1");
}

TEST_F(SwitchTest, EscapeInTheReadmeMenuLeavesTheTreeShown) {
    InstallDisplay& d = scrolledTree();
    addReadme("a.txt", "readme text\n");
    machine.typeText("R");
    // The Escape is meant for the menu that R opens, so it is queued as a later step instead of
    // being typed along with R.
    machine.queueStep([](MemoryHost& m) { m.pushKey(kWordEscape); });
    EXPECT_EQ(step(d), 0);
    EXPECT_EQ(d.currentViewer, d.treeViewer);
    EXPECT_EQ(d.readmeViewer->lineCount, 1);
    EXPECT_EQ(shownRow(0), "tree 1");
    // The menu is gone: its rows show the tree again.
    EXPECT_EQ(shownRow(3), "tree 4");
}

// The tab becomes two spaces, and the wrapped rest takes the same indent. The first part is 35
// characters long; with a space and "past" it would be exactly 40, the viewer's width, and it is
// still broken before that word.
TEST_F(SwitchTest, APickedReadmeIsShownWrappedWithTheTreeTitle) {
    InstallDisplay& d = scrolledTree();
    addReadme("a.txt", "first line\n\n\tindented text that goes on and on past the right edge\n");
    machine.typeText("r");
    machine.queueStep([](MemoryHost& m) { m.typeText("a"); });
    EXPECT_EQ(step(d), 0);
    EXPECT_EQ(d.currentViewer, d.readmeViewer);
    EXPECT_EQ(
        documentLines(*d.readmeViewer),
        (Lines{"first line", "", "  indented text that goes on and on", "  past the right edge"}));
    EXPECT_EQ(shownRow(0), "first line");
    EXPECT_EQ(shownRow(2), "  indented text that goes on and on");
    EXPECT_EQ(shownRow(3), "  past the right edge");
    EXPECT_EQ(shownRow(4), "");
    EXPECT_NE(titleLine().find(std::string("[") + kTitleToTree + "]"), std::string::npos);
    EXPECT_STREQ(d.rootPath, kDestination);
    EXPECT_STREQ(d.pendingLine, "");
    EXPECT_EQ(d.scrollBar->thumbPos, 0);
}

TEST_F(SwitchTest, AReadmeEndingWithoutALineBreakShowsItsLastLine) {
    InstallDisplay& d = display();
    addReadme("a.txt", "first line\r\nthe last line");
    // switchView is called directly, so the key waiting here is the choice in the menu, not the r
    // that opens it.
    machine.typeText("a");
    switchView(d);
    ASSERT_EQ(d.currentViewer, d.readmeViewer);
    // The carriage return is dropped, and the text after the last break, which would otherwise
    // wait in pendingLine, is added as a line. Tree lines are built in pendingLine as well, so a
    // rest left there would end up in front of the next one.
    EXPECT_EQ(documentLines(*d.readmeViewer), (Lines{"first line", "the last line"}));
    EXPECT_EQ(shownRow(1), "the last line");
    EXPECT_STREQ(d.pendingLine, "");
}

TEST_F(SwitchTest, AClickOnTheTitleWhileTheReadmeIsShownReturnsToTheTree) {
    InstallDisplay& d = scrolledTree();
    addReadme("a.txt", "readme one\nreadme two\n");
    machine.typeText("r");
    machine.queueStep([](MemoryHost& m) { m.typeText("a"); });
    ASSERT_EQ(step(d), 0);
    ASSERT_EQ(d.currentViewer, d.readmeViewer);
    ASSERT_EQ(d.readmeViewer->lineCount, 3);

    machine.setMouse(1, 1, 9);
    EXPECT_EQ(step(d), 0);
    EXPECT_EQ(d.currentViewer, d.treeViewer);
    EXPECT_EQ(d.readmeViewer->lineCount, 1); // the readme's text is released
    EXPECT_EQ(shownRow(0), "tree 1");
    EXPECT_NE(titleLine().find(std::string("[") + kTitleToReadme + "]"), std::string::npos);
    // The title is written in the highlight colour, the rest goes on in normal.
    EXPECT_EQ(machine.attrAt(1, 10), displayScheme.highlight);
    EXPECT_EQ(d.attr, displayScheme.normal);
}

// Elsewhere attr goes back to normal once the title is written; with monochromeDisplay set it is
// highlight after a switch in either direction.
TEST_F(SwitchTest, OnAMonochromeScreenTheHighlightStays) {
    monochromeDisplay = 1;
    InstallDisplay& d = display();
    addReadme("a.txt", "x\n");
    machine.typeText("a");
    switchView(d);
    ASSERT_EQ(d.currentViewer, d.readmeViewer);
    EXPECT_EQ(d.attr, displayScheme.highlight);
    switchView(d);
    EXPECT_EQ(d.attr, displayScheme.highlight);
}

TEST_F(SwitchTest, AReadmeThatCannotBeOpenedLeavesTheTreeWithTheReadmeTitle) {
    InstallDisplay& d = scrolledTree();
    // Registered but not written, so the menu offers a file that cannot be found on opening.
    readmes.registerReadme("C:\\VELMORA\\readme\\gone.txt");
    machine.typeText("r");
    machine.queueStep([](MemoryHost& m) { m.typeText("g"); });
    EXPECT_EQ(step(d), 0);
    EXPECT_EQ(d.currentViewer, d.treeViewer);
    EXPECT_EQ(shownRow(0), "tree 1");
    EXPECT_NE(titleLine().find(kTitleToReadme), std::string::npos);
    EXPECT_STREQ(d.rootPath, kDestination);
}

TEST_F(SwitchTest, ANameTooLongForTheRootPathCountsAsAFileThatCannotBeOpened) {
    InstallDisplay& d = display();
    // This file is written as well as registered, so a failure comes from the length of its name,
    // and rootPath must still hold the destination afterwards.
    addReadme("averyveryverylongname.text", "x\n");
    machine.typeText("a");
    switchView(d);
    EXPECT_EQ(d.currentViewer, d.treeViewer);
    EXPECT_STREQ(d.rootPath, kDestination);
}

TEST_F(SwitchTest, LoadingAMissingFileGivesMinusOne) {
    InstallDisplay& d = display();
    EXPECT_EQ(loadReadme(d, "C:\\VELMORA\\readme\\none.txt"), -1);
    EXPECT_EQ(d.readmeViewer->lineCount, 1);
}

TEST_F(SwitchTest, AReadmeLargerThanMemoryIsShownTruncated) {
    InstallDisplay& d = display();
    std::string text;
    for (int i = 1; i <= 50; ++i) text += "line " + std::to_string(i) + "\n";
    writeFile("R.TXT", text);
    failAllocationsAfter(12); // the file and its buffer, then a few lines
    EXPECT_EQ(loadReadme(d, "C:\\R.TXT"), 0);
    failAllocationsAfter(-1);
    const Lines lines = documentLines(*d.readmeViewer);
    EXPECT_GT(lines.size(), 0u);
    EXPECT_LT(lines.size(), 50u);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], "line " + std::to_string(i + 1));
    EXPECT_EQ(textAt(kTextErrorRow, kTextErrorCol, 45), kTextShortageMessage);
}

// ---- the event step with a display ----

TEST_F(SwitchTest, TheStepAnswersKeysPressesAndBreak) {
    // Escape and break both answer 3, while x and Enter answer their character codes.
    InstallDisplay& d = scrolledTree();
    machine.pushKey(kWordEscape);
    EXPECT_EQ(step(d), 3);
    machine.typeText("x");
    EXPECT_EQ(step(d), 'x');
    machine.pushKey(kWordEnter);
    EXPECT_EQ(step(d), 0x0D);
    machine.pressBreak();
    EXPECT_EQ(step(d), 3);

    struct Press {
        int row, col, answer;
    };
    // A press on the title row answers its negative column, one elsewhere -100. Columns 8 and 35
    // lie just outside the switching part, 9 to 34, so they are answered and not handled.
    const Press presses[] = {{1, 5, -5},   {1, 8, -8},     {1, 35, -35},
                             {1, 41, -41}, {10, 10, -100}, {0, 3, -100}};
    for (const Press& p : presses) {
        machine.setMouse(1, p.row, p.col);
        EXPECT_EQ(step(d), p.answer) << p.row << "," << p.col;
        machine.setMouse(0, p.row, p.col);
        // The release is taken out of the queue, so the next round starts with the button up and
        // its press counts as a new one.
        eventQueue().getEvent(kAllEvents, 1); // the release
    }
    EXPECT_EQ(d.currentViewer, d.treeViewer);
}

TEST_F(SwitchTest, ScrollingKeysAreHandledByTheShownViewer) {
    InstallDisplay& d = scrolledTree();
    d.treeViewer->goToStart();
    machine.pushKey(kWordPageDown);
    EXPECT_EQ(step(d), 0);
    // A page moves 20 lines although 21 rows are shown, so "tree 21" goes from the last row to the
    // first and links the two pages.
    EXPECT_EQ(shownRow(0), "tree 21");
    machine.pushKey(kWordDown);
    EXPECT_EQ(step(d), 0);
    EXPECT_EQ(shownRow(0), "tree 22");
}

TEST_F(SwitchTest, PointerMovementAndReleasesArePassedOver) {
    InstallDisplay& d = display();
    machine.setMouse(0, 10, 10);
    machine.queueStep([](MemoryHost& m) { m.setMouse(0, 12, 12); });
    machine.queueStep([](MemoryHost& m) { m.typeText("q"); });
    // One call has to go on past the movement until the key arrives; movement gives no answer of
    // its own.
    EXPECT_EQ(step(d), 'q');
}

TEST_F(SwitchTest, TheTitleColumnsSwitchOnlyWithADisplay) {
    InstallDisplay& d = display();
    machine.setMouse(1, 1, 34);
    EXPECT_EQ(step(d), 0);
    machine.setMouse(0, 1, 34);
    eventQueue().getEvent(kAllEvents, 1); // the release
    machine.setMouse(1, 1, 20);
    // Without a display there is nothing to switch, so this column is answered like the rest of
    // the title row.
    EXPECT_EQ(displayEventStep(nullptr), -20);
}

} // namespace
} // namespace vlm::test
