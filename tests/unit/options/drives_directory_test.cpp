// The directory entry: its boxes and field, the path check that repeats the edit, leading
// blanks, and Escape in the field.
#include "support/stage_fixture.h"

#include "ui/lineedit.h"

namespace vlm::test {
namespace {

// Plays whole editing dialogues against editDirectory and inspects the screen at each point where
// it waits for a key. The steps queued with atNextWait are used in order, one per wait, so they
// form the script of the dialogue and must be queued before edit() is called. A rejected path or a
// No to the exit question leads to a further wait, where the next step checks what the field still
// holds. trimLeading is tested apart, on plain buffers.
constexpr int kFieldRow = 13, kFieldCol = 17;

class EditDirectoryTest : public StageTest {
  protected:
    // The same buffer supplies the starting text and receives the result.
    void edit() { editDirectory(drives.baseDirectory, kBaseDirectoryPrompt, 1); }
};

TEST_F(EditDirectoryTest, ShowsHelpPromptAndFieldAndGivesTheScreenBack) {
    ASSERT_STREQ(drives.baseDirectory, kInitialBase) << "as a new dialogue has it";
    // A distinctive screen and attribute are set first, so that failing to restore either one
    // shows up at the end.
    paintPattern();
    setConsoleAttr(0x07);
    const std::string before = screenDump();
    atNextWait(
        [&] {
            // The field is 31 cells wide: the 8 characters of the text and 23 blanks, which must
            // not reach the result.
            EXPECT_EQ(textAt(kFieldRow, kFieldCol, 31), "\\velmora                       ");
            EXPECT_EQ(machine.attrAt(kFieldRow, kFieldCol), 0x1E);
            EXPECT_EQ(textAt(9, 5, 43), "Enter Base Directory name to install into :");
            EXPECT_EQ(textAt(16, 5, 32), "INS Toggles insert/overtype mode");
            EXPECT_EQ(textAt(21, 5, 27), "DEL Deletes current charact");
            EXPECT_EQ(getConsoleAttr(), 0x1E);
            EXPECT_EQ(host().cursorRow(), kFieldRow);
            EXPECT_EQ(host().cursorCol(), kFieldCol + 1) << "just after the leading backslash";
            EXPECT_FALSE(cursorHidden());
        },
        {kWordEnter});
    edit();
    EXPECT_STREQ(drives.baseDirectory, "\\velmora") << "trailing blanks dropped";
    EXPECT_EQ(machine.beeps(), 1);
    EXPECT_EQ(machine.lastBeepDivisor(), kPromptBeepDivisor);
    EXPECT_EQ(getConsoleAttr(), 0x07);
    EXPECT_TRUE(cursorHidden());
    EXPECT_EQ(screenDump(), before);
}

TEST_F(EditDirectoryTest, ARejectedPathIsEditedAgainAsTyped) {
    // The cursor starts after the backslash, so Ctrl+End clears everything but that character. The
    // name typed then has 11 characters, more than the 8 DOS allows before the dot, and the path
    // is refused.
    atNextWait({kWordCtrlEnd, 't', 'o', 'o', 'l', 'o', 'n', 'g', 'n', 'a', 'm', 'e', kWordEnter});
    atNextWait(
        [&] {
            EXPECT_EQ(textAt(kFieldRow, kFieldCol, 13), "\\toolongname ");
            EXPECT_EQ(host().cursorCol(), kFieldCol + 1);
        },
        {kWordCtrlEnd, 'v', 'l', 'm', kWordEnter});
    edit();
    EXPECT_STREQ(drives.baseDirectory, "\\vlm");
    EXPECT_EQ(machine.beeps(), 1) << "the beep comes once, not for every edit";
}

// The text is edited without its padding blanks (the field shows them all the same), so
// that insert mode has room in it.
TEST_F(EditDirectoryTest, InsertModeHasRoomInThePaddedText) {
    // A key without a character: the scan code is in the high byte and the low byte is zero.
    constexpr std::uint16_t kWordInsert = 0x5200;
    atNextWait(
        [&] { EXPECT_EQ(textAt(kFieldRow, kFieldCol, 31), "\\velmora                       "); },
        {kWordInsert, 'd', 'e', 'v', '\\'});
    atNextWait(
        [&] {
            EXPECT_EQ(textAt(kFieldRow, kFieldCol, 31), "\\dev\\velmora                   ");
            // One column for the backslash plus the four characters inserted.
            EXPECT_EQ(host().cursorCol(), kFieldCol + 5);
        },
        {kWordEnter});
    edit();
    EXPECT_STREQ(drives.baseDirectory, "\\dev\\velmora");
    EXPECT_EQ(machine.beeps(), 1) << "only the prompt's beep: no key was refused";
}

TEST_F(EditDirectoryTest, LeadingBlanksAreRemovedBeforeTheCheck) {
    // Home puts the cursor on the backslash and the blank overtypes it, giving " velmora".
    // Trimming leaves "velmora", which passes without a leading backslash.
    keys({kWordHome, ' ', kWordEnter});
    edit();
    EXPECT_STREQ(drives.baseDirectory, "velmora");
}

TEST_F(EditDirectoryTest, EscapeAsksTheExitQuestionAndNoGoesOnEditingTheSameText) {
    // The x overtypes the v, so the text is already changed when Escape arrives; after No, both
    // the change and the cursor position must still be there.
    atNextWait({'x', kWordEscape});
    atNextWait([&] { EXPECT_TRUE(screenShows("want to exit")); }, {'N'});
    atNextWait(
        [&] {
            EXPECT_FALSE(screenShows("want to exit"));
            EXPECT_EQ(machine.lastBeepDivisor(), kEditBeepDivisor)
                << "the editor was handed code 3 and beeped";
            EXPECT_EQ(textAt(kFieldRow, kFieldCol, 9), "\\xelmora ");
            EXPECT_EQ(host().cursorCol(), kFieldCol + 2);
        },
        {kWordEnter});
    edit();
    EXPECT_STREQ(drives.baseDirectory, "\\xelmora");
}

TEST_F(EditDirectoryTest, YesToTheExitQuestionEndsTheProgram) {
    keys({kWordEscape, 'Y'});
    EXPECT_EXIT(edit(), ::testing::ExitedWithCode(1), "");
}

TEST(TrimLeading, RemovesLeadingWhiteSpaceInPlace) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"  abc", "abc"}, {"abc  ", "abc  "}, {"\t \nx y", "x y"}, {"   ", ""}, {"", ""},
    };
    for (const auto& c : cases) {
        char text[16];
        std::strcpy(text, c.in);
        trimLeading(text);
        // Only the front is trimmed: blanks inside or at the end stay, and a text of nothing but
        // blanks becomes empty.
        EXPECT_STREQ(text, c.out) << "from \"" << c.in << '"';
    }
}

} // namespace
} // namespace vlm::test
