// The Windows tool settings: the Windows directory found on PATH or asked for and proved
// writable, the three editor paths, and the two questions.
#include "support/stage_fixture.h"

#include "options/option_table.h"

namespace vlm::test {
namespace {

constexpr int kFieldRow = 13, kFieldCol = 17;

// Takes its memory from allocate, with one byte for the closing null, so that texts planted in
// editorPaths come from the program's own allocator and are not literals.
char* owned(const char* text) {
    char* copy = static_cast<char*>(allocate(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}

class WindowsSettingsTest : public StageTest {
  protected:
    void SetUp() override {
        StageTest::SetUp();
        pass.workingSelection = OPT_WINDOWS;
        pass.windowsPending = 1;
        // With D:\TOOLS on PATH the editor is found and its three prompts stay away. C:\WIN exists
        // so that a test can name a directory that takes the trial file.
        makeFile(root / "D" / "TOOLS" / "SDKPAINT.EXE");
        fs::create_directories(root / "C" / "WIN");
    }
    // The two questions at the end, answered in turn.
    void answerQuestions(char reopen, char programManager) {
        // Only scripts the answers: each step pairs screen checks with the keys given at a later
        // wait. It must therefore be called before askWindowsSettings, and after the steps for
        // earlier prompts, since steps are used in order.
        atNextWait(
            [&] {
                EXPECT_EQ(textAt(3, 7, 68),
                          " WindowsMAKER Prototyper can load the last file saved automatically.");
                EXPECT_TRUE(screenShows("Load last file automatically"));
            },
            {static_cast<std::uint16_t>(reopen)});
        atNextWait(
            [&] {
                // The first question has to be gone from the screen before the second waits for
                // its key.
                EXPECT_FALSE(screenShows("Load last file automatically"));
                EXPECT_TRUE(screenShows("the Velmora C++ Program Group."));
                EXPECT_TRUE(screenShows("Update Windows Program Manager"));
            },
            {static_cast<std::uint16_t>(programManager)});
    }
    void expectStageDone() {
        EXPECT_EQ(pass.workingSelection, OPT_WINDOWS | SEL_WINDOWS_DIR);
        EXPECT_EQ(pass.windowsPending, 0);
        // A step left over means the stage asked less than was scripted, and the checks inside
        // that step never ran.
        EXPECT_FALSE(machine.stepsLeft()) << "every scripted wait was used";
    }
    // Reads 30 columns, trailing blanks included. Tests compare the text plus one blank to see
    // that nothing of a longer earlier text remains.
    std::string field() const { return textAt(kFieldRow, kFieldCol, 30); }
};

TEST_F(WindowsSettingsTest, WinIniOnPathGivesTheDirectoryWithoutAQuestion) {
    makeFile(root / "C" / "WIN.INI");
    ::setenv("PATH", "C:\\;D:\\TOOLS", 1);
    // No step for a directory is scripted, so the first wait must already be the reopen question;
    // a directory prompt would fail its screen checks.
    answerQuestions('N', 'Y');
    windows.askWindowsSettings(pass);
    EXPECT_STREQ(windows.windowsDirectory, "C:") << "the root element gives the drive alone";
    EXPECT_EQ(windows.autoOpen, 0);
    EXPECT_EQ(windows.updateProgramManager, 1);
    // SDKPAINT.EXE is found in D:\TOOLS, so no editor is asked for and the paths stay null.
    for (char* path : windows.editorPaths) EXPECT_EQ(path, nullptr);
    expectStageDone();
}

TEST_F(WindowsSettingsTest, ADirectoryWithoutADriveIsAskedAgainWithoutAWarning) {
    ::setenv("PATH", "D:\\TOOLS", 1);
    // The PATH has no WIN.INI, so the directory is asked for. The text typed in each step is seen
    // by the checks of the next one, where "\windows" is still in the field for correction.
    replaceAtNextWait(
        [&] {
            EXPECT_EQ(textAt(9, 5, 46), "Unable to locate the MS WINDOWS sub-directory.");
            EXPECT_EQ(textAt(10, 5, 47), "Enter the DRIVE and PATH of a directory to use:");
            EXPECT_EQ(field(), kInitialWindows);
            EXPECT_EQ(host().cursorCol(), kFieldCol) << "the cursor starts at the drive";
        },
        "\\windows");
    replaceAtNextWait(
        [&] {
            EXPECT_FALSE(screenShows("Unable to write"));
            EXPECT_EQ(field().substr(0, 9), "\\windows ");
        },
        "c:\\win");
    answerQuestions('Y', 'N');
    windows.askWindowsSettings(pass);
    // The directory is kept as typed, in lower case.
    EXPECT_STREQ(windows.windowsDirectory, "c:\\win");
    EXPECT_FALSE(fs::exists(root / "C" / "WIN" / "$$")) << "the test file is removed";
    EXPECT_EQ(windows.autoOpen, 1);
    EXPECT_EQ(windows.updateProgramManager, 0);
    expectStageDone();
}

TEST_F(WindowsSettingsTest, ADirectoryThatCannotBeWrittenWarnsAndAsksAgain) {
    ::setenv("PATH", "D:\\TOOLS", 1);
    // No C:\nope was made, so the trial file cannot be written. A null check means this step only
    // types.
    replaceAtNextWait(nullptr, "c:\\nope");
    // The warning waits for a key of its own before the question comes back, so it needs a step
    // between the two answers.
    atNextWait([&] { EXPECT_TRUE(screenShows("Unable to write to Windows directory")); }, {' '});
    replaceAtNextWait(
        [&] {
            EXPECT_FALSE(screenShows("Unable to write"));
            EXPECT_EQ(field().substr(0, 8), "c:\\nope ");
        },
        "c:\\win");
    answerQuestions('Y', 'Y');
    windows.askWindowsSettings(pass);
    EXPECT_STREQ(windows.windowsDirectory, "c:\\win");
    // The stage must not create the missing directory to make the write succeed.
    EXPECT_FALSE(fs::exists(root / "C" / "nope"));
    expectStageDone();
}

TEST_F(WindowsSettingsTest, AFoundDirectoryTooLongForTheTextIsAskedFor) {
    // As a DOS path this is 2 + 4 * 9 = 38 characters. WIN.INI is there, yet the stage goes on as
    // if nothing had been found and asks.
    const fs::path deep = root / "C" / "ABCDEFGH" / "ABCDEFGH" / "ABCDEFGH" / "ABCDEFGH";
    makeFile(deep / "WIN.INI");
    ::setenv("PATH", "C:\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH;D:\\TOOLS", 1);
    replaceAtNextWait([&] { EXPECT_TRUE(screenShows("Unable to locate the MS WINDOWS")); },
                      "c:\\win");
    answerQuestions('Y', 'Y');
    windows.askWindowsSettings(pass);
    EXPECT_STREQ(windows.windowsDirectory, "c:\\win");
    expectStageDone();
}

class EditorPathsTest : public WindowsSettingsTest {
  protected:
    void SetUp() override {
        WindowsSettingsTest::SetUp();
        // WIN.INI in the root settles the directory without a question, so the first wait in these
        // tests is an editor prompt.
        makeFile(root / "C" / "WIN.INI");
        ::setenv("PATH", "C:\\", 1); // no sdkpaint.exe on the path
    }
    // The frame title and field of editor prompt k.
    std::string title(int k, int count = 60) const { return textAt(12 + k, 2 + k, count); }
    // Each box lies one row lower and one column further right than the last: prompt 2 has its
    // title at row 14, column 4, and its field in row 15.
    std::string editorField(int k, int count) const { return textAt(13 + k, 2 + k, count); }
};

TEST_F(EditorPathsTest, AcceptingTheDefaultThreeTimesGivesThreeCopies) {
    paintPattern();
    setConsoleAttr(0x07);
    // The dump is taken over a painted pattern, so a box that fails to put back what it covered
    // shows in the comparison at the end.
    const std::string before = screenDump();
    atNextWait(
        [&] {
            EXPECT_EQ(textAt(3, 3, 24), " The WindowsMAKER Protot");
            EXPECT_TRUE(screenShows("SDKPAINT cannot be found"));
            EXPECT_EQ(textAt(16, 5, 32), "INS Toggles insert/overtype mode");
            EXPECT_EQ(title(0), "[ Location of editor to be used for bitmaps, (.bmp files) :]");
            EXPECT_EQ(machine.attrAt(12, 2), machine.attrAt(12, 1)) << "in the frame's colour";
            // The default path has 22 characters; the 23rd column shows that the text ends there.
            EXPECT_EQ(editorField(0, 23), "c:\\windev\\sdkpaint.exe ");
            EXPECT_EQ(machine.attrAt(13, 2), 0x1E);
            EXPECT_EQ(host().cursorRow(), 13);
            EXPECT_EQ(host().cursorCol(), 2);
            EXPECT_FALSE(cursorHidden());
            EXPECT_EQ(machine.lastBeepDivisor(), kPromptBeepDivisor);
        },
        {kWordEnter});
    atNextWait(
        [&] {
            EXPECT_EQ(title(1, 58), "[ Location of editor to be used for icons, (.ico files) :]");
            EXPECT_EQ(editorField(1, 22), kDefaultEditorPath);
        },
        {kWordEnter});
    atNextWait(
        [&] {
            EXPECT_EQ(title(2), "[ Location of editor to be used for cursors, (.cur files) :]");
            EXPECT_EQ(editorField(2, 22), kDefaultEditorPath);
        },
        {kWordEnter});
    answerQuestions('Y', 'Y');
    windows.askWindowsSettings(pass);
    for (char* path : windows.editorPaths) {
        ASSERT_NE(path, nullptr);
        EXPECT_STREQ(path, kDefaultEditorPath);
    }
    // Separate copies let one path be replaced or released without touching the other two.
    EXPECT_NE(windows.editorPaths[0], windows.editorPaths[1]) << "each is a copy of its own";
    EXPECT_NE(windows.editorPaths[1], windows.editorPaths[2]);
    EXPECT_TRUE(cursorHidden());
    EXPECT_EQ(screenDump(), before) << "every box is gone";
    expectStageDone();
}

TEST_F(EditorPathsTest, AnEmptyTextIsTakenAndAPathWithoutADriveIsAskedAgain) {
    // An empty answer is accepted although it has no drive, and it becomes the starting text of
    // the next prompt.
    replaceAtNextWait(nullptr, "");
    replaceAtNextWait([&] { EXPECT_EQ(editorField(1, 5), "     ") << "starts empty"; },
                      "sdkpaint.exe");
    // A refused text stays in the field under the same title; the stage moves on to the cursors
    // only after the path with a drive.
    replaceAtNextWait(
        [&] {
            EXPECT_TRUE(title(1).find("icons") != std::string::npos) << "the same prompt";
            EXPECT_EQ(editorField(1, 13), "sdkpaint.exe ");
        },
        "d:\\paint\\icons.exe");
    atNextWait([&] { EXPECT_EQ(editorField(2, 18), "d:\\paint\\icons.exe"); }, {kWordEnter});
    answerQuestions('Y', 'N');
    windows.askWindowsSettings(pass);
    ASSERT_NE(windows.editorPaths[0], nullptr);
    EXPECT_STREQ(windows.editorPaths[0], "");
    EXPECT_STREQ(windows.editorPaths[1], "d:\\paint\\icons.exe");
    EXPECT_STREQ(windows.editorPaths[2], "d:\\paint\\icons.exe");
    expectStageDone();
}

TEST_F(EditorPathsTest, AnInvalidPathWithADriveIsAskedAgain) {
    // This text has a drive, so it is the doubled backslash that gets it refused.
    replaceAtNextWait(nullptr, "c:\\a\\\\b.exe");
    replaceAtNextWait([&] { EXPECT_EQ(editorField(0, 11), "c:\\a\\\\b.exe"); }, "c:\\b.exe");
    // Enter alone takes the text carried over from the previous prompt, so one typed path fills
    // all three entries.
    atNextWait({kWordEnter});
    atNextWait({kWordEnter});
    answerQuestions('Y', 'Y');
    windows.askWindowsSettings(pass);
    for (char* path : windows.editorPaths) EXPECT_STREQ(path, "c:\\b.exe");
}

TEST_F(EditorPathsTest, AnotherPassReplacesTheEarlierPaths) {
    for (char*& path : windows.editorPaths) path = owned("old");
    // The key is already waiting when the first prompt opens, so that prompt uses up no scripted
    // wait and only two steps follow for the others.
    keys({kWordEnter}); // the first prompt: typed ahead
    atNextWait({kWordEnter});
    atNextWait({kWordEnter});
    answerQuestions('Y', 'Y');
    windows.askWindowsSettings(pass);
    // The first prompt was accepted unchanged, so this also shows that it starts from the default
    // and not from the earlier "old".
    for (char* path : windows.editorPaths) EXPECT_STREQ(path, kDefaultEditorPath);
}

TEST_F(WindowsSettingsTest, SdkpaintOnPathLeavesTheEditorPathsAsTheyAre) {
    makeFile(root / "C" / "WIN.INI");
    ::setenv("PATH", "C:\\;D:\\TOOLS", 1);
    // One entry is planted and one left null, so that both overwriting and filling in would be
    // noticed when the prompts are skipped.
    windows.editorPaths[kEditorIcon] = owned("kept");
    answerQuestions('Y', 'Y');
    windows.askWindowsSettings(pass);
    EXPECT_EQ(windows.editorPaths[kEditorBitmap], nullptr);
    EXPECT_STREQ(windows.editorPaths[kEditorIcon], "kept");
}

TEST_F(WindowsSettingsTest, OutOfMemoryForTheFoundDirectoryEndsTheProgram) {
    makeFile(root / "C" / "WIN.INI");
    ::setenv("PATH", "C:\\", 1);
    // The statement runs in a child process, so neither the exit nor the failing allocation
    // reaches the other tests. No steps are scripted because the program has to end before it asks
    // anything.
    EXPECT_EXIT(
        {
            failAllocationsAfter(0);
            windows.askWindowsSettings(pass);
        },
        ::testing::ExitedWithCode(1), "");
}

} // namespace
} // namespace vlm::test
