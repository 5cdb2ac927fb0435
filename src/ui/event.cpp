#include "ui/event.h"

#include "platform/host.h"
#include "ui/console.h"

#include <cstdio>
#include <new>

namespace vlm {

const Event nullEvent{};
volatile std::sig_atomic_t breakPressed = 0;
volatile std::uint8_t pressPending = 0;
volatile std::uint16_t pressCol = 0, pressRow = 0;

namespace {

// A run-time assertion stop: names the condition, the source file and the line.
[[noreturn]] void assertionFailed(const char* condition, int line) {
    std::fprintf(stderr, "Assertion failed: %s, file event, line %d\n", condition, line);
    std::fflush(stderr);
    exitProgram(1);
}

// Pixels to a cell column: 16 pixels a column in the 40-column modes 0 and 1.
int pixelToColumn(int x, int mode) {
    return (mode == 0 || mode == 1) ? x / 16 : x / 8;
}

bool isRelease(int code) {
    return code == kMouseMoved || code == kLeftReleased || code == kRightReleased || code == -7;
}

// The program's one queue, eventQueue: built in this storage on first use, and the count of
// the queues alive, which keeps a second one from being built.
struct ProgramQueue {
    alignas(EventQueue) unsigned char storage[sizeof(EventQueue)];
    EventQueue* queue = nullptr;
    int sentinel = 0;
};
ProgramQueue program;

} // namespace

Event::Event(int kind_, int code_, int col_, int row_, int shift_)
    : kind(static_cast<std::uint16_t>(kind_)), code(static_cast<std::int16_t>(code_)),
      col(static_cast<std::uint16_t>(col_)), row(static_cast<std::uint16_t>(row_)),
      shift(static_cast<std::uint16_t>(shift_)) {
    int bitcount = 0;
    for (int bit = 1; bit <= 8; bit <<= 1)
        if (kind & bit) ++bitcount;
    if (!(bitcount <= 1)) assertionFailed("bitcount <= 1", __LINE__);
}

EventQueue::EventQueue() {
    if (!(program.sentinel == 0)) assertionFailed("sentinel == 0", __LINE__);
    ++program.sentinel;
    // A fresh queue starts with nothing caught by the handlers either.
    breakPressed = 0;
    pressPending = 0;
    videoMode = static_cast<std::uint8_t>(getVideoMode());
    // The break handler goes in before the pointer is shown: showing it draws, and a draw
    // may wait (for a terminal large enough), where a Ctrl-Break must already be caught.
    interceptBreak(&EventQueue::onBreak);
    mouseReset();
    mouseShow();
}

EventQueue::~EventQueue() {
    mouseReset();
    interceptBreak(nullptr);
    --program.sentinel;
}

EventQueue& eventQueue() {
    if (!program.queue) program.queue = new (program.storage) EventQueue();
    return *program.queue;
}

void closeEventQueue() {
    if (!program.queue) return;
    program.queue->~EventQueue();
    program.queue = nullptr;
}

int inputPending() {
    return eventQueue().inputPending();
}

int EventQueue::poll(int mask) {
    if (mask & kMouseEvent) {
        if (held & kMouseEvent) return kMouseEvent;
        if (pressPending) {
            mouseEvent = Event(kMouseEvent, kLeftPressed, pressCol, pressRow, 0);
            mousePending = 1;
            pressPending = 0;
            lastButtons |= 1; // so that the later release is reported
            return kMouseEvent;
        }
        if (pollMouse()) {
            mousePending = 1;
            return kMouseEvent;
        }
    }
    if (mask & kKeyEvent) {
        if (held & kKeyEvent) return kKeyEvent;
        std::uint16_t shift = shiftState();
        if (peekKey() != 0) {
            std::uint16_t word = readKey();
            int code = (word & 0xFF) ? (word & 0xFF) : word;
            keyEvent = Event(kKeyEvent, code, lastMouseCol, lastMouseRow, shift);
            keyPending = 1;
            return kKeyEvent;
        }
    }
    if (mask & kBreakEvent) {
        if (held & kBreakEvent) return kBreakEvent;
        if (breakPressed) {
            readKey(); // the key word 0 that Ctrl-Break leaves in the type-ahead
            breakPressed = 0;
            breakEvent = Event(kBreakEvent, 0, lastMouseCol, lastMouseRow, 0);
            breakPending = 1;
            return kBreakEvent;
        }
    }
    return 0;
}

int EventQueue::pollMouse() {
    if ((held & kMouseEvent) || mousePending) return 1;
    if (!host().mousePresent()) return 0;
    int buttons = 0, x = 0, y = 0;
    mouseState(buttons, x, y);
    buttons &= 7;
    int col = pixelToColumn(x, videoMode), row = y / 8;
    int changed = buttons ^ lastButtons;
    if (changed) {
        int code;
        if (changed & 1)
            code = (buttons & 1) ? kLeftPressed : kLeftReleased;
        else if (changed & 2)
            code = (buttons & 2) ? kRightPressed : kRightReleased;
        else
            code = (buttons & 4) ? kLeftPressed : kLeftReleased;
        // All three bits: a second button that changed at the same moment is not reported.
        lastButtons = static_cast<std::uint16_t>(buttons);
        mouseEvent = Event(kMouseEvent, code, col, row, 0);
        return 1;
    }
    if (col != lastMouseCol || row != lastMouseRow) {
        mouseEvent = Event(kMouseEvent, kMouseMoved, col, row, 0);
        lastMouseCol = static_cast<std::uint16_t>(col);
        lastMouseRow = static_cast<std::uint16_t>(row);
        return 1;
    }
    return 0;
}

// A pending break event is handed out after the key event, with the same removal rule:
// the exit and wait operations answer it like Escape, and the widgets treat it as a
// non-answer. Ctrl-Break itself never ends the program: the handler only records it.
const Event& EventQueue::getEvent(int mask, int wait) {
    if (held & mask) {
        if (wait) held = 0;
        return heldEvent;
    }
    for (;;) {
        if (mousePending && (mask & kMouseEvent)) {
            mousePending = wait ? 0 : 1;
            // A left press on "[ Esc Aborts ]" at the start of the bottom line is Escape.
            if (mouseEvent.code == kLeftPressed && mouseEvent.row == 24 && mouseEvent.col >= 3 &&
                mouseEvent.col <= 15)
                mouseEvent = Event(kKeyEvent, kKeyEscape, 0, 0, 0);
            return mouseEvent;
        }
        if (keyPending && (mask & kKeyEvent)) {
            keyPending = wait ? 0 : 1;
            return keyEvent;
        }
        if (breakPending && (mask & kBreakEvent)) {
            breakPending = wait ? 0 : 1;
            return breakEvent;
        }
        if (poll(mask)) continue;
        if (!wait) return nullEvent;
        // Nothing yet: sleep in the host until input may have arrived, then look again.
        host().waitForInput();
    }
}

int EventQueue::pushBack(const Event& event) {
    if (held) return 0;
    held = static_cast<std::uint8_t>(event.kind);
    heldEvent = event;
    return -1;
}

void EventQueue::flush(int mask) {
    held = static_cast<std::uint8_t>(held & ~mask);
    if (mask & kMouseEvent) mousePending = 0;
    if (mask & kKeyEvent) {
        keyPending = 0;
        flushKeys();
        // Emptying the type-ahead also took the key word a Ctrl-Break left there; record the
        // break now, so that poll does not wait for a word that is gone.
        if (breakPressed) {
            breakPressed = 0;
            breakEvent = Event(kBreakEvent, 0, lastMouseCol, lastMouseRow, 0);
            breakPending = 1;
        }
    }
    if (mask & kTimerEvent) timerPending = 0;
    if (mask & kBreakEvent) breakPending = 0;
}

int EventQueue::inputPending() {
    const Event& next = getEvent(kAllEvents, 0);
    if (next.kind == 0) return 0;
    if (next.kind == kMouseEvent && isRelease(next.code)) {
        flush(kMouseEvent);
        return 0;
    }
    return 1;
}

void EventQueue::hideMouse() {
    mouseHide();
}
void EventQueue::showMouse() {
    mouseShow();
}

void EventQueue::onMousePress(int, int, int x, int y) {
    if (pressPending) return; // the first press wins
    pressPending = 1;
    pressCol = static_cast<std::uint16_t>(pixelToColumn(x, getVideoMode()));
    pressRow = static_cast<std::uint16_t>(y / 8);
}

void EventQueue::onBreak() {
    // The BIOS break flag is the host's business; the break goes no further than this flag.
    breakPressed = 1;
}

} // namespace vlm
