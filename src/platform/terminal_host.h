// The PC on the user's terminal: the 80 x 25 page drawn at the terminal's top-left corner
// in VGA colours and code page 437 glyphs, keys decoded into BIOS key words, SGR mouse
// reports turned into the mouse driver's state, and the terminal given back exactly as
// found on every way out (normal end, exit, SIGTERM, SIGHUP, SIGINT, crashes and every
// other signal that ends the process). The parts: the input decoder (terminal_input), the
// terminfo probe, the cell writer (terminal_cells) and the signal handling
// (terminal_signals).
#pragma once

#include "platform/host.h"
#include "platform/terminal/mouse_reports.h"
#include "platform/terminal/terminal_cells.h"
#include "platform/terminal/terminal_input.h"
#include "platform/terminal/terminal_probe.h"

#include <cstdint>
#include <deque>
#include <poll.h>
#include <string>
#include <termios.h>

namespace vlm {

class TerminalHost : public Host, private TerminalInputSink {
  public:
    TerminalHost();
    ~TerminalHost() override;
    TerminalHost(const TerminalHost&) = delete;
    TerminalHost& operator=(const TerminalHost&) = delete;

    // Takes the terminal (alternate screen, raw input, mouse reports). Done on the first
    // use of the screen or the input; false with a message on standard error when the
    // process has no usable terminal.
    bool open();

    int videoMode() const override;
    void setVideoMode(int mode) override;
    void setRows(int rows) override;
    void refresh() override;

    std::uint16_t readKey() override;
    std::uint16_t peekKey() override;
    std::uint16_t shiftState() override { return 0; }
    void flushKeys() override;

    bool mousePresent() const override;
    void mouseState(int& buttons, int& x, int& y) override;

    void beep(int divisor) override;

    void waitForInput() override;
    bool timedWait(int ms) override;

    void shutdown() override;

  private:
    // Finds and opens the terminal (terminal_device.h); false with the message printed.
    bool openDevice();
    void ensureOpen();
    // Open, and as large as the page: what every draw, look and wait needs first.
    void ready();
    // Signals noted by the handlers: resize, terminate, hang-up.
    void serviceSignals();
    // Reads what the terminal has sent (one read) and decodes it.
    void readInput();
    // Decodes what is waiting (an Escape whose 50 ms may have passed).
    void decodeWaiting();
    // What the decoder hands out.
    void key(std::uint16_t word) override;
    void ctrlBreak() override;
    void mouse(const TerminalMouse& report) override;
    // A key, a mouse report or anything new since the last wait is there to be looked at.
    bool inputWaiting() const;
    // Blocks until new input is decoded or the timeout (ms, -1 for none) has passed.
    bool waitEvents(int timeoutMs);
    // Draws what differs; `force` ignores the rate limit of busy stretches.
    void flushScreen(bool force);
    void hangUp();
    // Writes the terminal's bell, nothing else.
    void ringBell();
    void checkSize();
    // Waits on `fds` (the terminal and the wake pipe); without a controlling terminal, whose
    // resizes raise no SIGWINCH, also until the size has changed (looked at every 250 ms).
    void pollOrResize(pollfd (&fds)[2]);
    void waitForSize();
    void restoreTerminal();

    bool opened_ = false, probed_ = false, closed_ = false;
    int in_ = -1, out_ = -1;
    int termColumns_ = 0, termRows_ = 0;
    bool tooSmall_ = false;
    bool asyncInput_ = false;
    bool controllingTerminal_ = true; // resizes come as SIGWINCH
    termios saved_{};                 // the terminal as found, put back on every way out
    TerminalTraits traits_;
    std::string restoreText_;

    // Input
    TerminalInput input_;
    long long lastReadMs_ = 0;
    std::deque<std::uint16_t> keys_;
    MouseReports reports_;
    int buttons_ = 0, mouseX_ = 0, mouseY_ = 0; // as the program last saw them
    int reportButtons_ = 0;                     // after the last decoded report
    int ignoredButtons_ = 0; // pressed outside the page: their releases are ignored too
    unsigned long produced_ = 0, seenByWait_ = 0;
    bool terminating_ = false;

    // Screen
    TerminalCells cells_{traits_};
    long long lastFlushMs_ = 0;
    unsigned looks_ = 0;
};

} // namespace vlm
