// Whole option dialogues driven by keys: the opening screen, the figures and the running
// estimate shown with the questions, the record a confirmed selection leaves, the Windows
// settings after the Windows option, the space shortage, reselection and the exit.
#include "support/dialogue_fixture.h"

#include "options/option_table.h"
#include "options/windows_settings.h"
#include "platform/memory.h"

namespace vlm::test {
namespace {

constexpr std::uint32_t kCpu = SEL_CPU286 | SEL_CPU386;

// The screen copy taken while the question of an option row was up.
const char* titleOf(int row) {
    static std::string titles[kOptionCount];
    titles[row - 1] = "[ " + std::string(kOptionTitles[row - 1]) + " ]";
    return titles[row - 1].c_str();
}

TEST_F(DialogueTest, OpeningScreenAndWelcomePages) {
    char title[] = "Velmora C++ V3.00r5 Installation Program";
    installerTitle = title;
    setConsoleAttr(0x1A);
    welcome();
    drivesAndModels();
    options("nnnnnnnnn", 'y');
    ASSERT_TRUE(run());
    EXPECT_EQ(savedAttribute, 0x1A);

    const Screen& first = screens[0];
    EXPECT_NE(first.rows[0].find("[Velmora C++ V3.00r5 Installation Program]"), std::string::npos);
    EXPECT_EQ(first.at(24, 2, 14), "[ Esc Aborts ]");
    EXPECT_EQ(first.attrs[24][2], 0x30);
    EXPECT_EQ(first.rows[1][1], char(0xB0));
    EXPECT_EQ(first.attrs[1][1], 0x30);
    EXPECT_EQ(first.rows[22][78], char(0xB0));
    // The banner window: blanks in 0x0F with its text on its row 22.
    EXPECT_EQ(first.at(23, 33, 13), "V E L M O R A");
    EXPECT_EQ(first.rows[12][40], ' ');
    EXPECT_EQ(first.attrs[12][40], 0x0F);

    const char* pages[] = {"Welcome to Velmora C++", "This installation program allows you",
                           "Remember: you can exit at any time by typing Escape or",
                           "The readme files are installed automatically."};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(screens[i].shows(pages[i])) << "page " << i + 1;
        EXPECT_TRUE(screens[i].shows("Press any key or click mouse to continue"));
    }
    // The box is gone once the drive questions start.
    EXPECT_FALSE(screens[4].shows("Press any key or click mouse to continue"));
    EXPECT_TRUE(screens[4].shows("Select Source Drive"));
}

// The example selection of the size tables: on this 386 machine the 16-bit DOS compiler,
// the debugger and the Small and Large models cost 6208 Kb.
TEST_F(DialogueTest, FinalYesFillsTheRecordAndTheEstimateFollowsEveryAnswer) {
    welcome();
    keys({'a', 'c', kEnter, 's', 'l', 'e'});
    options("ynnnnnynn", 'y');
    ASSERT_TRUE(run());

    EXPECT_EQ(config.sourceDrive, 'a');
    EXPECT_STREQ(config.destinationPath, "c:\\velmora");
    const std::uint32_t chosen =
        kCpu | OPT_DOS16 | SEL_COMMON | OPT_DEBUGGER | SEL_MODEL_SMALL | SEL_MODEL_LARGE;
    EXPECT_EQ(config.selection, chosen | SEL_CONFIRMED);
    EXPECT_EQ(config.requiredKb, 6208);
    EXPECT_EQ(config.requiredKb, selectionKb(config.selection));
    EXPECT_TRUE(std::filesystem::is_directory(root_ / "c" / "velmora"));

    // The estimate each question showed, and the figure of row 1.
    const Screen* row1 = find(titleOf(1));
    ASSERT_NE(row1, nullptr);
    EXPECT_TRUE(row1->shows("This option requires 5208 Kb."));
    EXPECT_EQ(required(*row1), " 160 Kb");
    EXPECT_EQ(available(*row1), trim(dialogue.drives.availableText));
    const std::pair<int, const char*> shown[] = {{2, " 5368 Kb"}, {3, " 5368 Kb"},
                                                 {6, " 5368 Kb"}, {7, " 5368 Kb"},
                                                 {8, " 6208 Kb"}, {10, " 6208 Kb"}};
    for (auto [row, text] : shown) {
        const Screen* s = find(titleOf(row));
        ASSERT_NE(s, nullptr) << row;
        EXPECT_EQ(required(*s), text) << "row " << row;
    }
    EXPECT_TRUE(find(titleOf(7))->shows("This option requires 840 Kb."));
    const Screen* last = find("with selected installation ?");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(required(*last), " 6208 Kb");
    EXPECT_FALSE(last->shows("This option requires"));

    // The summary list at the final question: the two chosen rows stand out.
    const int dos16Line = 7 + 4, debuggerLine = 7 + 10, dos32Line = 7 + 5;
    EXPECT_EQ(last->at(dos16Line, 57, 19), "DOS 16-bit compiler");
    EXPECT_EQ(last->attrs[dos16Line][57], last->attrs[debuggerLine][57]);
    EXPECT_NE(last->attrs[dos16Line][57], last->attrs[dos32Line][57]);
    EXPECT_EQ(config.summarySet.value(), (1u << 3) | (1u << 9));
}

TEST_F(DialogueTest, TheQuestionTitleSitsOnTheHelpFrameInItsAttribute) {
    welcome();
    drivesAndModels();
    options("nnnnnnnnn", 'y');
    ASSERT_TRUE(run());
    const Screen* s = find(titleOf(2));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->at(2, 5, 21), "[ DOS 32-bit target ]");
    EXPECT_EQ(s->attrs[2][5], s->attrs[2][4]);
    EXPECT_TRUE(s->shows(" Do you want to install the"));
    EXPECT_TRUE(s->shows("DOS 32-bit target ?"));
    // The figure sentence stands at column 3 of the help window's last line.
    bool found = false;
    for (int r = 3; r < 16; ++r)
        if (s->at(r, 3 + 3, 28) == "This option requires 451 Kb.") found = true;
    EXPECT_TRUE(found);
}

