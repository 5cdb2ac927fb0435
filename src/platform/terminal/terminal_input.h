// Terminal input bytes read as a PC keyboard and mouse give them: BIOS key words, Ctrl-Break
// (Ctrl-C) and mouse reports by cell. Pure: it knows no terminal, clock or screen; the host
// feeds it what it read and says when an Escape has waited long enough to stand alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vlm {

// One mouse report as the terminal sent it.
struct TerminalMouse {
    enum class Action { Press, Release, Motion };
    Action action = Action::Motion;
    // The button pressed or released: 1 left, 2 right, 4 middle; for a motion the button
    // held (0 for none).
    int button = 0;
    // The cell, from 0; it may lie outside the page (or before it, for a broken report).
    int col = 0, row = 0;
};

// What the decoder hands out, in the order the bytes came.
class TerminalInputSink {
  public:
    virtual void key(std::uint16_t word) = 0;
    virtual void ctrlBreak() = 0;
    virtual void mouse(const TerminalMouse& report) = 0;

  protected:
    ~TerminalInputSink() = default;
};

class TerminalInput {
  public:
    // A key string of the terminal's own (terminfo); it wins over the generic reading.
    void addKeyString(std::string text, std::uint16_t word);

    // Takes `bytes` after those left over and hands out everything complete. With
    // `timedOut` (no byte came for the time a lone Escape is given), an Escape that
    // begins no complete sequence is the Escape key and a cut-off UTF-8 character is
    // read as it stands; otherwise such bytes wait for the next call.
    void decode(std::string_view bytes, bool timedOut, TerminalInputSink& sink);

    // Bytes waiting for more (an Escape or a character cut off).
    bool waiting() const { return !pending_.empty(); }

  private:
    enum class Match { None, Incomplete, Complete };

    // Each reads the sequence at the head of the bytes; `length` is its size once complete.
    Match escape(std::size_t& length, TerminalInputSink& sink);
    Match ss3(std::size_t& length, TerminalInputSink& sink);
    Match csi(std::size_t& length, TerminalInputSink& sink);
    Match linuxFunctionKey(std::size_t& length, TerminalInputSink& sink);
    Match x10Mouse(std::size_t& length, TerminalInputSink& sink);
    void mouse(int code, int col, int row, bool release, TerminalInputSink& sink);
    // The character at the head; false when it waits for more bytes.
    bool character(bool timedOut, TerminalInputSink& sink);

    struct KeyString {
        std::string text;
        std::uint16_t word;
    };
    std::vector<KeyString> keyStrings_;
    std::string pending_;
    // Buttons down after the reports decoded so far: an old-style report's release does
    // not say which button it releases.
    int buttonsDown_ = 0;
};

} // namespace vlm
