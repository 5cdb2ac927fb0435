// The memory-model menu: toggling, "All memory models", the ignored second All, accepting
// with no model, the marks after a new pass, and where the bar opens.
#include "support/stage_fixture.h"

#include "options/option_table.h"

namespace vlm::test {
namespace {

// Checks the memory-model menu, where chooseModels handles a single choice and runModelSelection
// repeats it until the accept entry is taken. Three things have to stay in step: the model bits in
// pass.workingSelection, the marks held in the menu texts, and lastModelChoice, which decides
// whether another All is ignored and where the bar opens. The tests read the marks both from the
// texts and from the screen, since either could be stale while the other is right.
constexpr std::uint32_t kAllModels =
    SEL_MODEL_SMALL | SEL_MODEL_MEDIUM | SEL_MODEL_COMPACT | SEL_MODEL_LARGE | SEL_MODEL_VIRTUAL;
// Entry e of the menu is on screen row kMenuRow + e, with its mark in column kTextCol.
constexpr int kMenuRow = 8, kTextCol = 13;
constexpr int kBarAttr = 0x7C, kDimAttr = 0x17;

class ModelsTest : public StageTest {
  protected:
    // The marks of entries 4 to 8 as the menu texts hold them ('*' for a check mark).
    std::string marks() const {
        const MenuItems& items = models.menuItems();
        std::string m;
        // Entries are numbered from 1 but the texts are indexed from 0, hence e - 1. The first
        // character of each text is its mark, so the string always has five characters in menu
        // order.
        for (int e = kModelFirstEntry; e < kModelFirstEntry + 5; ++e)
            m += items.texts[e - 1][0] == kCheckMark ? '*' : items.texts[e - 1][0];
        return m;
    }
    MenuResult chooseModels() { return models.chooseModels(pass); }
    void runModelSelection() { models.runModelSelection(pass); }
    // The same as the screen shows them while the menu is up.
    std::string shownMarks() const {
        std::string m;
        for (int e = kModelFirstEntry; e < kModelFirstEntry + 5; ++e) {
            // Code page 437 draws the check mark as 0xFB; it is turned into '*' so that the result
            // compares directly with that of marks().
            const int c = machine.charAt(kMenuRow + e, kTextCol);
            m += c == 0xFB ? '*' : char(c);
        }
        return m;
    }
    bool barOn(int entry) const {
        return machine.attrAt(kMenuRow + entry, kTextCol + 1) == kBarAttr;
    }
};

TEST_F(ModelsTest, MenuShowsHeadingAndSeparatorDimAndEveryModelUnmarked) {
    atNextWait(
        [&] {
            EXPECT_EQ(textAt(kMenuRow + 1, kTextCol, 20), "Libraries to Install");
            EXPECT_EQ(textAt(kMenuRow + 2, kTextCol, 20), std::string(20, '-'));
            EXPECT_EQ(machine.attrAt(kMenuRow + 1, kTextCol), kDimAttr);
            EXPECT_EQ(machine.attrAt(kMenuRow + 2, kTextCol), kDimAttr);
            EXPECT_EQ(textAt(kMenuRow + 9, kTextCol, 19), "  accEpt & continue");
            EXPECT_EQ(shownMarks(), "     ");
            EXPECT_TRUE(barOn(3)) << "the bar skips the two lines that cannot be chosen";
        },
        {'e'});
    EXPECT_EQ(chooseModels(), MenuResult::chosen(kModelAccept));
}

TEST_F(ModelsTest, PicksToggleAndAllMarksEveryModel) {
    const struct {
        const char* keys;
        std::uint32_t models;
        const char* marks;
    } cases[] = {
        {"SS", 0, "     "},
        {"S", SEL_MODEL_SMALL, "*    "},
        {"mcl", SEL_MODEL_MEDIUM | SEL_MODEL_COMPACT | SEL_MODEL_LARGE, " *** "},
        {"AV", kAllModels & ~SEL_MODEL_VIRTUAL, "**** "},
        {"VA", kAllModels, "*****"},
        {"LAL", kAllModels & ~SEL_MODEL_LARGE, "*** *"},
    };
    for (const auto& c : cases) {
        // A bit that is no model is set beforehand, to prove that toggling and All leave the other
        // options alone.
        pass.workingSelection = OPT_DOS16;
        // The row before ended with the accept entry; clearing the last choice makes each row
        // start alike.
        models.lastModelChoice = MenuResult::cancelled();
        for (const char* k = c.keys; *k; ++k) machine.pushKey(static_cast<std::uint16_t>(*k));
        machine.pushKey('E');
        runModelSelection();
        // All sets the bits instead of toggling them, so "VA" keeps Virtual. In "LAL" the first L
        // sets Large, All sets the rest, and the second L takes only Large away.
        EXPECT_EQ(pass.workingSelection, OPT_DOS16 | c.models) << c.keys;
        // The marks follow the menu order Small, Medium, Compact, Large, Virtual: "mcl" fills the
        // three in the middle, whatever the order of the keys.
        EXPECT_EQ(marks(), c.marks) << c.keys;
        EXPECT_EQ(models.lastModelChoice, MenuResult::chosen(kModelAccept));
        EXPECT_EQ(models.initialMenuItem, 0);
    }
}

TEST_F(ModelsTest, AcceptingWithNoModelIsAllowed) {
    keys({'E'});
    runModelSelection();
    EXPECT_EQ(pass.workingSelection, 0u);
}

TEST_F(ModelsTest, ASecondAllInARowIsIgnoredAndTheMenuStaysUp) {
    keys({'A'});
    EXPECT_EQ(chooseModels(), MenuResult::chosen(kModelAll));
    // This All is swallowed inside the second chooseModels call because the last choice is also
    // All. The call goes on waiting, and the next step supplies the key that ends it.
    keys({'A'});
    atNextWait(
        [&] {
            EXPECT_TRUE(screenShows("All memory models")) << "still the same menu";
            EXPECT_EQ(models.lastModelChoice, MenuResult::chosen(kModelAll));
        },
        {'S'});
    EXPECT_EQ(chooseModels(), MenuResult::chosen(kModelFirstEntry));
    // S clears Small, which shows that the ignored All neither changed the bits nor blocked later
    // picks.
    EXPECT_EQ(pass.workingSelection, kAllModels & ~SEL_MODEL_SMALL);
    EXPECT_EQ(marks(), " ****");
    EXPECT_FALSE(screenShows("All memory models")) << "the menu is gone";
}

TEST_F(ModelsTest, EachShowingOpensOnThePreviousPick) {
    keys({'m'});
    // Small is entry 4, so Medium is 5 and Compact 6; each step sees the bar left by the pick
    // before it.
    atNextWait([&] { EXPECT_TRUE(barOn(5)) << "the bar waits on Medium"; }, {'c'});
    atNextWait([&] { EXPECT_TRUE(barOn(6)); }, {'E'});
    runModelSelection();
    EXPECT_EQ(pass.workingSelection, SEL_MODEL_MEDIUM | SEL_MODEL_COMPACT);
}

TEST_F(ModelsTest, EscapeAndNoChangesNothingAndTheMenuOpensOnAChoosableEntry) {
    keys({'v'});
    atNextWait({kWordEscape});
    atNextWait([&] { EXPECT_TRUE(screenShows("want to exit")); }, {'N'});
    atNextWait(
        [&] {
            // Escape replaced the remembered pick, so the bar opens on the first entry that can be
            // chosen and not on Virtual, whose mark is still there.
            EXPECT_TRUE(barOn(3));
            EXPECT_EQ(shownMarks(), "    *");
        },
        {'E'});
    runModelSelection();
    EXPECT_EQ(pass.workingSelection, SEL_MODEL_VIRTUAL);
}

TEST_F(ModelsTest, EscapeAnswersCancelledAfterANo) {
    keys({kWordEscape, 'N'});
    // A single chooseModels call reports the cancel to its caller; showing the menu again is left
    // to runModelSelection.
    EXPECT_EQ(chooseModels(), MenuResult::cancelled());
    EXPECT_EQ(models.lastModelChoice, MenuResult::cancelled());
    EXPECT_EQ(pass.workingSelection, 0u);
}

TEST_F(ModelsTest, YesToTheExitQuestionEndsTheProgram) {
    keys({kWordEscape, 'Y'});
    EXPECT_EXIT(chooseModels(), ::testing::ExitedWithCode(1), "");
}

TEST_F(ModelsTest, ANewPassShowsNoMarks) {
    keys({'A', 'E'});
    runModelSelection();
    // Without marks to begin with, the check after the reset would prove nothing.
    ASSERT_EQ(marks(), "*****");
    pass.workingSelection = 0; // a new pass
    // Looked at before any key is taken: the marks must be rebuilt from workingSelection when the
    // menu opens, not carried over in its texts.
    atNextWait([&] { EXPECT_EQ(shownMarks(), "     "); }, {'E'});
    runModelSelection();
    EXPECT_EQ(pass.workingSelection, 0u);
    EXPECT_EQ(marks(), "     ");
}

TEST_F(ModelsTest, AllAfterANewPassMarksAgain) {
    keys({'A', 'E'});
    runModelSelection();
    // Only the bits are cleared; the last choice is left as the earlier run set it, and that must
    // not make the next All look like a repeat.
    pass.workingSelection = 0;
    // The last choice is 9 now, so All is taken at once.
    keys({'A', 'E'});
    runModelSelection();
    EXPECT_EQ(pass.workingSelection, kAllModels);
}

TEST_F(ModelsTest, ScreenIsGivenBack) {
    paintPattern();
    const std::string before = screenDump();
    // Three picks mean three menu choices, and nothing of them may remain on the screen.
    keys({'A', 'S', 'E'});
    runModelSelection();
    EXPECT_EQ(screenDump(), before);
}

} // namespace
} // namespace vlm::test