TEST_F(DialogueTest, TheMatrixLibraryIsNeverAsked) {
    welcome();
    keys({'a', 'c', kEnter, 'a', 'e'});
    keys({'y', 'y', 'y', 'y', 'y'}); // rows 1 to 5
    keys({'y', 'y'});                // the Windows settings
    options("yyyy", 'y');            // rows 6, 7, 8, 10
    ASSERT_TRUE(run());
    EXPECT_EQ(find(titleOf(9)), nullptr);
    EXPECT_EQ(config.selection & OPT_NUMERIC, 0u);
    EXPECT_EQ(config.requiredKb, selectionKb(config.selection));
}

TEST_F(DialogueTest, NoToRow1AndYesToRow3AddsTheSharedPartOnly) {
    welcome();
    drivesAndModels();
    options("nnynnnnnn", 'y');
    ASSERT_TRUE(run());
    EXPECT_EQ(config.selection, kCpu | OPT_OS2 | SEL_COMMON | SEL_CONFIRMED);
    EXPECT_EQ(config.requiredKb, 160 + 1464 + 944);
    EXPECT_TRUE(find(titleOf(3))->shows("This option requires 2408 Kb."));
}

TEST_F(DialogueTest, WindowsSettingsFollowTheWindowsQuestionOncePerPass) {
    welcome();
    drivesAndModels();
    keys({'n', 'n', 'n', 'n', 'y'}); // rows 1 to 5
    keys({'n', 'y'});                // reopen the last file: No; Program Manager: Yes
    keys({'n', 'n', 'n', 'n'});      // rows 6, 7, 8, 10
    keys({'y'});
    ASSERT_TRUE(run());
    EXPECT_EQ(config.selection, kCpu | OPT_WINDOWS | SEL_WINDOWS_DIR | SEL_CONFIRMED);
    EXPECT_EQ(config.requiredKb, 160 + 1952);
    EXPECT_EQ(config.autoOpen, 0);
    EXPECT_EQ(config.updateProgramManager, 1);
    EXPECT_STREQ(config.windowsDirectory, "C:\\WINDOWS");
    EXPECT_EQ(dialogue.pass.windowsPending, 0);
    const Screen* windows = find(titleOf(5));
    const Screen* reopen = find("Load last file automatically");
    const Screen* runtime = find(titleOf(6));
    ASSERT_TRUE(windows && reopen && runtime);
    EXPECT_LT(indexOf(windows), indexOf(reopen));
    EXPECT_LT(indexOf(reopen), indexOf(runtime));
    EXPECT_EQ(count("Load last file automatically"), 1u);
}

