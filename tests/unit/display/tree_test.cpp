// The directory tree: its start from the destination (shortened when long), the recording
// of directories, the drawing into the install display, and makePath.
#include "support/display_fixture.h"

#include "display/tree.h"
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vlm::test {
namespace {

using Lines = std::vector<std::string>;

// The drawing's characters (code page 437) spelled out for the expected texts.
const std::string kTee = "\xC3\xC4\xC4\xC4\xC4\xC4 \\";
// Each drawing piece is eight columns wide, so a name n levels below the root line begins at
// column 8 * n. The corner marks the last child of its parent, and the tee a child with siblings
// still to come.
const std::string kCorner = "\xC0\xC4\xC4\xC4\xC4\xC4 \\";
// Stands in the column of an ancestor that has more siblings below; kGap takes its place where the
// ancestor was the last one.
const std::string kBar = "\xB3       ";
const std::string kGap = "        ";
const std::string kHeading = "      Velmora Directory Structure";

// Holds one DirectoryTree for a test to start, fill and draw. recordDirectory and draw depend on
// start having set the root; draw also needs an InstallDisplay, whose tree viewer receives the
// lines.
class TreeTest : public DisplayTest {
  protected:
    void start(const char* destination, int depth) {
        EXPECT_EQ(tree.startDirTree(destination, static_cast<std::uint16_t>(depth)), 0);
    }
    // The names along the first-child chain below a node.
    static std::vector<std::string> chain(const DirTree& node) {
        // The starting node's own name is left out, and siblings after the first child are not
        // visited.
        std::vector<std::string> names;
        for (const DirTree* n = &node; n->children && n->children[0]; n = n->children[0])
            names.emplace_back(n->children[0]->name);
        return names;
    }
    static std::vector<std::string> childNames(const DirTree& node) {
        std::vector<std::string> names;
        // A node without children may have no array at all; otherwise the array ends with a null
        // pointer.
        if (node.children)
            for (DirTree** c = node.children; *c; ++c) names.emplace_back((*c)->name);
        return names;
    }
    // Draws the tree afresh and gives the tree viewer's lines.
    Lines draw(InstallDisplay& d) {
        EXPECT_EQ(tree.drawDirTree(d), 0);
        return documentLines(*d.treeViewer);
    }

    DirectoryTree tree;
};

TEST_F(TreeTest, TheDestinationStandsAsAChainBelowTheDriveRoot) {
    // The second argument is the number of directories in the destination: 1 for this path, 4 for
    // E:\A\B\C\DEST.
    start("C:\\VELMORA", 1);
    // The stored root name has no colon; the drawing adds it and shows "C:".
    EXPECT_STREQ(tree.root.name, "C");
    EXPECT_EQ(tree.root.parent, nullptr);
    EXPECT_EQ(chain(tree.root), (std::vector<std::string>{"VELMORA"}));
    EXPECT_EQ(tree.root.children[0]->parent, &tree.root);
}

TEST_F(TreeTest, RecordingAddsOnlyDirectoriesNotYetInTheTree) {
    start("C:\\VELMORA", 1);
    struct Case {
        const char* path;
        // A yes or no rather than a count: ONE\TWO\THREE adds three nodes and still gives 1.
        int gained;
    };
    const Case cases[] = {
        {"C:\\VELMORA", 0},                  // the destination itself
        {"C:\\VELMORA\\BIN", 1},             // a new subdirectory
        {"C:\\VELMORA\\BIN", 0},             // the same again
        {"C:\\VELMORA\\bin", 1},             // names are compared with their letter case
        {"D:\\VELMORA\\LIB", 0},             // not below the root: ignored
        {"C:\\VELMORA\\ONE\\TWO\\THREE", 1}, // three new directories in one call
        {"C:\\VELMORA\\ONE\\TWO", 0},
        {"C:\\VELMORA\\ONE\\TWO\\THREE", 0},
        {"C:\\VELMORA\\ONE\\TWO\\FOUR", 1},
    };
    // The cases build on one another in one tree, so their order matters; a repeated path gives 0
    // only because an earlier case recorded it.
    for (const Case& c : cases) EXPECT_EQ(tree.recordDirectory(c.path), c.gained) << c.path;
    const DirTree& velmora = *tree.root.children[0];
    EXPECT_EQ(childNames(tree.root), (std::vector<std::string>{"VELMORA"}));
    EXPECT_EQ(childNames(velmora), (std::vector<std::string>{"BIN", "bin", "ONE"}));
    const DirTree& one = *velmora.children[2];
    EXPECT_EQ(chain(one), (std::vector<std::string>{"TWO", "THREE"}));
    EXPECT_EQ(childNames(*one.children[0]), (std::vector<std::string>{"THREE", "FOUR"}));
    // children[1] is FOUR, added under a TWO that already existed, so its parent link must lead to
    // that same node.
    EXPECT_EQ(one.children[0]->children[1]->parent, one.children[0]);
}

TEST_F(TreeTest, AChainOfNewDirectoriesIsCreatedInOneCall) {
    start("C:\\VELMORA", 1);
    EXPECT_EQ(tree.recordDirectory("C:\\VELMORA\\ONE\\TWO\\THREE"), 1);
    EXPECT_EQ(chain(tree.root), (std::vector<std::string>{"VELMORA", "ONE", "TWO", "THREE"}));
}

TEST_F(TreeTest, ANameLongerThanANodeHoldsIsCutTheSameWayEachTime) {
    start("C:\\VELMORA", 1);
    EXPECT_EQ(tree.recordDirectory("C:\\VELMORA\\ABCDEFGHIJKLMNOPQ"), 1);
    // The path must be cut before it is compared; matching the full name against the stored 13
    // letters would add the directory a second time.
    EXPECT_EQ(tree.recordDirectory("C:\\VELMORA\\ABCDEFGHIJKLMNOPQ"), 0);
    EXPECT_STREQ(tree.root.children[0]->children[0]->name, "ABCDEFGHIJKLM");
}

TEST_F(TreeTest, LongDestinationsAreShortenedBeforeTheirParent) {
    struct Case {
        const char* destination;
        int depth;
        const char* root;
        std::vector<std::string> chain;
        // The index in the destination where the "..." goes, three characters before the parent's
        // name. In C:\TOOLS\VELMORA\V30 the name VELMORA begins at index 9, giving 9 - 3 = 6; in
        // C:\VELMORA\LIB it begins at 3, giving 0.
        int shortenAt;
    };
    const Case cases[] = {
        {"C:\\VELMORA\\LIB", 2, "...VELMORA", {"LIB"}, 0},
        {"C:\\TOOLS\\VELMORA\\V30", 3, "...VELMORA", {"V30"}, 6},
        {"D:\\WORK\\VELMORA", 2, "...WORK", {"VELMORA"}, 0},
        {"E:\\A\\B\\C\\DEST", 4, "...C", {"DEST"}, 4},
    };
    for (const Case& c : cases) {
        // The same tree is started again for each case, so nothing of the previous root or chain
        // may remain.
        start(c.destination, c.depth);
        EXPECT_STREQ(tree.root.name, c.root) << c.destination;
        EXPECT_EQ(chain(tree.root), c.chain) << c.destination;
        EXPECT_EQ(tree.shortenAt, c.shortenAt) << c.destination;
    }
}

TEST_F(TreeTest, AShortenedTreeRecordsAndDrawsBelowItsPointsRoot) {
    InstallDisplay& d = display("D:\\WORK\\VELMORA");
    start("D:\\WORK\\VELMORA", 2);
    EXPECT_EQ(tree.recordDirectory("D:\\WORK\\VELMORA"), 0);
    EXPECT_EQ(tree.recordDirectory("D:\\WORK\\VELMORA\\BIN"), 1);
    EXPECT_EQ(tree.recordDirectory("D:\\WORK\\VELMORA\\BIN"), 0);
    EXPECT_EQ(tree.recordDirectory("D:\\XY"), 0); // too short to lie below the root
    // The end of this path would fit the tree, but OTHER stands where the root needs WORK, so it
    // lies outside.
    EXPECT_EQ(tree.recordDirectory("D:\\OTHER\\VELMORA\\BIN"), 0);
    // The root line has no colon.
    EXPECT_EQ(draw(d), (Lines{kHeading, "...WORK", kCorner + "VELMORA", kGap + kCorner + "BIN"}));
}

TEST_F(TreeTest, SubdirectoriesStayInTheOrderTheyWereRecorded) {
    InstallDisplay& d = display();
    start("C:\\VELMORA", 1);
    tree.recordDirectory("C:\\VELMORA\\LIB");
    tree.recordDirectory("C:\\VELMORA\\BIN");
    // LIB keeps its place before BIN, so the children are not sorted; BIN, the last one recorded,
    // gets the corner.
    EXPECT_EQ(draw(d), (Lines{kHeading, "C:", kCorner + "VELMORA", kGap + kTee + "LIB",
                              kGap + kCorner + "BIN"}));
}

TEST_F(TreeTest, TheExampleTreeIsDrawnExactly) {
    InstallDisplay& d = display();
    appendText(d, " help text\n");
    start("C:\\VELMORA", 1);
    tree.recordDirectory("C:\\VELMORA\\BIN");
    tree.recordDirectory("C:\\VELMORA\\LIB\\SMALL");
    tree.recordDirectory("C:\\VELMORA\\LIB\\LARGE");
    const Lines expected{kHeading,
                         "C:",
                         kCorner + "VELMORA",
                         kGap + kTee + "BIN",
                         kGap + kCorner + "LIB",
                         kGap + kGap + kTee + "SMALL",
                         kGap + kGap + kCorner + "LARGE"};
    EXPECT_EQ(draw(d), expected); // the help text is gone
    // Two lines for the heading and the root plus five for the directories, the seven lines just
    // drawn.
    EXPECT_EQ(tree.treeDrawState, 2 + 5);
    // Each root call draws afresh.
    EXPECT_EQ(draw(d), expected);
    // Shown on the screen as the viewer draws it.
    d.treeViewer->goToStart();
    EXPECT_EQ(shownRow(0), kHeading);
    EXPECT_EQ(shownRow(1), "C:");
    EXPECT_EQ(machine.charAt(2 + 5, 1 + 16), 0xC3);
    EXPECT_EQ(shownRow(6), kGap + kGap + kCorner + "LARGE");
}

TEST_F(TreeTest, ALevelWithMoreSiblingsBelowCarriesAVerticalLine) {
    InstallDisplay& d = display();
    start("C:\\VELMORA", 1);
    tree.recordDirectory("C:\\VELMORA\\BIN\\X\\Y");
    tree.recordDirectory("C:\\VELMORA\\BIN\\Z");
    tree.recordDirectory("C:\\VELMORA\\LIB");
    // The line for Y carries two bars: one because BIN is followed by LIB, the other because X is
    // followed by Z. VELMORA has no sibling, so its column stays blank.
    EXPECT_EQ(draw(d), (Lines{kHeading, "C:", kCorner + "VELMORA", kGap + kTee + "BIN",
                              kGap + kBar + kTee + "X", kGap + kBar + kBar + kCorner + "Y",
                              kGap + kBar + kCorner + "Z", kGap + kCorner + "LIB"}));
}

TEST_F(TreeTest, FourLevelsBelowTheRootLineAreDrawn) {
    InstallDisplay& d = display();
    start("C:\\VELMORA", 1);
    tree.recordDirectory("C:\\VELMORA\\A\\B\\C");
    // VELMORA, A, B and C are the four levels; C has three gaps before its corner, 24 columns in
    // all.
    EXPECT_EQ(draw(d), (Lines{kHeading, "C:", kCorner + "VELMORA", kGap + kCorner + "A",
                              kGap + kGap + kCorner + "B", kGap + kGap + kGap + kCorner + "C"}));
    EXPECT_NE(tree.treeDrawState, -1);
}

TEST_F(TreeTest, ATreeTooDeepGivesWayToTheMessageForTheRestOfTheRun) {
    InstallDisplay& d = display();
    start("C:\\VELMORA", 1);
    tree.recordDirectory("C:\\VELMORA\\A\\B\\C");
    tree.recordDirectory("C:\\VELMORA\\Z");
    // This first drawing still succeeds, which shows that the later message comes from the added
    // fifth level and not from the sibling Z.
    draw(d);
    // D is the fifth level below the root line. Recording still accepts it, and only the drawing
    // gives up.
    EXPECT_EQ(tree.recordDirectory("C:\\VELMORA\\A\\B\\C\\D"), 1);
    const Lines message{"", "", "  Sorry.Tree too complicated", "  to draw in space available."};
    EXPECT_EQ(draw(d), message);
    // The state -1 is kept from then on, so a later draw does not try the tree again, even after
    // another directory is recorded.
    EXPECT_EQ(tree.treeDrawState, -1);
    EXPECT_STREQ(d.pendingLine, "");
    // Later drawings leave the message as it is.
    tree.recordDirectory("C:\\VELMORA\\NEW");
    EXPECT_EQ(draw(d), message);
    d.treeViewer->goToStart();
    EXPECT_EQ(textAt(4, 3, 26), "Sorry.Tree too complicated");
    EXPECT_EQ(textAt(5, 3, 27), "to draw in space available.");
}

TEST_F(TreeTest, MakePathCreatesTheMissingDirectoriesAndCountsThem) {
    // Unlike recordDirectory, makePath returns how many directories it created: NEW and DEEP here,
    // and only MORE in the third call.
    EXPECT_EQ(makePath("C:\\NEW\\DEEP"), 2);
    EXPECT_TRUE(hostExists("NEW/DEEP"));
    EXPECT_EQ(makePath("C:\\NEW\\DEEP"), 0);
    EXPECT_EQ(makePath("C:\\NEW\\DEEP\\MORE"), 1);
    EXPECT_TRUE(hostExists("NEW/DEEP/MORE"));
    // A bare drive root and an empty path name no directory to create, so both give 0.
    EXPECT_EQ(makePath("C:\\"), 0);
    EXPECT_EQ(makePath(""), 0);
}

TEST_F(TreeTest, MakePathOverAFileCreatesNothing) {
    writeFile("PLAIN", "x");
    // A plain file stands where the first directory would have to be, so SUB cannot be made; the 0
    // is the same result as for a path that already exists.
    EXPECT_EQ(makePath("C:\\PLAIN\\SUB"), 0);
}

using TreeDeathTest = TreeTest;

TEST_F(TreeDeathTest, ADepthThePathDoesNotHaveStopsWithTheAssertion) {
    // The path has one directory but the depth claims two. EXPECT_EXIT runs the call in a child
    // process, so the exit does not end the test program.
    EXPECT_EXIT(tree.startDirTree("C:\\VELMORA", 2), ::testing::ExitedWithCode(1),
                "Assertion failed: counter, file tree, line 46");
}

TEST_F(TreeDeathTest, ANodeWithoutMemoryIsFatal) {
    start("C:\\VELMORA", 1);
    // The allocation limit is set inside the statement, so it applies only in the child process
    // and needs no reset here. The empty pattern accepts whatever error output there is; only the
    // exit code 1 is checked.
    EXPECT_EXIT(
        {
            failAllocationsAfter(1); // the copy of the path, then no node
            tree.recordDirectory("C:\\VELMORA\\BIN");
        },
        ::testing::ExitedWithCode(1), "");
}

} // namespace
} // namespace vlm::test
