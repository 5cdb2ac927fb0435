// Program-wide values of the screen: set by the entry from the video mode it finds and the
// switches it is given, read by the boxes, menus and displays and by the end of the program.
#pragma once

#include <cstdint>

namespace vlm {

// The BIOS video mode found at start; bit 7 set when the screen had more than 26 rows.
extern std::uint8_t savedVideoMode;
// 1 when the boxes, menus and displays use their monochrome attributes.
extern std::uint16_t monochromeDisplay;

} // namespace vlm
