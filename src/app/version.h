// The product version: read from the first archive of the start-up drive and shown as
// text such as "3.00r5".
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

// The 32-bit version stamp at offset 14 of the first "*.vlm" file in the current
// directory of the drive the program was started from (argv0's drive when it begins
// with a drive letter and a colon, else the current drive); 0 when there is none or it
// cannot be read.
std::int32_t readProductVersion(const char* argv0);

} // namespace vlm
