// The byte count shown to the user in Kb.
#pragma once

#include <cstdint>

namespace vlm {

// Room formatKb needs: a blank, at most 7 digits (0x7FFFFFFF / 1024), " Kb", terminator.
constexpr int kKbTextBytes = 12;

// Writes a blank, bytes / 1024 in decimal (truncated) and " Kb" into text, which has room
// for kKbTextBytes characters; answers text.
char* formatKb(std::uint32_t bytes, char* text);

} // namespace vlm