// Everything the installation and the settings steps use of the user's choices is in the
// record when the dialogue ends: the Windows directory, the destination's cluster size,
// the summary's highlights, the prototyper's and the Program Manager's answers, and the
// editor texts, which are handed over to it.
TEST_F(DialogueTest, TheRecordCarriesEveryChoiceTheStepsAfterTheDialogueUse) {
    welcome();
    drivesAndModels();
    keys({'n', 'n', 'n', 'n', 'y'}); // rows 1 to 5
    keys({'n', 'y'});                // reopen the last file: No; Program Manager: Yes
    keys({'n', 'n', 'n', 'n'});      // rows 6, 7, 8, 10
    keys({'y'});
    // An editor text the Windows stage keeps (it asks for them only without sdkpaint.exe).
    const char icons[] = "C:\\PAINT\\ICONS.EXE";
    char*& kept = dialogue.windows.editorPaths[kEditorIcon];
    kept = static_cast<char*>(allocate(sizeof icons));
    std::memcpy(kept, icons, sizeof icons);
    ASSERT_TRUE(run());
    EXPECT_STREQ(config.windowsDirectory, "C:\\WINDOWS");
    EXPECT_NE(config.clusterBytes, 0);
    EXPECT_EQ(config.clusterBytes, dialogue.drives.clusterBytes);
    EXPECT_EQ(config.summarySet.value(), dialogue.summarySet.value());
    EXPECT_NE(config.summarySet.value(), 0);
    EXPECT_EQ(config.autoOpen, 0);
    EXPECT_EQ(config.updateProgramManager, 1);
    EXPECT_STREQ(config.editorPaths[kEditorBitmap], "");
    EXPECT_STREQ(config.editorPaths[kEditorIcon], icons);
    EXPECT_STREQ(config.editorPaths[kEditorCursor], "");
    for (char* path : dialogue.windows.editorPaths) EXPECT_EQ(path, nullptr);
}

TEST_F(DialogueTest, ShortageAnsweredYesRestartsThePassFromTheDrives) {
    ::setenv("VLMSETUP_DRIVE_SIZE_C", "3000000", 1); // about 2900 Kb
    dos::initDrives();
    welcome();
    drivesAndModels();
    keys({'y'}); // row 1: 4808 Kb
    keys({'y'}); // reselect
    drivesAndModels();
    options("nnnnnnnnn", 'y');
    ASSERT_TRUE(run());
    EXPECT_EQ(count("Insufficient free disk space"), 1u);
    EXPECT_EQ(config.selection, kCpu | SEL_CONFIRMED);
    EXPECT_EQ(config.requiredKb, 160);
    // The second pass starts with the drive questions and a fresh estimate.
    const Screen* shortage = find("Insufficient free disk space");
    const Screen* again = find("Select Source Drive", indexOf(shortage));
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->shows("Required :"));
    EXPECT_EQ(required(*find(titleOf(1), indexOf(again))), " 160 Kb");
}

