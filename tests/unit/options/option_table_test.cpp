/*
 * Pins down the option data and the counting that rests on it. The texts, line counts and sizes
 * are written out by hand, so a change in a row, a prompt or a table cell shows up as a mismatch.
 * The size checks build on each other: single cells and totals first, then whole selections worked
 * by hand, then proof that the separate amounts sum to countSelection. The last check passes in a
 * table of its own to show that the count follows its arguments.
 */
#include "options/option_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vlm;

// Splits text at line breaks. A break at the very end does not start another line, so "a\nb\n" and
// "a\nb" both give two lines, while an empty line in the middle is kept as an empty string.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
        lines.push_back(text.substr(start, at - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

TEST(SelectionBits, LayoutOfTheMask) {
    // The order of this list is what is tested: the constant at index i must be 1 << i.
    // OPT_DEBUGGER at index 8 is therefore 0x100 and SEL_MODEL_VIRTUAL at index 19 is 0x80000, the
    // highest bit in use here.
    const std::uint32_t bits[] = {
        SEL_WINDOWS_DIR, SEL_COMMON,       OPT_DOS16,         OPT_DOS32,       OPT_OS2,
        OPT_EXTENDER286, OPT_WINDOWS,      OPT_LIBSRC,        OPT_DEBUGGER,    OPT_TOOLKIT,
        OPT_NUMERIC,     OPT_HELP,         SEL_CONFIRMED,     SEL_CPU286,      SEL_CPU386,
        SEL_MODEL_SMALL, SEL_MODEL_MEDIUM, SEL_MODEL_COMPACT, SEL_MODEL_LARGE, SEL_MODEL_VIRTUAL,
    };
    for (std::size_t i = 0; i < std::size(bits); ++i) EXPECT_EQ(bits[i], 1u << i) << i;
}

TEST(OptionTexts, TitlesAndCentredPrompts) {
    const struct {
        const char* title;
        const char* prompt;
    } expected[kOptionCount] = {
        {"DOS 16-bit compiler", "      DOS 16-bit compiler ?"},
        {"DOS 32-bit target", "       DOS 32-bit target ?"},
        {"OS/2 compiler", "         OS/2 compiler ?"},
        {"286 DOS extender", "       286 DOS extender ?"},
        {"Windows tools", "         Windows tools ?"},
        {"Runtime sources", "        Runtime sources ?"},
        {"Symbolic debugger", "       Symbolic debugger ?"},
        {"Container toolkit", "       Container toolkit ?"},
        {"Matrix library", "        Matrix library ?"},
        {"Hypertext manuals", "       Hypertext manuals ?"},
    };
    for (int i = 0; i < kOptionCount; ++i) {
        const OptionRow& row = optionRows[i];
        SCOPED_TRACE(row.title);
        EXPECT_STREQ(row.title, expected[i].title);
        EXPECT_STREQ(row.prompt, expected[i].prompt);
        EXPECT_LE(std::strlen(row.title), kTitleMax);
        EXPECT_LE(std::strlen(row.prompt), kPromptMax);

        // The rule: (33 - length of title and " ?") / 2 blanks, then title and " ?".
        std::string prompt = row.prompt;
        std::string tail = std::string(row.title) + " ?";
        // For "DOS 16-bit compiler" the tail is 19 + 2 = 21 characters, which leaves (33 - 21) / 2
        // = 6 blanks.
        std::size_t blanks = (33 - tail.size()) / 2;
        EXPECT_EQ(prompt, std::string(blanks, ' ') + tail);
        // Centred under the first question line, to within half a column.
        int left = int(blanks), right = 33 - int(blanks + tail.size());
        EXPECT_TRUE(right == left || right == left + 1);
        // Ties the centring width to the lead text, so that changing the length of one without the
        // other fails here.
        EXPECT_EQ(kQuestionLead.size() + 6, kCentringWidth);
    }
    // The rule also holds for titles of other lengths.
    EXPECT_EQ(std::string(makePrompt("").text), std::string(15, ' ') + " ?");
    // Twenty letters make a tail of 22, so (33 - 22) / 2 gives 5 blanks.
    EXPECT_STREQ(makePrompt("ABCDEFGHIJKLMNOPQRST").text, "     ABCDEFGHIJKLMNOPQRST ?");
}

// Each line begins with a blank and has at most 70 characters.
void expectHelpShape(const char* help, std::size_t lineCount, bool endsWithBreak) {
    // A failed ASSERT leaves this helper but not the test that called it, so the next text is
    // still checked. It must come first because a std::string cannot be built from null.
    ASSERT_NE(help, nullptr);
    std::string text = help;
    std::vector<std::string> lines = linesOf(text);
    EXPECT_EQ(lines.size(), lineCount);
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), kHelpLineMax) << line;
        // Guards the two checks below: line[0] and back() need at least one character.
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line[0], ' ') << line;
        EXPECT_NE(line.back(), ' ') << line;
    }
    EXPECT_EQ(!text.empty() && text.back() == '\n', endsWithBreak);
}

