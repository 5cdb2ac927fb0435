#include "app/critical_error.h"

#include "platform/dos/cp437.h"
#include "platform/host.h"
#include "ui/console.h"
#include "ui/event.h"
#include "ui/exits.h"
#include "ui/program.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vlm {

namespace {

using dos::CriticalAction;

// The question stands on the second screen row from column 42.
constexpr int kQuestionRow = 1;
constexpr int kQuestionCol = 42;

struct Piece {
    const char* text;
    int attr;
};
constexpr Piece kQuestion[] = {
    {"Disk Error : ", 0x1E}, {"Abort", 0xFE}, {"  ", 0x1F}, {"Retry", 0xFE}, {"  ", 0x1F},
    {"Ignore", 0xFE},        {" ?", 0x1F},
};

// Columns of the three words; a press elsewhere on the row is no answer.
struct Word {
    int key, first, last;
    CriticalAction action;
};
constexpr Word kWords[] = {
    {'A', 55, 59, CriticalAction::Abort},
    {'R', 62, 66, CriticalAction::Retry},
    {'I', 69, 74, CriticalAction::Ignore},
};

// After Retry or Ignore the row gets back the light shade of the dialogue's background.
constexpr int kShadeChar = 0xB0;
constexpr int kShadeAttr = 0x30;
constexpr int kShadeLastCol = 78;

constexpr int kBeepDivisor = 0x533;

// For a disk that is an image, what cannot be read and why stand under the question, in the
// question's columns and colours: "DISK2.IMD : a cluster chain loops", wrapped at blanks
// onto at most three rows. The cells they cover get their contents back with the answer.
constexpr int kReasonRow = kQuestionRow + 1;
constexpr int kReasonRows = 3;
constexpr int kReasonWidth = kShadeLastCol - kQuestionCol + 1;
constexpr int kReasonAttr = 0x1F;

constexpr const char* kDeviceErrorText = "Device Error - press any key to continue";

// The handler this one replaced, given back at removal.
dos::CriticalHandler previousHandler = nullptr;

void drawQuestion() {
    setCursorPos(kQuestionRow, kQuestionCol);
    const int attr = getConsoleAttr();
    EventQueue::hideMouse();
    for (const Piece& piece : kQuestion) {
        setConsoleAttr(piece.attr);
        consolePuts(piece.text);
    }
    EventQueue::showMouse();
    setConsoleAttr(attr);
}

// The text of an image's reason in code page 437 (a file name is the host's UTF-8), cut into
// rows of the reason's width less a blank on each side; a text that needs more rows ends
// in "...".
std::vector<std::string> reasonRows(const dos::CriticalError& error) {
    std::string text;
    for (char32_t u : utf8ToUnicode(error.disk + " : " + error.why)) {
        const int c = unicodeToCp437(u);
        text += static_cast<char>(c < 0x20 ? '?' : c);
    }
    constexpr std::size_t kWidth = kReasonWidth - 2;
    std::vector<std::string> rows;
    std::size_t at = 0;
    while (at < text.size() && rows.size() < kReasonRows) {
        std::size_t end = std::min(text.size(), at + kWidth);
        if (end < text.size()) {
            const std::size_t blank = text.rfind(' ', end);
            if (blank != std::string::npos && blank > at) end = blank;
        }
        rows.push_back(text.substr(at, end - at));
        at = end;
        while (at < text.size() && text[at] == ' ') ++at;
    }
    if (at < text.size()) {
        std::string& last = rows.back();
        last = last.substr(0, std::min(last.size(), kWidth - 3)) + "...";
    }
    return rows;
}

// Draws the reason rows after saving the cells under them into `saved`.
void drawReason(const std::vector<std::string>& rows, std::vector<Cell>& saved) {
    if (rows.empty()) return;
    const int last = kReasonRow + static_cast<int>(rows.size()) - 1;
    saved.resize(static_cast<std::size_t>(rows.size()) * kReasonWidth);
    EventQueue::hideMouse();
    saveRect(saved.data(), kReasonRow, kQuestionCol, last, kShadeLastCol);
    fillRect(makeCell(' ', kReasonAttr), kReasonRow, kQuestionCol, last, kShadeLastCol);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t i = 0; i < rows[r].size(); ++i)
            putCellAt(kReasonRow + static_cast<int>(r), kQuestionCol + 1 + static_cast<int>(i),
                      makeCell(static_cast<unsigned char>(rows[r][i]), kReasonAttr));
    EventQueue::showMouse();
}

void clearReason(std::size_t rows, const std::vector<Cell>& saved) {
    if (rows == 0) return;
    EventQueue::hideMouse();
    restoreRect(saved.data(), kReasonRow, kQuestionCol, kReasonRow + static_cast<int>(rows) - 1,
                kShadeLastCol);
    EventQueue::showMouse();
}

void clearQuestion() {
    EventQueue::hideMouse();
    fillRect(makeCell(kShadeChar, kShadeAttr), kQuestionRow, kQuestionCol, kQuestionRow,
             kShadeLastCol);
    EventQueue::showMouse();
}

// The answer a key or press gives, or false when it is none.
bool answerOf(int code, CriticalAction& action) {
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
    for (const Word& word : kWords) {
        // A press on row 1 reports minus its column.
        if (code == word.key || (code <= -word.first && code >= -word.last)) {
            action = word.action;
            return true;
        }
    }
    return false;
}

// Abort: the screen goes back to DOS, the two texts follow with the local copy of an
// archive deleted between them, as at every abort, and the program ends.
[[noreturn]] void abortFromHandler() {
    restoreScreen(0);
    placeHardwareCursor();
    consoleClose();
    if ((savedVideoMode & 0x7F) < 2) consoleOpen(); // the restored 40-column mode
    consolePrintf("%s\n", kAbortedText);
    runAbortCleanUp();
    consolePrintf("%s\n", kUnwantedText);
    placeHardwareCursor();
    consoleClose();
    exitProgram(1);
}

} // namespace

dos::CriticalAction criticalErrorHandler(const dos::CriticalError& error) {
    if (error.kind == dos::CriticalKind::Device) fatalError(kDeviceErrorText, "");

    // The handler may break into any console work: the cursor is put back as found.
    const int row = cursorRow(), col = cursorCol();
    const std::vector<std::string> reason =
        error.why.empty() ? std::vector<std::string>{} : reasonRows(error);
    std::vector<Cell> underReason;
    drawReason(reason, underReason);
    drawQuestion();
    beep(kBeepDivisor);
    CriticalAction action = CriticalAction::Ignore;
    while (!answerOf(waitForInput(0), action)) {
    }
    if (action == CriticalAction::Abort) abortFromHandler();
    clearQuestion();
    clearReason(reason.size(), underReason);
    setCursorPos(row, col);
    return action;
}

void installCriticalErrorHandler() {
    const dos::CriticalHandler replaced = dos::setCriticalHandler(criticalErrorHandler);
    if (replaced != criticalErrorHandler) previousHandler = replaced;
    setRestoreCleanUp(removeCriticalErrorHandler);
}

void removeCriticalErrorHandler() {
    const dos::CriticalHandler current = dos::setCriticalHandler(previousHandler);
    if (current != criticalErrorHandler) {
        // Not ours (never installed, or already removed): leave the current one in place.
        dos::setCriticalHandler(current);
        return;
    }
    previousHandler = nullptr;
}

} // namespace vlm