// The shortage question stands beside the estimate that is short, the answer that made it
// short counted in.
TEST_F(DialogueTest, TheShortageQuestionShowsTheEstimateItWasFoundWith) {
    ::setenv("VLMSETUP_DRIVE_SIZE_C", "3000000", 1);
    dos::initDrives();
    welcome();
    drivesAndModels();
    keys({'y', 'n'}); // row 1, then go on
    options("nnnnnnnn", 'y');
    ASSERT_TRUE(run());
    const Screen* shortage = find("Insufficient free disk space");
    ASSERT_NE(shortage, nullptr);
    EXPECT_EQ(required(*shortage),
              " " + std::to_string(selectionKb(kCpu | OPT_DOS16 | SEL_COMMON)) + " Kb");
    EXPECT_GT(selectionKb(kCpu | OPT_DOS16 | SEL_COMMON), 2929) << "short on about 2929 Kb";
}

TEST_F(DialogueTest, ShortageAnsweredNoStopsTheCheckForThePassOnly) {
    ::setenv("VLMSETUP_DRIVE_SIZE_C", "3000000", 1);
    dos::initDrives();
    welcome();
    drivesAndModels();
    keys({'y', 'n'});                               // row 1, then go on
    keys({'y', 'y', 'n', 'n', 'n', 'y', 'n', 'n'}); // rows 2 to 10, all short
    keys({'n', 'n'});                               // final No, then reselect
    drivesAndModels();
    keys({'y', 'n'}); // warned again, go on
    options("nnnnnnnn", 'y');
    ASSERT_TRUE(run());
    EXPECT_EQ(count("Insufficient free disk space"), 2u);
    EXPECT_EQ(config.selection, kCpu | OPT_DOS16 | SEL_COMMON | SEL_CONFIRMED);
    EXPECT_EQ(config.requiredKb, selectionKb(config.selection));
}

// A destination without a single free byte (or less than one Kb) is short of space like any
// other; only the user's No switches the check off.
class NoFreeSpaceTest : public DialogueTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NoFreeSpaceTest, StillGetsTheShortageQuestion) {
    ::setenv("VLMSETUP_DRIVE_SIZE_C", GetParam(), 1);
    dos::initDrives();
    welcome();
    drivesAndModels();
    keys({'n', 'n'}); // row 1 No: the 160 Kb of the base are still short; go on
    options("nnnnnnnn", 'y');
    ASSERT_TRUE(run());
    EXPECT_EQ(count("Insufficient free disk space"), 1u);
    EXPECT_EQ(config.selection, kCpu | SEL_CONFIRMED);
}

INSTANTIATE_TEST_SUITE_P(Capacities, NoFreeSpaceTest, ::testing::Values("0", "1023"));

// A base directory that names an existing file is refused: the warning, and the pass starts
// again from the drive questions with the text as it was typed.
TEST_F(DialogueTest, ABaseDirectoryNamingAFileWarnsAndStartsThePassAgain) {
    welcome();
    keys({'a', 'c', kCtrlEnd});
    type("windows\\win.ini");
    keys({kEnter});
    keys({' '}); // the warning
    keys({'a', 'c', kCtrlEnd});
    type("velmora");
    keys({kEnter, 'e'});
    options("nnnnnnnnn", 'y');
    ASSERT_TRUE(run());
    const Screen* warning = find("Unable to create directory");
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(count("Unable to create directory"), 1u);
    const Screen* again = find("Select Source Drive", indexOf(warning));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(find("\\windows\\win.ini", indexOf(again)) != nullptr) << "the text stays";
    EXPECT_STREQ(config.destinationPath, "c:\\velmora");
    EXPECT_TRUE(std::filesystem::is_regular_file(root_ / "c" / "WINDOWS" / "WIN.INI"));
}

TEST_F(DialogueTest, NoToTheFinalAndToExitReselectsWithEverythingCleared) {
    welcome();
    keys({'a', 'c', kEnter, 'a', 'e'}); // all memory models
    options("ynnnnnnnn", 'n');
    keys({'n'}); // do not exit
    drivesAndModels();
    options("nnnnnnnnn", 'y');
    ASSERT_TRUE(run());
    const Screen* exitQuestion = find("Do you want to exit ?");
    ASSERT_NE(exitQuestion, nullptr);
    EXPECT_TRUE(exitQuestion->shows("(Choose 'N' to reselect options)"));
    EXPECT_EQ(config.selection, kCpu | SEL_CONFIRMED);
    EXPECT_EQ(config.requiredKb, 160);
    EXPECT_EQ(config.summarySet.value(), 0);
    // The model menu of the second pass shows no check mark.
    const Screen* models = find("Libraries to Install", indexOf(exitQuestion));
    ASSERT_NE(models, nullptr);
    for (const std::string& r : models->rows) EXPECT_EQ(r.find(char(0xFB)), std::string::npos);
}

