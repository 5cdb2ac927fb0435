/*
 * Turns a packed version number into display text, and fetches the 32-bit stamp from the first
 * archive found on the start-up drive. The reader answers 0 whether no archive is found, it cannot
 * be opened or it is too short, so callers cannot tell these cases apart.
 */
#include "app/version.h"

#include "platform/dos.h"
#include "platform/memory.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace vlm {

namespace {
// Release stages in code page 437: alpha, beta, f (florin), r.
constexpr unsigned char kStageLetters[4] = {0xE0, 0xE1, 0x9F, 0x72};
} // namespace

void formatVersionText(std::uint16_t version, char* text) {
    // For example, 23300 gives r = 300 and q = 23: "3.00", then letter 23 % 4 = 3 (r) and number
    // 23 / 4 = 5, together "3.00r5".
    unsigned r = version % 1000;
    unsigned q = version / 1000;
    char digits[8];
    int n = std::snprintf(digits, sizeof digits, "%u", r);
    int out = 0;
    text[out++] = digits[0];
    text[out++] = '.';
    for (int i = 1; i < n; ++i) text[out++] = digits[i];
    text[out++] = static_cast<char>(kStageLetters[q % 4]);
    std::snprintf(text + out, static_cast<std::size_t>(kVersionTextSize - out), "%u", q / 4);
}

std::int32_t readProductVersion(const char* argv0) {
    std::string prefix;
    if (argv0 && std::isalpha(static_cast<unsigned char>(argv0[0])) && argv0[1] == ':')
        prefix.assign(argv0, 2);
    dos::FindData found;
    if (dos::findFirst(prefix + "*.vlm", 0, found) != 0) return 0;
    Stream* archive = dos::openFile(prefix + found.name, "rb");
    if (!archive) return 0;
    unsigned char field[4];
    std::int32_t version = 0;
    // Offset 14 is the 10-byte archive header plus 4 bytes of member size.
    if (archive->seek(14, 0) == 0 && archive->read(field, 4) == 4)
        version = static_cast<std::int32_t>(field[0] | field[1] << 8 | field[2] << 16 |
                                            static_cast<std::uint32_t>(field[3]) << 24);
    archive->close();
    destroy(archive);
    return version;
}

} // namespace vlm