TEST(OptionTexts, HelpTextsKeepTheirLineCountsAndWidth) {
    // In the order of optionRows; a reordered row needs its count moved with it.
    const std::size_t lineCounts[kOptionCount] = {6, 5, 2, 3, 7, 6, 10, 6, 6, 3};
    for (int i = 0; i < kOptionCount; ++i) {
        SCOPED_TRACE(optionRows[i].title);
        expectHelpShape(optionRows[i].help, lineCounts[i], true);
    }
    expectHelpShape(questionList[0].help, 5, false);
    expectHelpShape(questionList[11].help, 6, false);
}

TEST(OptionTexts, QuestionList) {
    EXPECT_STREQ(questionList[0].prompt, "");
    for (int k = 1; k <= kOptionCount; ++k) {
        // EXPECT_EQ compares the pointers, not the characters: a question must share its row's
        // text instead of holding a second copy that could drift from it.
        EXPECT_EQ(questionList[k].prompt, optionRows[k - 1].prompt) << k;
        EXPECT_EQ(questionList[k].help, optionRows[k - 1].help) << k;
    }
    EXPECT_STREQ(questionList[11].prompt, "   Do you wish to continue\n"
                                          "   with selected installation ?");
    std::string help = questionList[11].help;
    EXPECT_NE(help.find("'N'"), std::string::npos);
    EXPECT_NE(help.find("'No'"), std::string::npos);
    EXPECT_NE(help.find("'Y'"), std::string::npos);
    EXPECT_NE(help.find("'Yes'"), std::string::npos);
    EXPECT_NE(help.find("disk space"), std::string::npos);

    // A walk that stops at the end marker would stop early if a real question looked like one. The
    // first question is the one to watch, since its prompt is empty.
    for (int k = 0; k < kQuestionCount; ++k) EXPECT_FALSE(isEndMarker(questionList[k])) << k;
    EXPECT_TRUE(isEndMarker(questionList[kQuestionCount]));
}

TEST(OptionTexts, SummaryLines) {
    EXPECT_STREQ(summaryLines[0], " Highlighted Options");
    EXPECT_STREQ(summaryLines[1], "  will be installed");
    EXPECT_EQ(std::string(summaryLines[2]), std::string(19, '-'));
    // Three heading lines come first, so row i stands at index i + 3. Row i also belongs to option
    // bit i + 2: the debugger, bit 8, is row 6 and index 9.
    for (int i = 0; i < kOptionCount; ++i)
        EXPECT_STREQ(summaryLines[3 + i], optionRows[i].title) << i;
    // Option bit k is summary line k + 2 (1-based).
    EXPECT_STREQ(summaryLines[(8 + 2) - 1], "Symbolic debugger"); // OPT_DEBUGGER is bit 8
}

