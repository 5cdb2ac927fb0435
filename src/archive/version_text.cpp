#include "archive/version_text.h"

#include <cstdio>

namespace vlm {

namespace {
// Release stages in code page 437: alpha, beta, f (florin), r.
constexpr unsigned char kStageLetters[4] = {0xE0, 0xE1, 0x9F, 0x72};
} // namespace

void formatVersionText(std::uint16_t version, char* text) {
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

} // namespace vlm