// A directory along the base directory that cannot be made (a file stands there) is named
// in the warning, and the pass starts again.
TEST_F(DialogueTest, ADirectoryThatCannotBeCreatedIsNamedAndRestartsThePass) {
    std::ofstream(root_ / "c" / "none") << "a file";
    welcome();
    keys({'a', 'c'});
    type("none\\velmora");
    keys({kEnter});
    keys({' '}); // the warning
    keys({'a', 'c', kCtrlEnd});
    type("velmora");
    keys({kEnter, 'e'});
    options("nnnnnnnnn", 'y');
    ASSERT_TRUE(run());
    EXPECT_EQ(count("Unable to create directory c:\\none"), 1u);
    EXPECT_EQ(count("Unable to create directory"), 1u);
    EXPECT_STREQ(config.destinationPath, "c:\\velmora");
    EXPECT_TRUE(std::filesystem::is_directory(root_ / "c" / "velmora"));
}

// A base directory below directories that are not there yet: they are made on the way.
TEST_F(DialogueTest, ANestedBaseDirectoryIsMadeWithItsParents) {
    welcome();
    keys({'a', 'c', kCtrlEnd});
    type("tools\\velmora");
    keys({kEnter, 'e'});
    options("nnnnnnnnn", 'y');
    ASSERT_TRUE(run());
    EXPECT_EQ(count("Unable to create directory"), 0u);
    EXPECT_EQ(count("Select Source Drive"), 1u) << "one pass";
    EXPECT_STREQ(config.destinationPath, "c:\\tools\\velmora");
    EXPECT_EQ(config.destinationDepth, 2);
    EXPECT_TRUE(std::filesystem::is_directory(root_ / "c" / "tools" / "velmora"));
}

// Insert mode inserts in the base directory as offered: the padding blanks leave the text
// before the edit, so the field has room.
TEST_F(DialogueTest, InsertModeInsertsInTheOfferedBaseDirectory) {
    constexpr std::uint16_t kInsert = 0x5200;
    welcome();
    keys({'a', 'c', kInsert});
    type("tools\\");
    keys({kEnter, 'e'});
    options("nnnnnnnnn", 'y');
    ASSERT_TRUE(run());
    EXPECT_STREQ(config.destinationPath, "c:\\tools\\velmora");
    EXPECT_STREQ(dialogue.drives.baseDirectory, "\\tools\\velmora");
}

TEST_F(DialogueTest, TheSourceDriveIsAskedBeforeTheDestinationWithABeepEach) {
    welcome();
    keys({'a'});
    keys({'c', kEnter, 'e'});
    options("nnnnnnnnn", 'y');
    ASSERT_TRUE(run());
    const Screen* destination = find("Select Destination Drive");
    ASSERT_NE(destination, nullptr);
    EXPECT_LT(indexOf(find("Select Source Drive")), indexOf(destination));
    EXPECT_GE(machine.beeps(), 2);
}

using DialogueDeathTest = DialogueTest;

TEST_F(DialogueDeathTest, YesToExitEndsTheProgramWithStatus1) {
    EXPECT_EXIT(
        {
            welcome();
            drivesAndModels();
            options("nnnnnnnnn", 'n');
            keys({'y'});
            runOptionDialogue(config);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST_F(DialogueDeathTest, AScreenWithoutMemoryEndsTheProgram) {
    EXPECT_EXIT(
        {
            failAllocationsAfter(0);
            runOptionDialogue(config);
        },
        ::testing::ExitedWithCode(1), "");
}

} // namespace
} // namespace vlm::test