TEST(SizeTables, CellsPrintedByTheConfigurationTable) {
    // Spot checks of cells the other checks below do not reach.
    EXPECT_EQ(kbTable[0][5], 1952);
    EXPECT_EQ(kbTable[5][5], 2684);
    EXPECT_EQ(kbTable[1][0], 1412);
    EXPECT_EQ(kbTable[8][5], 284);
    EXPECT_EQ(archiveTable[0][5], 8);
    EXPECT_EQ(archiveTable[5][5], 2);
    // Row 4 belongs to the matrix library. It is zero in both tables, which is why choosing that
    // option changes neither the kilobytes nor the archives.
    for (int c = 0; c < kTableColumns; ++c) {
        EXPECT_EQ(kbTable[4][c], 0);
        EXPECT_EQ(archiveTable[4][c], 0);
    }
    long kbSum = 0, archiveSum = 0;
    for (int r = 0; r < kTableRows; ++r)
        for (int c = 0; c < kTableColumns; ++c)
            kbSum += kbTable[r][c], archiveSum += archiveTable[r][c];
    // The totals catch a change in a cell that no other check reads, unless two changes cancel
    // out.
    EXPECT_EQ(kbSum, 21219);
    // Addresses are compared because optionTable must refer to the tables themselves, not to
    // copies of them.
    EXPECT_EQ(&optionTable.kbTable, &kbTable);
    EXPECT_EQ(&optionTable.archiveTable, &archiveTable);
    EXPECT_EQ(optionTable.questions, questionList);
    EXPECT_EQ(archiveSum, 58);
}

// A 386 carries the 286 bit as well, so it collects the 286 parts and then its own: 1300 + 724 for
// DOS 16.
constexpr std::uint32_t k386 = SEL_CPU286 | SEL_CPU386;
constexpr std::uint32_t kAllModels =
    SEL_MODEL_SMALL | SEL_MODEL_MEDIUM | SEL_MODEL_COMPACT | SEL_MODEL_LARGE | SEL_MODEL_VIRTUAL;

