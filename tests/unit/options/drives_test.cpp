// The drive questions: the two menus, what each choice disables for the next question, and
// Escape in either menu.
#include "support/stage_fixture.h"

#include <sys/wait.h>

namespace vlm::test {
namespace {

// Runs the source and destination questions and follows how one answer limits the next. The state
// they share is a pair of bit sets, one per menu, in which bit n - 1 enables item n; askDrive
// clears bits after an answer, and the next menu shows those items dim and ignores their letters.
// enableDriveMenus therefore has to come before the first question of a pass, and the source is
// asked before the destination. Answers are drive numbers, from 1 for A: to 26 for Z:.
constexpr int kDimAttr = 0x17;

class DriveMenuTest : public StageTest {
  protected:
    // The colon of item i of the first menu at column col, and of the E:-Z: menu.
    int firstMenuAttr(int col, int item) const { return machine.attrAt(7 + item, col + 3); }
    // The second menu opens four columns to the right of the first and starts at the top of the
    // screen, so drive 26 is on row 22.
    int extraMenuAttr(int col, int drive) const {
        return machine.attrAt(drive - 4, col + 4 + 3); // E: (drive 5) is item 1
    }
};

TEST_F(DriveMenuTest, ProgramStartHasEveryDriveEntryDisabledUntilAPassEnablesThem) {
    // With no bit set, nothing could be chosen; a question is only usable after the call below.
    EXPECT_EQ(drives.driveMenuSet.value(), 0u);
    EXPECT_EQ(drives.extraDriveMenuSet.value(), 0u);
    drives.enableDriveMenus();
    EXPECT_EQ(drives.driveMenuSet.value(), 0xFFFFFFFFu);
    EXPECT_EQ(drives.extraDriveMenuSet.value(), 0xFFFFFFFFu);
}

TEST_F(DriveMenuTest, SourceAMakesAAndBDimForTheDestination) {
    drives.enableDriveMenus();
    atNextWait(
        [&] {
            EXPECT_TRUE(screenShows("Press enter or click with mouse"));
            EXPECT_EQ(textAt(8, 27, 19), "Select Source Drive");
            for (int item = 1; item <= 5; ++item) EXPECT_NE(firstMenuAttr(6, item), kDimAttr);
        },
        {'a'});
    // The answer must be in before the next step is queued, because the destination menu is built
    // from the bits this question cleared.
    EXPECT_EQ(drives.askDrive(kSourcePrompt), 1);
    EXPECT_EQ(machine.beeps(), 1);
    EXPECT_EQ(machine.lastBeepDivisor(), kPromptBeepDivisor);
    EXPECT_FALSE(screenShows("Press enter")) << "every box is gone after the question";

    atNextWait(
        [&] {
            EXPECT_EQ(textAt(8, 27, 24), "Select Destination Drive");
            EXPECT_EQ(firstMenuAttr(9, 1), kDimAttr);
            EXPECT_EQ(firstMenuAttr(9, 2), kDimAttr);
            EXPECT_NE(firstMenuAttr(9, 3), kDimAttr);
        },
        {'A', 'b', 'c'}); // the dim letters are not taken
    EXPECT_EQ(drives.askDrive(kDestinationPrompt), 3);
    // The destination just chosen is switched off as well: clearing bits 0, 1 and 2 of 0xFFFFFFFF
    // leaves 0xFFFFFFF8.
    EXPECT_EQ(drives.driveMenuSet.value(), 0xFFFFFFF8u) << "A:, B: and the source C: are off";
}

TEST_F(DriveMenuTest, ADriveOfTheSecondMenuIsDimThereForTheDestination) {
    drives.enableDriveMenus();
    // E opens the second menu, which waits for a key of its own; that is why a second step is
    // queued.
    atNextWait({'E'});
    atNextWait(
        [&] {
            EXPECT_EQ(textAt(9, 18, 19), "Select Source Drive") << "second prompt box";
            EXPECT_EQ(textAt(1, 12, 2), "E:");
            EXPECT_EQ(textAt(22, 12, 2), "Z:");
        },
        {'f'});
    EXPECT_EQ(drives.askDrive(kSourcePrompt), 6);
    // F: is item 2 of the second menu, so bit 1 is cleared.
    EXPECT_EQ(drives.extraDriveMenuSet.value(), 0xFFFFFFFDu);
    // Bits 0 and 1 are off even though the source was F:, so A: and B: are closed as destinations
    // here too. Bit 4, the entry that leads to the second menu, has to stay on, or the other
    // drives there could not be reached.
    EXPECT_EQ(drives.driveMenuSet.value(), 0xFFFFFFFCu) << "the E:- Z: entry stays choosable";

    atNextWait([&] { EXPECT_NE(firstMenuAttr(9, 5), kDimAttr); }, {'e'});
    atNextWait(
        [&] {
            EXPECT_EQ(extraMenuAttr(9, 6), kDimAttr);
            EXPECT_NE(extraMenuAttr(9, 5), kDimAttr);
            EXPECT_NE(extraMenuAttr(9, 7), kDimAttr);
        },
        {'F', 'G'});
    // F is refused as the source drive and the menu keeps waiting; G is item 3, hence drive 7.
    EXPECT_EQ(drives.askDrive(kDestinationPrompt), 7);
}

TEST_F(DriveMenuTest, EscapeInTheSecondMenuAsksAgainFromTheFirstWithoutTheExitQuestion) {
    drives.enableDriveMenus();
    atNextWait({'E'});
    atNextWait({kWordEscape});
    atNextWait(
        [&] {
            EXPECT_FALSE(screenShows("want to exit"));
            EXPECT_NE(textAt(22, 12, 2), "Z:") << "the second menu is gone";
            EXPECT_NE(textAt(9, 18, 19), "Select Source Drive") << "and its prompt";
            EXPECT_TRUE(screenShows("E:- Z: ..."));
        },
        {'D'});
    EXPECT_EQ(drives.askDrive(kSourcePrompt), 4);
    EXPECT_EQ(machine.beeps(), 1) << "one beep per drive, not per showing";
    // Backing out of the second menu is no choice, so no bit there may be cleared.
    EXPECT_EQ(drives.extraDriveMenuSet.value(), 0xFFFFFFFFu);
}

TEST_F(DriveMenuTest, SelectDriveAsksAgainAfterEscapeInTheSecondMenu) {
    drives.enableDriveMenus();
    keys({'E', kWordEscape});
    // An empty answer tells the caller to ask again; it is not a drive and does not bring up the
    // exit question.
    EXPECT_EQ(drives.selectDrive(promptTexts[kSourcePrompt], 7, 6), std::nullopt);
    EXPECT_FALSE(screenShows("Press enter")) << "the Press enter box goes too";
}

TEST_F(DriveMenuTest, EscapeInTheFirstMenuAsksTheExitQuestionAndNoAsksAgain) {
    drives.enableDriveMenus();
    atNextWait({kWordEscape});
    atNextWait([&] { EXPECT_TRUE(screenShows("want to exit")); }, {'N'});
    // After No the first menu is back and still takes a letter, within the same askDrive call.
    atNextWait([&] { EXPECT_FALSE(screenShows("want to exit")); }, {'C'});
    EXPECT_EQ(drives.askDrive(kSourcePrompt), 3);
}

TEST_F(DriveMenuTest, YesToTheExitQuestionEndsTheProgram) {
    drives.enableDriveMenus();
    keys({kWordEscape, 'Y'});
    EXPECT_EXIT(drives.askDrive(kSourcePrompt), ::testing::ExitedWithCode(1), "");
}

TEST_F(DriveMenuTest, ScreenIsGivenBackAfterTheQuestion) {
    paintPattern();
    const std::string before = screenDump();
    drives.enableDriveMenus();
    keys({'E', 'Z'});
    // Z: is item 22 of the second menu, and 4 + 22 = 26. Both menus were open by then, so the
    // comparison below covers the removal of each.
    EXPECT_EQ(drives.askDrive(kSourcePrompt), 26);
    EXPECT_EQ(screenDump(), before);
}

} // namespace
} // namespace vlm::test
