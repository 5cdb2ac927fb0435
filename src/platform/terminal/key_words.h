// BIOS key words (scan code high, character low) as a PC keyboard with the US layout
// produces them; shared by the terminal's key decoding and the script driver.
#pragma once

#include <cstdint>
#include <string_view>

namespace vlm::keys {

constexpr std::uint16_t kEnter = 0x1C0D, kEscape = 0x011B, kBackspace = 0x0E08, kTab = 0x0F09;
constexpr std::uint16_t kShiftTab = 0x0F00;
constexpr std::uint16_t kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00, kRight = 0x4D00;
constexpr std::uint16_t kHome = 0x4700, kEnd = 0x4F00, kPageUp = 0x4900, kPageDown = 0x5100;
constexpr std::uint16_t kInsert = 0x5200, kDelete = 0x5300;
constexpr std::uint16_t kCtrlLeft = 0x7300, kCtrlRight = 0x7400, kCtrlHome = 0x7700;
constexpr std::uint16_t kCtrlEnd = 0x7500, kCtrlPageUp = 0x8400, kCtrlPageDown = 0x7600;
constexpr std::uint16_t kCtrlUp = 0x8D00, kCtrlDown = 0x9100;
constexpr std::uint16_t kF1 = 0x3B00; // F1 to F10 follow in order up to 0x4400
constexpr std::uint16_t kF11 = 0x8500, kF12 = 0x8600;

// Function key n (1 to 12).
std::uint16_t functionKey(int n);

// The key word of a typed code page 437 character, control codes included (Ctrl-A is
// 0x1E01, Enter 0x1C0D, 0x7F Backspace); characters above 0x7F have scan code 0.
std::uint16_t keyWordForChar(std::uint8_t c);

// The key word of a key name: Enter Esc Tab Backspace Up Down Left Right Home End PgUp
// PgDn Ins Del C-Left C-Right C-Home C-End C-PgUp C-PgDn C-Up C-Down S-Tab F1..F12.
// False for an unknown name.
bool keyWordForName(std::string_view name, std::uint16_t& word);

} // namespace vlm::keys
