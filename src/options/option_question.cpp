// One question of the option dialogue: the help text beside it, the figure and the title
// for an installable option, and the yes/no box.
#include "options/dialogue.h"

#include "options/dialogue_screen.h"
#include "options/option_table.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/exits.h"

#include <cstddef>
#include <cstdio>

namespace vlm {

namespace {

constexpr int kHelpTop = 2, kHelpLeft = 3;
constexpr int kTitleRow = 2, kTitleCol = 5;
constexpr int kQuestionTop = 16, kQuestionLeft = 5;
constexpr const char* kFigureText = "\n\t\b\b\b\b\bThis option requires %d Kb.";
// Entries of the rows that bring in the shared part: option rows 1 (DOS 16-bit) and 3 (OS/2).
constexpr int kDos16Entry = 1, kOs2Entry = 3;

bool isOptionEntry(int k) {
    return k >= 1 && k <= kOptionCount;
}

// "[ ", the prompt without its leading blanks and cut before its '?', then "]".
void formatTitle(const char* prompt, char* title, std::size_t room) {
    while (*prompt == ' ') ++prompt;
    std::size_t at = 0;
    auto put = [&](char c) {
        if (at + 1 < room) title[at++] = c;
    };
    put('[');
    put(' ');
    for (; *prompt != '\0' && *prompt != '?'; ++prompt) put(*prompt);
    put(']');
    title[at] = '\0';
}

} // namespace

OptionAnswer askOption(int k, std::int32_t figure) {
    const Question& entry = questionList[k];
    MessageWindow help(nullptr, kHelpTop, kHelpLeft, messageScheme, entry.help);
    if (help.status) fatalOutOfMemory();

    char question[kQuestionLead.size() + kPromptMax + 2];
    const char* text = entry.prompt;
    if (isOptionEntry(k)) {
        std::snprintf(question, sizeof question, "%.*s\n%s", static_cast<int>(kQuestionLead.size()),
                      kQuestionLead.data(), entry.prompt);
        text = question;
        help.print(kFigureText, static_cast<int>(figure));
        char title[kPromptMax + 4];
        formatTitle(entry.prompt, title, sizeof title);
        writeOnFrame(kTitleRow, kTitleCol, title);
    }

    QuestionBox box(nullptr, kQuestionTop, kQuestionLeft, text, questionScheme);
    if (box.boxStatus) fatalOutOfMemory();
    if (runQuestion(box) == Answer::No) return OptionAnswer::No;
    return k == kDos16Entry || k == kOs2Entry ? OptionAnswer::YesCommon : OptionAnswer::Yes;
}

} // namespace vlm
