// The PC on the user's terminal: the 80 x 25 page drawn at the terminal's top-left corner
// in VGA colours and code page 437 glyphs, keys decoded into BIOS key words, SGR mouse
// reports turned into the mouse driver's state, and the terminal given back exactly as
// found on every way out (normal end, exit, SIGTERM, SIGHUP, crashes).
#pragma once

#include "platform/host.h"
#include "platform/mouse_reports.h"

#include <cstdint>
#include <deque>
#include <string>

namespace vlm {

class TerminalHost : public Host {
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
    enum class Match { None, Incomplete, Complete };

    void ensureOpen();
    void probeTerminal();
    // Signals noted by the handlers: resize, terminate, hang-up.
    void serviceSignals();
    // Reads what the terminal has sent (one read) and decodes it.
    void readInput();
    void decodeInput();
    Match decodeEscape(std::size_t& length);
    Match decodeCsi(std::size_t& length);
    void decodeMouse(int code, int col, int row, bool release);
    void emitKey(std::uint16_t word);
    void emitBreak();
    // Blocks until new input is decoded or the timeout (ms, -1 for none) has passed.
    bool waitEvents(int timeoutMs);
    // Draws what differs; `force` ignores the rate limit of busy stretches.
    void flushScreen(bool force);
    void attributeCodes(std::string& out, std::uint8_t attr) const;
    void hangUp();
    void checkSize();
    void waitForSize();
    bool colourOutput() const;
    void restoreTerminal();

    bool opened_ = false, probed_ = false, closed_ = false;
    int in_ = -1, out_ = -1;
    int termColumns_ = 0, termRows_ = 0;
    bool tooSmall_ = false;
    int colours_ = 0;
    bool noColour_ = false;
    bool mouse_ = false;
    bool asyncInput_ = false;
    std::string termName_;
    // Terminal strings
    std::string enterCa_, exitCa_, keypadOn_, keypadOff_, cursorStyle_, cursorStyleReset_;
    std::string cursorHide_, cursorShow_, clear_, bell_;
    std::string cupFormat_;
    struct KeyString {
        std::string text;
        std::uint16_t word;
    };
    std::deque<KeyString> keyStrings_;

    // Input
    std::string pending_;
    long long lastReadMs_ = 0;
    std::deque<std::uint16_t> keys_;
    MouseReports reports_;
    int buttons_ = 0, mouseX_ = 0, mouseY_ = 0; // as the program last saw them
    int reportButtons_ = 0;                     // after the last decoded report
    unsigned long produced_ = 0, seenByWait_ = 0;
    bool terminating_ = false;

    // Screen as the terminal shows it
    std::uint32_t shown_[kMaxScreenRows][kScreenColumns];
    bool shownValid_ = false;
    int shownCursorRow_ = -1, shownCursorCol_ = -1;
    int shownCursorStyle_ = -1; // 0 hidden, else the DECSCUSR style
    int shownMode_ = -1;
    long long lastFlushMs_ = 0;
    unsigned looks_ = 0;
};

} // namespace vlm
