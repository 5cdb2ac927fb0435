// The text of an archive's version stamp, such as "3.00r5": the installer's title, the
// version warning of extraction and vlmpack's listing show it.
#pragma once

#include <cstdint>

namespace vlm {

constexpr int kVersionTextSize = 10;

// Writes the version text of a 16-bit version number into `text` (at least 10 bytes):
// the remainder by 1000 with a point after its first digit, the release-stage letter
// (alpha, beta, f, r by the quotient mod 4) and the quotient div 4. 23300 gives "3.00r5".
// Numbers from 32768 up are read as unsigned, so that the same rule goes on and the
// text stays within 8 characters.
void formatVersionText(std::uint16_t version, char* text);

} // namespace vlm
