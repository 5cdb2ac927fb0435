// The input event queue: keyboard and mouse input as Event records, handed out by the one
// program-wide EventQueue. It holds at most one pending event of each kind plus one
// pushed-back event; it is not a list.
#pragma once

#include <csignal>
#include <cstdint>

namespace vlm {

// Event kinds: single bits, so that a set of kinds is a mask.
constexpr int kMouseEvent = 1;
constexpr int kKeyEvent = 2;
constexpr int kTimerEvent = 4; // never produced
constexpr int kBreakEvent = 8;
constexpr int kAllEvents = 0xFF;

// Mouse button codes.
constexpr int kMouseMoved = -1;
constexpr int kLeftPressed = -2; // also the middle button
constexpr int kLeftReleased = -3;
constexpr int kRightPressed = -4;
constexpr int kRightReleased = -5;

// Key codes the widgets test: the character code, or the BIOS key word when that is 0.
constexpr int kKeyEnter = 0x0D;
constexpr int kKeyEscape = 0x1B;
constexpr int kKeyBackspace = 0x08;
constexpr int kKeyUp = 0x4800;
constexpr int kKeyDown = 0x5000;
constexpr int kKeyLeft = 0x4B00;
constexpr int kKeyRight = 0x4D00;
constexpr int kKeyHome = 0x4700;
constexpr int kKeyEnd = 0x4F00;
constexpr int kKeyInsert = 0x5200;
constexpr int kKeyDelete = 0x5300;
constexpr int kKeyCtrlLeft = 0x7300;
constexpr int kKeyCtrlRight = 0x7400;
constexpr int kKeyCtrlHome = 0x7700;
constexpr int kKeyCtrlEnd = 0x7500;

struct Event {
    Event() = default;
    // Stops the program (status 1) when more than one of the kinds 1, 2, 4, 8 is set.
    Event(int kind, int code, int col, int row, int shift);

    std::uint16_t kind = 0; // 1 mouse, 2 key, 4 timer, 8 break, 0 none
    std::int16_t code = 0;  // button code, key code, or 0 for break
    std::uint16_t col = 0;  // pointer cell (the last known one for key and break events)
    std::uint16_t row = 0;
    std::uint16_t shift = 0; // key events: the shift state at the time of the key
};

class EventQueue {
  public:
    // Stops the program (status 1) when another queue exists. Resets the mouse driver,
    // shows the pointer and intercepts Ctrl-Break.
    EventQueue();
    // Resets the mouse driver again and gives Ctrl-Break back.
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // The next event whose kind is in mask. With wait it blocks (in the host's wait for
    // input, never spinning) and removes the event; without wait it removes nothing and
    // returns nullEvent when nothing is there. Valid until the next call.
    const Event& getEvent(int mask, int wait);
    // One look at the held event, the press callback, mouse, keyboard and break flag;
    // records at most one new pending event. Returns its kind (1, 2 or 8) or 0.
    int poll(int mask);
    // 1 if a mouse event is or has become available.
    int pollMouse();
    // -1 if accepted, 0 if an event is already held.
    int pushBack(const Event& event);
    // Forgets pending and held events of the kinds in mask; the key kind also empties
    // the keyboard's type-ahead.
    void flush(int mask);
    // 1 when a key or a mouse press is waiting; drops a waiting pointer motion or release.
    int inputPending();

    // Every screen write is bracketed by these; the driver counts the nesting.
    static void hideMouse();
    static void showMouse();
    // Mouse-driver callback for left presses that arrive while the program is busy.
    static void onMousePress(int condition, int buttons, int x, int y);
    // Ctrl-Break handler: records the break; Ctrl-Break never ends the program.
    static void onBreak();

    std::uint8_t held = 0; // kind of the pushed-back event, 0 if none
    Event heldEvent;
    std::uint16_t lastMouseCol = 0, lastMouseRow = 0;
    std::uint16_t lastButtons = 0; // bit 0 left, 1 right, 2 middle
    std::uint8_t videoMode = 3;
    std::uint8_t mousePending = 0, keyPending = 0, timerPending = 0, breakPending = 0;
    Event mouseEvent, keyEvent, timerEvent, breakEvent;
};

// The program's queue, built in static storage on first use.
EventQueue& eventQueue();
// Destroys the program's queue (at exit; tests between machines). The next eventQueue()
// builds a fresh one.
void closeEventQueue();
// eventQueue().inputPending().
int inputPending();

// The event of kind 0 with all fields 0.
extern const Event nullEvent;
// Set by the Ctrl-Break handler, cleared by poll.
extern volatile std::sig_atomic_t breakPressed;
// A left press caught by the mouse-driver callback, in cells.
extern volatile std::uint8_t pressPending;
extern volatile std::uint16_t pressCol, pressRow;

} // namespace vlm
