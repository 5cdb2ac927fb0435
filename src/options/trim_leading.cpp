/*
 * Removes leading white space in place by counting it and moving the rest of the text down.
 */
#include "options/drives.h"

#include <cstring>

namespace vlm {

void trimLeading(char* text) {
    std::size_t skip = 0;
    while (text[skip] == ' ' || text[skip] == '\t' || text[skip] == '\n' || text[skip] == '\r' ||
           text[skip] == '\v' || text[skip] == '\f')
        ++skip;
    // The ranges overlap, hence memmove; the extra byte is the terminator.
    if (skip) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

} // namespace vlm
