// The product version: read from the first archive of the start-up drive and shown as
// text such as "3.00r5" (archive/version_text.h).
#pragma once

#include <cstdint>

namespace vlm {

// The 32-bit version stamp at offset 14 of the first "*.vlm" file in the current
// directory of the drive the program was started from (argv0's drive when it begins
// with a drive letter and a colon, else the current drive); 0 when there is none or it
// cannot be read.
std::int32_t readProductVersion(const char* argv0);

} // namespace vlm
