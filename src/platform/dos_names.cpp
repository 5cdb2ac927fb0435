/*
 * Decides which host names count as DOS 8.3 names and matches them against wildcard patterns. Both
 * jobs split a name at the same dot, found by baseEnd. Matching spreads name and pattern over
 * eleven blank-padded, upper-cased characters and compares them place by place; it does not check
 * validity, so callers test dosName separately.
 */
#include "platform/dos_names.h"

#include <cctype>
#include <cstring>

namespace vlm::dos::detail {

namespace {

// The range test must come first: strchr also finds the terminating zero.
bool nameChar(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F) return false;
    return std::strchr("\"*+,./:;<=>?[\\]|", c) == nullptr;
}

// The dot that ends the base: the first one after the first character.
std::size_t baseEnd(const std::string& s) {
    std::size_t dot = s.size() > 1 ? s.find('.', 1) : std::string::npos;
    return dot == std::string::npos ? s.size() : dot;
}

// Copies one field, upper-cased and blank-padded to `width`; '*' fills the rest with '?'.
void fillField(const std::string& s, std::size_t from, std::size_t to, char* out, int width) {
    int at = 0;
    for (std::size_t i = from; i < to && at < width; ++i) {
        if (s[i] == '*') {
            while (at < width) out[at++] = '?';
            return;
        }
        out[at++] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    }
}

// Fills 11 characters: the base in 0..7 and the extension in 8..10.
void fields(const std::string& s, char out[11]) {
    std::memset(out, ' ', 11);
    std::size_t end = baseEnd(s);
    fillField(s, 0, end, out, 8);
    if (end < s.size()) fillField(s, end + 1, s.size(), out + 8, 3);
}

} // namespace

bool dosName(const std::string& name, bool* hidden) {
    if (name.empty() || name == "." || name == "..") return false;
    bool dotted = name[0] == '.';
    std::size_t end = baseEnd(name);
    // A leading dot uses one of the eight places, so ".profile" just fits, while "..A" has a base
    // of only the dot and is refused.
    if (end > 8 || end == (dotted ? 1u : 0u)) return false;
    for (std::size_t i = dotted ? 1 : 0; i < end; ++i)
        if (!nameChar(static_cast<unsigned char>(name[i]))) return false;
    if (end < name.size()) {
        std::size_t ext = name.size() - end - 1;
        // "ABC." fails here, its extension being empty.
        if (ext < 1 || ext > 3) return false;
        for (std::size_t i = end + 1; i < name.size(); ++i)
            if (!nameChar(static_cast<unsigned char>(name[i]))) return false;
    }
    if (hidden) *hidden = dotted;
    return true;
}

bool matchesPattern(const std::string& name, const std::string& pattern) {
    char n[11], p[11];
    fields(name, n);
    fields(pattern, p);
    for (int i = 0; i < 11; ++i)
        if (p[i] != '?' && p[i] != n[i]) return false;
    return true;
}

} // namespace vlm::dos::detail
