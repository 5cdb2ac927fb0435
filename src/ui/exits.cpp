#include "ui/exits.h"

#include "platform/dos/dos.h"
#include "platform/host.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/console.h"
#include "ui/event.h"
#include "ui/event_step.h"
#include "ui/interactor.h"
#include "ui/modal.h"
#include "ui/program.h"

#include <cstdarg>
#include <cstdio>

namespace vlm {

std::uint16_t exitQuestionAllowed = 1;
std::uint8_t savedAttribute = 0x07;

namespace {

constexpr const char* kCompleteText = "\n\nVLMSETUP complete.";
constexpr const char* kThanksText = "Thank you for supporting our products.\n\n";
constexpr const char* kExitQuestion = "       Are you sure you\n          want to exit ?";
constexpr const char* kFatalTitle = "Fatal Error - Press Escape to Exit to System";
constexpr const char* kWarningTitle = "Warning - Press any key to continue";
constexpr const char* kFatalText = "FATAL ERROR :\n\n";
constexpr const char* kOutOfMemoryText = "Out of memory";

constexpr int kBeepDivisor = 0x533;
// The alert window of fatal errors and warnings.
constexpr int kAlertTop = 20, kAlertLeft = 2, kAlertHeight = 3, kAlertWidth = 75;
constexpr int kExitQuestionTop = 15, kExitQuestionLeft = 13;

// The clean-ups the layers above registered: the step of every screen restore and those of
// an abort or a fatal end.
constexpr int kAbortSteps = 4;
// A step of the abort clean-up: a plain one, or one with its object.
struct AbortStep {
    CleanUp plain = nullptr;
    ObjectCleanUp withObject = nullptr;
    void* object = nullptr;

    bool empty() const { return !plain && !withObject; }
    bool operator==(const AbortStep&) const = default;
};
struct CleanUps {
    CleanUp restore = nullptr;
    AbortStep abort[kAbortSteps] = {};
};
CleanUps cleanUps;

void run(CleanUp step) {
    if (step) step();
}

void runAbortSteps() {
    for (const AbortStep& step : cleanUps.abort) {
        if (step.plain) step.plain();
        if (step.withObject) step.withObject(step.object);
    }
}

void addAbortStep(const AbortStep& step) {
    for (AbortStep& slot : cleanUps.abort) {
        if (slot == step) return;
        if (slot.empty()) {
            slot = step;
            return;
        }
    }
}

// The last steps of every end: the hardware cursor to the end of the text, and out.
[[noreturn]] void leave() {
    placeHardwareCursor();
    consoleClose();
    exitProgram(1);
}

// Asks the exit question. The box is gone when this returns.
Answer askExitQuestion() {
    QuestionBox box(nullptr, kExitQuestionTop, kExitQuestionLeft, kExitQuestion, questionScheme);
    if (box.boxStatus) fatalOutOfMemory();
    exitQuestionAllowed = 0;
    const Answer answer = runQuestion(box);
    exitQuestionAllowed = 1;
    return answer;
}

} // namespace

void setRestoreCleanUp(CleanUp step) {
    cleanUps.restore = step;
}

void setAbortCleanUp(CleanUp step) {
    for (AbortStep& slot : cleanUps.abort) slot = AbortStep{};
    cleanUps.abort[0].plain = step;
}

void addAbortCleanUp(CleanUp step) {
    if (step) addAbortStep(AbortStep{step, nullptr, nullptr});
}

void addAbortCleanUp(ObjectCleanUp step, void* object) {
    if (step) addAbortStep(AbortStep{nullptr, step, object});
}

void removeAbortCleanUp(ObjectCleanUp step, void* object) {
    // The steps after it move up, so that the order of the rest stays.
    int to = 0;
    for (int from = 0; from < kAbortSteps; ++from) {
        const AbortStep slot = cleanUps.abort[from];
        if (slot.withObject == step && slot.object == object) continue;
        cleanUps.abort[to++] = slot;
    }
    while (to < kAbortSteps) cleanUps.abort[to++] = AbortStep{};
}

void runAbortCleanUp() {
    runAbortSteps();
}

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
    const int startMode = savedVideoMode & 0x7F;
    if (startMode < 2) setVideoMode(startMode);
    run(cleanUps.restore);
    if (savedVideoMode & 0x80) {
        consoleClose();
        moreLines();
        consoleOpen();
    }
    cursorShow();
}

void fatalOutOfMemory() {
    restoreScreen(0);
    // No temporary file stays behind this stop either; closing and removing the
    // temporary files needs no memory.
    runAbortSteps();
    placeHardwareCursor();
    consoleClose();
    consolePuts(kFatalText);
    consolePuts(kOutOfMemoryText);
    leave();
}

Stream* openFileOrStop(const char* dosPath, const char* mode) {
    int error = 0;
    Stream* stream = dos::openFile(dosPath, mode, &error);
    if (!stream && error == dos::kInsufficientMemory) fatalOutOfMemory();
    return stream;
}

int waitForInput(int flushAndBeep) {
    return waitForInput(flushAndBeep, nullptr, nullptr);
}

int waitForInput(int flushAndBeep, EventTurn turn, void* context) {
    if (flushAndBeep) {
        eventQueue().flush(kAllEvents);
        beep(kBeepDivisor);
    }
    return runModal([turn, context](Event& event, std::uint16_t&) -> std::optional<int> {
        const std::optional<int> code = turn ? turn(context, event) : plainEventTurn(event);
        if (!code || *code != kWaitEscape) return code;
        confirmExit();
        // After a no, input that is already waiting is read by this same wait.
        if (inputPending()) return std::nullopt;
        return kWaitEscape;
    });
}

void confirmExit() {
    if (askExitQuestion() == Answer::No) return;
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
    runAbortSteps();
    consolePuts(kAbortedText);
    leave();
}

void fatalError(const char* first, const char* second) {
    {
        FrameWindow window(nullptr, kAlertTop, kAlertLeft, kAlertHeight, kAlertWidth, alertScheme,
                           true);
        if (window.status) fatalOutOfMemory();
        window.setTitle(kFatalTitle);
        if (first) window.puts(first);
        if (second) window.puts(second);
        // Escape, and nothing else, ends the wait.
        runModal([](Event& event, std::uint16_t&) -> std::optional<bool> {
            if (plainEventTurn(event) == kWaitEscape) return true;
            return std::nullopt;
        });
    }
    restoreScreen(0);
    runAbortSteps();
    // The window went with the screen; the reason stays on the screen the user gets back,
    // written as the stop for exhausted memory writes its own.
    consolePuts(kFatalText);
    if (first) consolePuts(first);
    if (second) consolePuts(second);
    leave();
}

void showWarning(const char* format, ...) {
    char text[80];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) text[0] = '\0';
    eventQueue().flush(kAllEvents);
    FrameWindow window(nullptr, kAlertTop, kAlertLeft, kAlertHeight, kAlertWidth, alertScheme,
                       true);
    if (window.status) fatalOutOfMemory();
    window.setTitle(kWarningTitle);
    window.puts(text);
    waitForInput(1);
}

} // namespace vlm
