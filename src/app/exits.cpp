/*
 * Ends the run or holds it until the user answers. Each ending calls restoreScreen before leave
 * closes the console and exits with status 1, and the user abort and the fatal error also call
 * deleteLocalCopy in between. Waits read their input through displayEventStep; an Escape in
 * waitForInput leads to confirmExit, which comes back only after a no. The endings depend on the
 * video mode and attribute saved earlier in the run, and on the stream pointers of the archive
 * being installed.
 */
#include "app/exits.h"

#include "app/critical_error.h"

#include "display/display_event.h"
#include "install/current_archive.h"
#include "install/local_copy.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/memory.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/console.h"
#include "ui/event.h"
#include "ui/program.h"

#include <cstdarg>
#include <cstdio>

namespace vlm {

std::uint16_t exitQuestionAllowed = 1;
// Light grey on black, which serves an ending that comes before the dialogue has stored the
// attribute it found.
std::uint8_t savedAttribute = 0x07;

namespace {

constexpr const char* kCompleteText = "\n\nVLMSETUP complete.";
constexpr const char* kThanksText = "Thank you for supporting our products.\n\n";
constexpr const char* kDeletedText = "\nDeleted temporary file ";
constexpr const char* kNotDeletedText = "\nUnable to delete temporary file ";
constexpr const char* kExitQuestion = "       Are you sure you\n          want to exit ?";
constexpr const char* kFatalTitle = "Fatal Error - Press Escape to Exit to System";
constexpr const char* kWarningTitle = "Warning - Press any key to continue";
constexpr const char* kOutOfMemoryText = "FATAL ERROR :\n\nOut of memory";

constexpr int kBeepDivisor = 0x533;
constexpr int kEscapeCode = 3;
// The alert window of fatal errors and warnings.
constexpr int kAlertTop = 20, kAlertLeft = 2, kAlertHeight = 3, kAlertWidth = 75;
constexpr int kExitQuestionTop = 15, kExitQuestionLeft = 13;

// Closes and deletes the local copy of the archive, naming it on the console.
void deleteLocalCopy() {
    // A null path means that there is no copy, so a call after a successful deletion does nothing.
    if (!localCopyPath) return;
    if (localCopyStream) {
        // currentArchive may be this same stream; it is cleared first so that it does not point at
        // a destroyed object.
        if (currentArchive == localCopyStream) currentArchive = nullptr;
        destroy(localCopyStream);
        localCopyStream = nullptr;
    }
    if (dos::removeFile(localCopyPath) == 0) {
        consolePrintf("%s%s\n", kDeletedText, localCopyPath);
        // Released only after the message above has printed it. When the deletion fails, the path
        // stays set.
        release(localCopyPath);
        localCopyPath = nullptr;
    } else {
        consolePrintf("%s%s\n", kNotDeletedText, localCopyPath);
    }
}

// The last steps of every end: the hardware cursor to the end of the text, and out.
[[noreturn]] void leave() {
    placeHardwareCursor();
    consoleClose();
    exitProgram(1);
}

// Asks the exit question; 1 for yes, 0 for no. The box is gone when this returns.
int askExitQuestion() {
    QuestionBox box(nullptr, kExitQuestionTop, kExitQuestionLeft, kExitQuestion, questionScheme);
    if (box.boxStatus) fatalOutOfMemory();
    exitQuestionAllowed = 0;
    const int answer = runQuestion(box);
    exitQuestionAllowed = 1;
    return answer;
}

} // namespace

void restoreScreen(int complete) {
    EventQueue::hideMouse();
    mouseReset(); // also drops the press handler of the installation loop
    setConsoleAttr(savedAttribute);
    setCursorPos(0, 0);
    clearToScreenEnd();
    host().markFinalText();
    if (complete) consolePuts(kCompleteText);
    consolePuts(kThanksText);
    consolePuts(kCreditLine);
    // Bit 7 only marks a screen of many rows, so it is masked off before the mode is compared:
    // 0x81 gives mode 1, a 40-column mode that is set again, while 0x83 gives 3 and leaves the
    // mode alone.
    const int startMode = savedVideoMode & 0x7F;
    if (startMode < 2) setVideoMode(startMode);
    removeCriticalErrorHandler();
    if (savedVideoMode & 0x80) {
        consoleClose();
        moreLines();
        consoleOpen();
    }
    cursorShow();
}

void fatalOutOfMemory() {
    restoreScreen(0);
    placeHardwareCursor();
    consoleClose();
    consolePuts(kOutOfMemoryText);
    leave();
}

int waitForInput(InstallDisplay* display, int flushAndBeep) {
    if (flushAndBeep) {
        eventQueue().flush(kAllEvents);
        beep(kBeepDivisor);
    }
    for (;;) {
        const int code = displayEventStep(display);
        if (code != kEscapeCode) return code;
        confirmExit();
        if (!inputPending()) return kEscapeCode;
    }
}

void confirmExit() {
    if (askExitQuestion() == 0) return;
    abortAtUserRequest();
}

void abortAtUserRequest() {
    restoreScreen(0);
    if ((savedVideoMode & 0x7F) < 2) {
        // The console learns the restored 40-column mode.
        consoleClose();
        consoleOpen();
    }
    consolePuts(kUnwantedText);
    deleteLocalCopy();
    consolePuts(kAbortedText);
    leave();
}

void fatalError(const char* first, const char* second) {
    {
        // The inner block destroys the window before restoreScreen clears the screen for the final
        // texts.
        FrameWindow window(nullptr, kAlertTop, kAlertLeft, kAlertHeight, kAlertWidth, alertScheme,
                           true);
        if (window.status) fatalOutOfMemory();
        window.setTitle(kFatalTitle);
        if (first) window.puts(first);
        if (second) window.puts(second);
        // Reads events directly instead of through waitForInput, so that Escape ends this wait at
        // once and does not open the exit question. Other codes are ignored.
        while (displayEventStep(nullptr) != kEscapeCode) {
        }
    }
    restoreScreen(0);
    deleteLocalCopy();
    leave();
}

void showWarning(const char* format, ...) {
    char text[80];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // A negative count means that formatting failed and the buffer cannot be relied on, so the
    // warning is shown empty.
    if (n < 0) text[0] = '\0';
    eventQueue().flush(kAllEvents);
    FrameWindow window(nullptr, kAlertTop, kAlertLeft, kAlertHeight, kAlertWidth, alertScheme,
                       true);
    if (window.status) fatalOutOfMemory();
    window.setTitle(kWarningTitle);
    window.puts(text);
    // Escape opens the exit question here as well, so a yes ends the program from inside this
    // call.
    waitForInput(nullptr, 1);
}

} // namespace vlm
