// Code page 437, the PC's character set, as Unicode: how every screen cell is shown on a
// terminal and compared by the script driver, and how typed Unicode characters become
// key codes.
#pragma once

#include "platform/host.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vlm {

// The Unicode character shown for a code page 437 byte (0x00 shows as a space).
char32_t cp437ToUnicode(std::uint8_t c);
// The code page 437 byte for a Unicode character, -1 when the code page has none.
int unicodeToCp437(char32_t u);

// Appends the UTF-8 form of a character.
void appendUtf8(std::string& out, char32_t u);
// Length of the UTF-8 sequence that begins with `lead` (1 to 4), 0 for a byte that
// cannot begin one.
int utf8Length(unsigned char lead);
// Decodes the character at `pos` and moves past it. A malformed or cut-off sequence
// gives U+FFFD and moves one byte on.
char32_t decodeUtf8(std::string_view text, std::size_t& pos);
// The characters of a UTF-8 text as code points.
std::u32string utf8ToUnicode(std::string_view text);

// UTF-8 text of `count` cells (character bytes in the low byte of each cell).
std::string cellsToUtf8(const std::uint16_t* cells, int count);

// The console's final text as it stays visible after the program: rows 0 to the cursor
// row, trailing blanks of each row trimmed, a blank cursor row left out; each row ends
// with a line feed.
std::string finalConsoleText(const VideoMemory& video, int cursorRow, int cursorCol);

} // namespace vlm
