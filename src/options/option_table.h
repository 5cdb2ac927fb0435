// The built-in option table: the ten installable options with their questions and help
// texts, the dialogue's question list, the summary list, and the one counting rule both
// size tables use. The selection bits and the size tables themselves are the disk set's
// (archive/option_masks.h, archive/size_tables.h), which vlmpack checks a disk set against.
#pragma once

#include "archive/option_masks.h"
#include "archive/size_tables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vlm {

// Text limits of the option texts.
inline constexpr std::size_t kTitleMax = 20;    // summary list from column 55 to the edge
inline constexpr std::size_t kPromptMax = 28;   // width of the question box
inline constexpr std::size_t kHelpLineMax = 70; // help window width
// The first question line; prompts are centred under it.
inline constexpr std::string_view kQuestionLead = " Do you want to install the";
inline constexpr std::size_t kCentringWidth = 33;

// A prompt: the title and " ?", preceded by (33 - that length) / 2 blanks.
struct PromptText {
    char text[kPromptMax + 1];
};

constexpr PromptText makePrompt(std::string_view title) {
    PromptText prompt{};
    std::size_t length = title.size() + 2;
    std::size_t blanks = length < kCentringWidth ? (kCentringWidth - length) / 2 : 0;
    std::size_t at = 0;
    auto put = [&](char c) {
        if (at < kPromptMax) prompt.text[at++] = c;
    };
    for (std::size_t i = 0; i < blanks; ++i) put(' ');
    for (char c : title) put(c);
    put(' ');
    put('?');
    prompt.text[at] = '\0';
    return prompt;
}

inline constexpr int kOptionCount = 10;

// The option titles, row 1 to row 10 (option bits 2 to 11).
inline constexpr std::array<std::string_view, kOptionCount> kOptionTitles = {
    "DOS 16-bit compiler", "DOS 32-bit target", "OS/2 compiler",     "286 DOS extender",
    "Windows tools",       "Runtime sources",   "Symbolic debugger", "Container toolkit",
    "Matrix library",      "Hypertext manuals",
};

// The prompts, built from the titles by the centring rule.
inline constexpr std::array<PromptText, kOptionCount> kOptionPrompts = [] {
    std::array<PromptText, kOptionCount> prompts{};
    for (int i = 0; i < kOptionCount; ++i) prompts[i] = makePrompt(kOptionTitles[i]);
    return prompts;
}();

constexpr bool optionTextsFit() {
    for (int i = 0; i < kOptionCount; ++i) {
        if (kOptionTitles[i].size() > kTitleMax) return false;
        if (kOptionTitles[i].size() + 2 + (kCentringWidth - kOptionTitles[i].size() - 2) / 2 >
            kPromptMax)
            return false;
    }
    return true;
}
static_assert(optionTextsFit(), "an option title is too long for the summary or its question");

// One installable option; row r (1-based) is optionRows[r - 1] and selection bit r + 1.
struct OptionRow {
    const char* title;  // shown in the summary list
    const char* prompt; // second line of its question
    const char* help;   // shown beside the question; ends with a line break
};
extern const OptionRow optionRows[kOptionCount];

// One entry of the question list: entry k belongs to selection bit k + 1.
struct Question {
    const char* prompt;
    const char* help;
};
inline constexpr int kQuestionCount = 12;
// Entry 0 (memory models, empty prompt), entries 1 to 10 (the option rows), entry 11 (the
// final question), then the end marker {nullptr, nullptr}.
extern const Question questionList[kQuestionCount + 1];
inline bool isEndMarker(const Question& q) {
    return q.prompt == nullptr && q.help == nullptr;
}

// The summary list: two heading lines, a rule, then the ten titles. Line i (1-based) is
// highlighted when bit i - 1 of the summary set is set, so option bit k is line k + 2.
inline constexpr int kSummaryLineCount = 13;
extern const char* const summaryLines[kSummaryLineCount];

// The whole built-in table in one place, for code that is handed it.
struct OptionTable {
    const OptionRow* rows;           // kOptionCount rows
    const Question* questions;       // kQuestionCount entries and the end marker
    const char* const* summaryLines; // kSummaryLineCount lines
    const SizeTable& kbTable;
    const SizeTable& archiveTable;
};
extern const OptionTable optionTable;

// The amounts of the counting rule, each for table t and selection s; the option
// dialogue adds them one by one as the answers come in.
// Bit b of 1 to 6: t[0][b-1] plus t[7+m][b-1] for every chosen memory model m.
std::int32_t platformAmount(const SizeTable& t, int bit, std::uint32_t s);
// Add-on bit b of 7 to 11: t[b-6][0] plus t[b-6][p-1] for every chosen platform bit p.
std::int32_t addOnAmount(const SizeTable& t, int bit, std::uint32_t s);
// The 16-bit DOS compiler's protected-mode parts for the processor bits of s.
std::int32_t dos16ProcessorAmount(const SizeTable& t, std::uint32_t s);
// The debugger's protected-mode parts for the processor bits of s.
std::int32_t debuggerProcessorAmount(const SizeTable& t, std::uint32_t s);

// What a complete selection counts in table t: every chosen bit 1 to 11 with its
// amounts, the processor parts of OPT_DOS16 and OPT_DEBUGGER when chosen. Bits 0, 12 and
// 20 to 31 count nothing.
std::int32_t countSelection(const SizeTable& t, std::uint32_t s);

// Kb needed by a selection, BASE_KB included.
std::int32_t selectionKb(std::uint32_t selection);
// Number of distribution archives a selection installs (the readme archive not counted).
std::int16_t selectionArchives(std::uint32_t selection);

} // namespace vlm