TEST(SizeTables, CountingRuleOnHandWorkedSelections) {
    // Expected kilobytes start from the fixed 160; archives start from 0. The 6208 case is 160 +
    // 1680 + 944 + 1300 + 724 for the base, DOS 16, shared and processor parts, then 460 + 380 for
    // the debugger and 264 + 296 for the two models. Models cost nothing until a platform that has
    // parts for them is chosen.
    const struct {
        const char* what;
        std::uint32_t selection;
        std::int32_t kb;
        std::int16_t archives;
    } cases[] = {
        {"nothing", 0, 160, 0},
        {"bits that count nothing", SEL_WINDOWS_DIR | SEL_CONFIRMED | 0xFFF00000u | k386, 160, 0},
        {"models alone", kAllModels, 160, 0},
        {"386, DOS 16, common, debugger, Small and Large",
         k386 | OPT_DOS16 | SEL_COMMON | OPT_DEBUGGER | SEL_MODEL_SMALL | SEL_MODEL_LARGE, 6208,
         15},
        {"shared part", SEL_COMMON, 160 + 944, 1},
        {"DOS 16 on an 8086", OPT_DOS16, 160 + 1680, 5},
        {"DOS 16 on a 286", OPT_DOS16 | SEL_CPU286, 160 + 1680 + 1300, 5 + 3},
        {"DOS 16 on a 386", OPT_DOS16 | k386, 160 + 1680 + 1300 + 724, 5 + 3 + 2},
        {"Virtual with OS/2 and Windows", SEL_MODEL_VIRTUAL | OPT_OS2 | OPT_WINDOWS,
         160 + 1464 + 1952, 4 + 8},
        {"Virtual with DOS 16", SEL_MODEL_VIRTUAL | OPT_DOS16, 160 + 1680 + 304, 5 + 1},
        {"models give nothing for DOS 32 and the extender",
         kAllModels | OPT_DOS32 | OPT_EXTENDER286, 160 + 451 + 144, 3 + 1},
        {"all models with Windows", kAllModels | OPT_WINDOWS, 160 + 1952 + 264 + 284 + 288 + 304,
         8 + 4},
        {"matrix library costs nothing", OPT_NUMERIC | OPT_DOS16 | OPT_WINDOWS, 160 + 1680 + 1952,
         5 + 8},
        {"debugger on a 286 without DOS 16", OPT_DEBUGGER | SEL_CPU286, 160 + 460 + 380, 1 + 1},
        {"debugger on a 386 without DOS 16", OPT_DEBUGGER | k386, 160 + 460 + 380, 1 + 1},
        {"debugger on an 8086", OPT_DEBUGGER, 160 + 460, 1},
        {"add-on extras follow the platforms", OPT_LIBSRC | OPT_DOS32 | OPT_OS2 | OPT_WINDOWS,
         160 + 1412 + 476 + 20 + 52 + 451 + 1464 + 1952, 2 + 1 + 1 + 1 + 3 + 4 + 8},
        {"toolkit with OS/2", OPT_TOOLKIT | OPT_OS2, 160 + 1100 + 272 + 1464, 2 + 1 + 4},
        {"manuals with Windows", OPT_HELP | OPT_WINDOWS, 160 + 864 + 2684 + 1952, 1 + 2 + 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(selectionKb(c.selection), c.kb) << c.what;
        EXPECT_EQ(selectionArchives(c.selection), c.archives) << c.what;
    }
}

// The dialogue adds the amounts one answer at a time; their sum is the whole count.
TEST(SizeTables, AmountsAddUpToTheCount) {
    // Leaves out DOS 32, the extender and the matrix library, but has both processor bits, so both
    // processor amounts below take part.
    const std::uint32_t s = k386 | SEL_COMMON | OPT_DOS16 | OPT_OS2 | OPT_WINDOWS | OPT_LIBSRC |
                            OPT_DEBUGGER | OPT_TOOLKIT | OPT_HELP | kAllModels;
    for (const SizeTable* t : {&kbTable, &archiveTable}) {
        std::int32_t sum = 0;
        // Starts at bit 1, so the shared part is added here along with the platforms.
        for (int b = 1; b <= kLastPlatformBit; ++b)
            if (s & (1u << b)) sum += platformAmount(*t, b, s);
        for (int b = kFirstAddOnBit; b <= kLastAddOnBit; ++b)
            if (s & (1u << b)) sum += addOnAmount(*t, b, s);
        // The processor parts hang on a processor bit together with an option, so neither loop has
        // counted them.
        sum += dos16ProcessorAmount(*t, s) + debuggerProcessorAmount(*t, s);
        EXPECT_EQ(sum, countSelection(*t, s));
    }
    // countSelection leaves out the fixed base, and selectionKb adds it.
    EXPECT_EQ(countSelection(kbTable, s) + BASE_KB, selectionKb(s));
}

// A non-zero row 9 would be counted like every other add-on: the rule reads the table.
TEST(SizeTables, TheRuleReadsWhateverTableItIsGiven) {
    // Starts all zero, and the cells get different powers of ten so that the sum tells which were
    // read: 10 + 1 + 100 = 111. Column 0 is the option's own amount; the other two count only with
    // their platform.
    SizeTable t{};
    t[4][0] = 10;
    t[4][1] = 1;   // with OPT_DOS16
    t[4][5] = 100; // with OPT_WINDOWS
    EXPECT_EQ(countSelection(t, OPT_NUMERIC), 10);
    EXPECT_EQ(countSelection(t, OPT_NUMERIC | OPT_DOS16 | OPT_WINDOWS), 111);
    // Without OPT_NUMERIC its row is not read, even though both platforms are chosen.
    EXPECT_EQ(countSelection(t, OPT_DOS16 | OPT_WINDOWS), 0);
}

} // namespace
