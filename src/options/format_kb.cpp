/*
 * Formats a byte count as whole Kb: 2047 gives " 1 Kb".
 */
#include "options/format_kb.h"

#include <cstdio>

namespace vlm {

char* formatKb(std::uint32_t bytes, char* text) {
    std::snprintf(text, kKbTextBytes, " %lu Kb", static_cast<unsigned long>(bytes / 1024));
    return text;
}

} // namespace vlm
