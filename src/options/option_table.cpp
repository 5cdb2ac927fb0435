/*
 * Holds the dialogue's texts and the arithmetic that turns a selection into a Kb figure or an
 * archive count. The text tables are parallel views of the same titles, prompts and helps, tied to
 * selection bits by position alone, so an option added or moved must change in all of them. The
 * counting functions read whichever size table they are handed: countSelection walks the chosen
 * bits and sums the smaller amounts, and selectionKb and selectionArchives apply it to the two
 * built-in tables. Nothing here keeps state between calls.
 */
#include "options/option_table.h"

namespace vlm {

namespace {

// Help texts: each line begins with a blank and has at most 70 characters. The option
// helps end with a line break, which leaves an empty last line in their window for the
// size sentence added below them.

constexpr const char* kModelsHelp =
    " The 16-bit libraries exist once for every memory model: Small,\n"
    " Medium, Compact, Large and Virtual. Each model has its own set of\n"
    " libraries, so you can save disk space by installing only the models\n"
    " you intend to use. Pick a model to mark or unmark it, or pick All\n"
    " memory models, then choose accEpt & continue.";

// The protected-mode sentence matches dos16ProcessorAmount, which adds a part only for a processor
// bit present in the selection.
constexpr const char* kDos16Help =
    " The 16-bit DOS system: the C++ compiler, the linker, the librarian,\n"
    " the standard C and C++ libraries with their header files, and the\n"
    " development environment with its editor, project manager and make.\n"
    " Versions of the compiler that run in 286 or 386 protected mode, and\n"
    " so can compile larger programs, are installed only when this\n"
    " computer has a processor able to run them.\n";

constexpr const char* kDos32Help =
    " Adds 32-bit code generation to the compiler, for programs that use\n"
    " the flat 32-bit memory of 386 and later processors.\n"
    " Includes the 32-bit run-time libraries and a 32-bit DOS extender,\n"
    " which lets the programs you build run under plain DOS with all of\n"
    " the memory of the machine.\n";

constexpr const char* kOs2Help =
    " Builds programs for OS/2: support for OS/2 executables and dynamic\n"
    " link libraries, with the OS/2 run-time libraries and headers.\n";

constexpr const char* kExtender286Help =
    " A 16-bit protected-mode DOS extender. Programs built with the 16-bit\n"
    " compiler can then use all of the memory of an 80286 or later\n"
    " processor instead of the first 640 Kb.\n";

constexpr const char* kWindowsHelp =
    " Everything needed to write programs for Microsoft Windows: the\n"
    " Windows libraries and header files, the resource compiler, and\n"
    " utilities for building and examining Windows programs.\n"
    " Also installs WindowsMAKER, a dialog editor and prototyping tool\n"
    " with which you design the windows, menus and dialogs of a program\n"
    " and have their source code written for you.\n"
    " The product's group is added to the Windows Program Manager.\n";

// This option is row 6, so selection bit 7 and an add-on: its amount grows with the chosen
// platform bits through addOnAmount, as the last sentence tells the user.
constexpr const char* kLibSrcHelp =
    " The source code of the C and C++ run-time libraries. It shows how\n"
    " the library functions work, helps when debugging calls into the\n"
    " library, and lets you rebuild the libraries with options of your\n"
    " own.\n"
    " The source of the 32-bit libraries is installed only when the DOS\n"
    " 32-bit target is chosen as well.\n";

constexpr const char* kDebuggerHelp =
    " The symbolic debuggers. They run your program step by step at the\n"
    " source level, show and change variables, stop at breakpoints,\n"
    " watch expressions and show the calls that led to the current line.\n"
    " Only the debuggers for the platforms you chose are installed: the\n"
    " DOS debugger with the 16-bit DOS compiler, the 32-bit debugger with\n"
    " the DOS 32-bit target, the OS/2 debugger with the OS/2 compiler and\n"
    " the Windows debugger with the Windows tools.\n"
    " The versions that run in 286 or 386 protected mode, leaving more\n"
    " memory for the program being debugged, are installed only with the\n"
    " 16-bit DOS compiler and on a processor able to run them.\n";

constexpr const char* kToolkitHelp =
    " A class library of containers: lists, stacks, queues, sets, bags,\n"
    " dictionaries, vectors and trees, as templates and as classes that\n"
    " hold objects derived from a common base class.\n"
    " The complete source code of the library is included.\n"
    " Files specific to OS/2 or to 32-bit code are installed only when\n"
    " the OS/2 compiler or the DOS 32-bit target is chosen.\n";

constexpr const char* kNumericHelp =
    " An array and matrix class library for numerical work: vectors and\n"
    " matrices of integer, real and complex numbers with the usual\n"
    " arithmetic, solution of linear equations, inversion and the common\n"
    " decompositions.\n"
    " Arrays may have any number of dimensions; index checks can be\n"
    " switched on while testing and off for speed.\n";

constexpr const char* kHelpHelp =
    " The manuals of the product as hypertext, to be read with the online\n"
    " help viewer from DOS or from the development environment. Only the\n"
    " manuals for the parts you chose are installed.\n";

// No closing line break here, unlike the option helps: askOption prints a figure only for entries
// 1 to 10, and this is entry 11.
constexpr const char* kContinueHelp =
    " The options you have chosen are highlighted in the list on the\n"
    " right. Installing them needs the disk space shown below.\n"
    " Answer 'N' or click 'No' if the selection is not what you want: you\n"
    " can then choose between leaving the installation and selecting the\n"
    " options again.\n"
    " Answer 'Y' or click 'Yes' to go on with the installation.";

// Brings its own line break because askOption shows it as it stands, without putting kQuestionLead
// in front.
constexpr const char* kContinuePrompt = "   Do you wish to continue\n"
                                        "   with selected installation ?";

} // namespace

// Element i is row i + 1 and selection bit i + 2: element 6, the symbolic debugger, is row 7 and
// bit 8. The pointers refer to the constant title and prompt arrays. Passing data() on as a C
// string works because each title views a whole literal, terminator included.
const OptionRow optionRows[kOptionCount] = {
    {kOptionTitles[0].data(), kOptionPrompts[0].text, kDos16Help},
    {kOptionTitles[1].data(), kOptionPrompts[1].text, kDos32Help},
    {kOptionTitles[2].data(), kOptionPrompts[2].text, kOs2Help},
    {kOptionTitles[3].data(), kOptionPrompts[3].text, kExtender286Help},
    {kOptionTitles[4].data(), kOptionPrompts[4].text, kWindowsHelp},
    {kOptionTitles[5].data(), kOptionPrompts[5].text, kLibSrcHelp},
    {kOptionTitles[6].data(), kOptionPrompts[6].text, kDebuggerHelp},
    {kOptionTitles[7].data(), kOptionPrompts[7].text, kToolkitHelp},
    {kOptionTitles[8].data(), kOptionPrompts[8].text, kNumericHelp},
    {kOptionTitles[9].data(), kOptionPrompts[9].text, kHelpHelp},
};

// Entry k repeats the prompt and help of optionRows[k - 1] for k from 1 to 10. Leaving an entry
// out would still compile: the elements without initialisers become null, and the list would seem
// to end early for a reader that stops at isEndMarker.
const Question questionList[kQuestionCount + 1] = {
    {"", kModelsHelp},
    {kOptionPrompts[0].text, kDos16Help},
    {kOptionPrompts[1].text, kDos32Help},
    {kOptionPrompts[2].text, kOs2Help},
    {kOptionPrompts[3].text, kExtender286Help},
    {kOptionPrompts[4].text, kWindowsHelp},
    {kOptionPrompts[5].text, kLibSrcHelp},
    {kOptionPrompts[6].text, kDebuggerHelp},
    {kOptionPrompts[7].text, kToolkitHelp},
    {kOptionPrompts[8].text, kNumericHelp},
    {kOptionPrompts[9].text, kHelpHelp},
    {kContinuePrompt, kContinueHelp},
    {nullptr, nullptr},
};

const char* const summaryLines[kSummaryLineCount] = {
    " Highlighted Options",  "  will be installed",   "-------------------",
    kOptionTitles[0].data(), kOptionTitles[1].data(), kOptionTitles[2].data(),
    kOptionTitles[3].data(), kOptionTitles[4].data(), kOptionTitles[5].data(),
    kOptionTitles[6].data(), kOptionTitles[7].data(), kOptionTitles[8].data(),
    kOptionTitles[9].data(),
};

// Only pointers and references to the tables above and the two size tables. The array lengths are
// lost here, so readers need the count constants or the end marker.
const OptionTable optionTable = {optionRows, questionList, summaryLines, kbTable, archiveTable};

namespace {

// bit must lie in 0 to 31; a shift by 32 or more is undefined for this type.
constexpr bool has(std::uint32_t s, int bit) {
    return (s >> bit) & 1u;
}

// Table rows of the counting rule.
constexpr int kPlatformRow = 0;
// Sits between the add-on rows 1 to 5 and the model rows. Its columns have two users: 0 and 1
// belong to the 16-bit compiler, 2 and 3 to the debugger.
constexpr int kProcessorRow = 6;
constexpr int kFirstModelRow = 7;

} // namespace

// Does not test whether bit itself is chosen; countSelection does that before calling. For bit 2
// with models 0 and 2 chosen the result is t[0][1] + t[7][1] + t[9][1]. The sum is 32 bits wide
// although the table entries are 16-bit.
std::int32_t platformAmount(const SizeTable& t, int bit, std::uint32_t s) {
    std::int32_t amount = t[kPlatformRow][bit - 1];
    // A memory model has no amount of its own and counts only through a platform, so a selection
    // of nothing but model bits comes to 0.
    for (int m = 0; m < kModelCount; ++m)
        if (has(s, kFirstModelBit + m)) amount += t[kFirstModelRow + m][bit - 1];
    return amount;
}

// Row 0 is taken by the platforms, so add-on bits 7 to 11 map to rows 1 to 5; a bit below 6 would
// index before the table. For bit 8 with platform bits 3 and 4 chosen the result is t[2][0] +
// t[2][2] + t[2][3].
std::int32_t addOnAmount(const SizeTable& t, int bit, std::uint32_t s) {
    const std::int16_t* row = t[bit - 6];
    std::int32_t amount = row[0];
    for (int p = kFirstPlatformBit; p <= kLastPlatformBit; ++p)
        if (has(s, p)) amount += row[p - 1];
    return amount;
}

// The two processor bits are tested separately, so a selection carrying both adds both parts.
// Whether the compiler is chosen at all is the caller's test.
std::int32_t dos16ProcessorAmount(const SizeTable& t, std::uint32_t s) {
    std::int32_t amount = 0;
    if (s & SEL_CPU286) amount += t[kProcessorRow][0];
    if (s & SEL_CPU386) amount += t[kProcessorRow][1];
    return amount;
}

// Works like dos16ProcessorAmount, two columns further on in the same row.
std::int32_t debuggerProcessorAmount(const SizeTable& t, std::uint32_t s) {
    std::int32_t amount = 0;
    if (s & SEL_CPU286) amount += t[kProcessorRow][2];
    if (s & SEL_CPU386) amount += t[kProcessorRow][3];
    return amount;
}

// An amount depends on other bits of s: platforms on the models, add-ons on the platforms. A
// caller that adds amounts one by one reaches this total only if the model and processor bits are
// set first and the platforms are settled before the add-ons.
std::int32_t countSelection(const SizeTable& t, std::uint32_t s) {
    std::int32_t total = 0;
    // Starts at bit 1, which has no option row but is counted by the platform rule like the
    // others.
    for (int b = 1; b <= kLastPlatformBit; ++b)
        if (has(s, b)) total += platformAmount(t, b, s);
    // Added apart from the loops because neither platformAmount nor addOnAmount reads the
    // processor row.
    if (s & OPT_DOS16) total += dos16ProcessorAmount(t, s);
    for (int b = kFirstAddOnBit; b <= kLastAddOnBit; ++b)
        if (has(s, b)) total += addOnAmount(t, b, s);
    if (s & OPT_DEBUGGER) total += debuggerProcessorAmount(t, s);
    return total;
}

// BASE_KB comes in here and not in countSelection, so an empty selection needs exactly BASE_KB
// while its archive count is 0.
std::int32_t selectionKb(std::uint32_t selection) {
    return BASE_KB + countSelection(kbTable, selection);
}

// The 32-bit total is narrowed, so the table's sums have to stay within 32767.
std::int16_t selectionArchives(std::uint32_t selection) {
    return static_cast<std::int16_t>(countSelection(archiveTable, selection));
}

} // namespace vlm
