// The PC the installer runs on: video memory, BIOS video and keyboard services, the mouse
// driver, the speaker and the waits. One Host serves the whole run: the terminal, the
// script driver, or (in unit tests) a MemoryHost with a scripted keyboard and mouse.
// Everything above the platform reaches the machine only through host().
#pragma once

#include <cstdint>

namespace vlm {

constexpr int kScreenColumns = 80;
constexpr int kMaxScreenRows = 50;

// Video memory of display page 0: cells of character (low byte) and attribute (high byte).
struct VideoMemory {
    std::uint16_t cells[kMaxScreenRows][kScreenColumns];
};

using MouseHandler = void (*)(int condition, int buttons, int x, int y);
using BreakHandler = void (*)();
// Ends the run as a yes to the exit question does; it does not return.
using TerminateHandler = void (*)();

class Host {
  public:
    virtual ~Host() = default;

    // --- video ---
    VideoMemory& video() { return video_; }
    int rows() const { return rows_; }
    // BIOS video mode: 3 colour, 7 monochrome (0 and 1 are the 40-column modes).
    virtual int videoMode() const { return mode_; }
    virtual void setVideoMode(int mode) { mode_ = mode; }
    // Switches the adapter between 25 lines and its many-line mode.
    virtual void setRows(int rows) { rows_ = rows; }
    void setCursor(int row, int col) {
        cursorRow_ = row;
        cursorCol_ = col;
    }
    int cursorRow() const { return cursorRow_; }
    int cursorCol() const { return cursorCol_; }
    // Cursor shape as the BIOS keeps it (start and end scan line); 0x2000 hides it.
    void setCursorShape(std::uint16_t shape) { cursorShape_ = shape; }
    std::uint16_t cursorShape() const { return cursorShape_; }
    // Tells the host that video memory changed; a terminal redraws what differs.
    virtual void refresh() {}

    // --- keyboard (BIOS key words: scan code high, character low) ---
    virtual std::uint16_t readKey() = 0; // blocks until a key is there
    virtual std::uint16_t peekKey() = 0; // 0 when no key is waiting; removes nothing
    virtual std::uint16_t shiftState() = 0;
    virtual void flushKeys() = 0;
    void setBreakHandler(BreakHandler handler) { breakHandler_ = handler; }

    // --- mouse driver (pixels: 8 per cell) ---
    virtual bool mousePresent() const = 0;
    // Resets the driver: pointer hidden (hide count 1), handler removed. Returns the
    // number of buttons, 0 without a mouse.
    int mouseReset() {
        mouseHideCount_ = 1;
        mouseHandler_ = nullptr;
        mouseMask_ = 0;
        return mousePresent() ? 3 : 0;
    }
    // The driver nests them: the pointer shows while the hide count is 0.
    void mouseShow() {
        if (mouseHideCount_ > 0) --mouseHideCount_;
    }
    void mouseHide() { ++mouseHideCount_; }
    bool mousePointerShown() const { return mouseHideCount_ == 0; }
    virtual void mouseState(int& buttons, int& x, int& y) = 0;
    // The driver calls the handler for left presses (condition bit 1) that arrive while
    // the program is not looking; nullptr removes it.
    void setMouseHandler(int mask, MouseHandler handler) {
        mouseMask_ = mask;
        mouseHandler_ = handler;
    }

    // --- speaker ---
    virtual void beep(int divisor) = 0;

    // --- waiting ---
    // Blocks until some input (key, mouse change or break) may have arrived.
    // Never spins the processor.
    virtual void waitForInput() = 0;
    // Waits about `ms` milliseconds or until input arrives; true if input arrived.
    virtual bool timedWait(int ms) = 0;

    // From now on the console holds the program's final text (the completion or abort
    // texts written after the last screen restore); the host keeps it visible after the
    // program has ended (a terminal prints it on the normal screen, the script driver on
    // standard output).
    void markFinalText() { finalText_ = true; }
    bool finalText() const { return finalText_; }

    // Program end: gives the terminal back and shows the final text. Safe to call twice.
    virtual void shutdown() {}

    // What the host does when told to stop (SIGTERM, SIGHUP, SIGINT sent from outside, on
    // the terminal and under the script driver): the program sets the handler;
    // the host calls it at its next look or wait, outside any signal handler. Without one
    // the host gives the terminal back and ends the process with status 1.
    void setTerminateHandler(TerminateHandler handler) { terminateHandler_ = handler; }

  protected:
    VideoMemory video_{};
    int rows_ = 25;
    int mode_ = 3;
    int cursorRow_ = 0, cursorCol_ = 0;
    std::uint16_t cursorShape_ = 0x0607;
    BreakHandler breakHandler_ = nullptr;
    int mouseMask_ = 0;
    MouseHandler mouseHandler_ = nullptr;
    int mouseHideCount_ = 1;
    bool finalText_ = false;
    TerminateHandler terminateHandler_ = nullptr;
};

// The machine of this run.
Host& host();
// Installs the machine of this run (the host is not owned).
void setHost(Host* h);

// Ends the program: the host gives the terminal back, then the process exits.
[[noreturn]] void exitProgram(int status);

} // namespace vlm
