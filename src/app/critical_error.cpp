#include "app/critical_error.h"

#include "platform/host.h"
#include "ui/console.h"
#include "ui/event.h"
#include "ui/exits.h"
#include "ui/program.h"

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
    drawQuestion();
    beep(kBeepDivisor);
    CriticalAction action = CriticalAction::Ignore;
    while (!answerOf(waitForInput(0), action)) {
    }
    if (action == CriticalAction::Abort) abortFromHandler();
    clearQuestion();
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
