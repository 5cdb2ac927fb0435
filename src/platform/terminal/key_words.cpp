/*
 * Turns typed characters, key names and function key numbers into 16-bit key words, with the scan
 * code in the high byte and the character in the low one. Characters go through a scan code table
 * that starts at the space character; names go through a fixed list and then an F-number parser
 * that hands its result to functionKey. The functions share only constant tables, so they can be
 * called in any order.
 */
#include "platform/terminal/key_words.h"

#include <cstring>

namespace vlm::keys {

namespace {

// Scan codes of the printable ASCII characters 0x20 to 0x7E on the US layout.
// clang-format off
constexpr std::uint8_t kScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,
};
// clang-format on

struct Named {
    const char* name;
    std::uint16_t word;
};

constexpr Named kNames[] = {
    {"Enter", kEnter},
    {"Esc", kEscape},
    {"Tab", kTab},
    {"Backspace", kBackspace},
    {"Up", kUp},
    {"Down", kDown},
    {"Left", kLeft},
    {"Right", kRight},
    {"Home", kHome},
    {"End", kEnd},
    {"PgUp", kPageUp},
    {"PgDn", kPageDown},
    {"Ins", kInsert},
    {"Del", kDelete},
    {"C-Left", kCtrlLeft},
    {"C-Right", kCtrlRight},
    {"C-Home", kCtrlHome},
    {"C-End", kCtrlEnd},
    {"C-PgUp", kCtrlPageUp},
    {"C-PgDn", kCtrlPageDown},
    {"C-Up", kCtrlUp},
    {"C-Down", kCtrlDown},
    {"S-Tab", kShiftTab},
};

} // namespace

std::uint16_t functionKey(int n) {
    // F1 to F10 have consecutive scan codes, so each step adds one to the high byte: F3 is 0x3B00
    // + 0x0200 = 0x3D00.
    if (n >= 1 && n <= 10) return static_cast<std::uint16_t>(kF1 + ((n - 1) << 8));
    if (n == 11) return kF11;
    if (n == 12) return kF12;
    return 0;
}

std::uint16_t keyWordForChar(std::uint8_t c) {
    // These codes must be picked out before the Ctrl+letter range below, which also covers 0x08,
    // 0x09, 0x0A and 0x0D; otherwise Enter would come back as Ctrl+M, 0x320D.
    switch (c) {
    case 0x0D:
        return kEnter;
    case 0x1B:
        return kEscape;
    case 0x09:
        return kTab;
    case 0x08:
    case 0x7F:
        return kBackspace;
    case 0x0A:
        return 0x1C0A; // Ctrl+Enter
    case 0x00:
        return 0x0300; // Ctrl+2
    default:
        break;
    }
    if (c >= 0x20 && c < 0x7F) return static_cast<std::uint16_t>((kScan[c - 0x20] << 8) | c);
    if (c >= 0x01 && c <= 0x1A) {
        // Ctrl+letter: the letter's scan code with the control code.
        return static_cast<std::uint16_t>((kScan['a' + c - 1 - 0x20] << 8) | c);
    }
    if (c >= 0x1C && c <= 0x1F) return c; // Ctrl with \ ] ^ _ : no portable scan code here
    return c;
}

// Names match case exactly, and word is left untouched when the result is false.
bool keyWordForName(std::string_view name, std::uint16_t& word) {
    for (const Named& n : kNames) {
        if (name == n.name) {
            word = n.word;
            return true;
        }
    }
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + (c - '0');
        }
        // A leading zero is refused, so F01 does not pass for F1.
        if (name[1] == '0' || n < 1 || n > 12) return false;
        word = functionKey(n);
        return true;
    }
    return false;
}

} // namespace vlm::keys
