// What the terminal can do, read from its terminfo entry (or the xterm conventions when it
// has none): colours, the strings that set it up and give it back, and its key strings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vlm {

struct TerminalTraits {
    std::string name; // TERM
    int colours = 0;
    bool noColour = false; // NO_COLOR set
    bool mouse = false;    // reports the mouse (xterm-like)
    std::string enterCa, exitCa, keypadOn, keypadOff, cursorStyle, cursorStyleReset;
    std::string cursorHide, cursorShow, clear, bell;
    std::string cupFormat; // empty: the terminal cannot place the cursor
    struct KeyString {
        std::string text;
        std::uint16_t word;
    };
    std::vector<KeyString> keyStrings;
};

// Reads the traits of the terminal on `fd` (TERM and NO_COLOR from the environment).
TerminalTraits probeTerminal(int fd);

// A parameterised terminfo string with its arguments filled in, padding dropped.
std::string terminfoFormat(const std::string& cap, int a, int b = 0);

} // namespace vlm
