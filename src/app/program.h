// Program-wide values that the entry sets and the other stages read.
#pragma once

#include <cstdint>

namespace vlm {

// "Velmora C++ V%s Installation Program" with the product version; the option
// dialogue shows it as its screen title. nullptr outside the dialogue.
extern char* installerTitle;
// The BIOS video mode found at start; bit 7 set when the screen had more than 26 rows.
extern std::uint8_t savedVideoMode;
// 1 when the boxes, menus and displays use their monochrome attributes.
extern std::uint16_t monochromeDisplay;
// Set when a checksum failure was passed over; a notice follows the installation.
extern std::uint16_t crcErrorSeen;

} // namespace vlm
