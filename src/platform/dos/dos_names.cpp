/*
 * Decides which strings are 8.3 names, carries names between code page 437 bytes and UTF-8 host
 * names, and matches them against DOS patterns. validName() holds the rules that the other checks
 * rest on: readComponent() first cuts a typed name to length, and dosName() first turns a host
 * name into code page bytes, before either asks it. Letter case is folded for a to z only, so
 * bytes from 0x80 up are compared exactly.
 */
#include "platform/dos/dos_names.h"

#include "platform/dos/cp437.h"
#include "platform/dos/dos.h"

#include <cstring>

namespace vlm::dos::detail {

namespace {

char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool nameChar(unsigned char c) {
    // Ruling out NUL here matters twice: strchr would find it at the end of its list, and the
    // image disk's search records use it to end a name.
    if (c <= 0x20 || c == 0x7F) return false;
    return std::strchr("\"*+,./:;<=>?[\\]|", c) == nullptr;
}

bool nameChars(const std::string& s, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (!nameChar(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

bool deviceName(const std::string& base) {
    static const char* const devices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                          "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
    std::string upper;
    for (char c : base) upper += upperAscii(c);
    for (const char* d : devices)
        if (upper == d) return true;
    return false;
}

// The dot that ends the base: the first one after the first character.
std::size_t baseEnd(const std::string& s) {
    // Starting at 1 keeps a leading dot in the base: ".A.B" ends its base at 2.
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
        out[at++] = upperAscii(s[i]);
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

// The limit of 8 includes a leading dot, so ".ABCDEFG" just fits. With allowHidden false such a
// name fails in nameChars(), which takes no dot. `hidden` is written only on success.
bool validName(const std::string& name, bool allowHidden, bool* hidden) {
    if (name.empty() || name == "." || name == "..") return false;
    const bool dotted = allowHidden && name[0] == '.';
    const std::size_t first = dotted ? 1 : 0;
    const std::size_t end = baseEnd(name);
    if (end > 8 || end == first || !nameChars(name, first, end)) return false;
    if (end < name.size()) {
        const std::size_t ext = name.size() - end - 1;
        if (ext < 1 || ext > 3 || !nameChars(name, end + 1, name.size())) return false;
    }
    if (!dotted && deviceName(name.substr(0, end))) return false;
    if (hidden) *hidden = dotted;
    return true;
}

// Cuts rather than refuses what is too long: "LONGFILENAME.TEXT" reads as "LONGFILE.TEX". A second
// dot falls into the extension, so "A.B.C" is refused by validName(), while "." and ".." are
// stripped to nothing and fail earlier.
bool readComponent(const std::string& component, std::string& out) {
    std::string s = component;
    while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
    if (s.empty()) return false;
    const std::size_t first = s[0] == '.' ? 1 : 0;
    const std::size_t dot = s.find('.', first);
    std::string base = s.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : s.substr(dot + 1);
    if (base.size() > 8) base.resize(8);
    if (ext.size() > 3) ext.resize(3);
    out = ext.empty() ? base : base + "." + ext;
    return validName(out, true);
}

std::string hostSpelling(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out += c;
        else
            appendUtf8(out, cp437ToUnicode(b));
    }
    return out;
}

bool codePageName(const std::string& hostName, std::string& out) {
    out.clear();
    std::size_t pos = 0;
    while (pos < hostName.size()) {
        const char32_t u = decodeUtf8(hostName, pos);
        if (u < 0x80) {
            out += static_cast<char>(u);
            continue;
        }
        int byte = -1;
        // Searches the upper half of the code page for the character; one that it lacks makes the
        // whole name unusable.
        for (int c = 0x80; c < 0x100 && byte < 0; ++c)
            if (cp437ToUnicode(static_cast<std::uint8_t>(c)) == u) byte = c;
        if (byte < 0) return false;
        out += static_cast<char>(byte);
    }
    // Only the one spelling of each byte counts: a malformed or overlong sequence does not.
    return hostSpelling(out) == hostName;
}

bool dosName(const std::string& hostName, bool* hidden, std::string* dosName) {
    std::string bytes;
    if (!codePageName(hostName, bytes) || !validName(bytes, true, hidden)) return false;
    if (dosName) *dosName = std::move(bytes);
    return true;
}

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    return true;
}

// Compares both as 11 blank-padded characters. Since '?' also matches a blank, "A?" finds both "A"
// and "AB"; "*" leaves the extension blank and so finds only names without one, whereas "*.*"
// finds all.
bool matchesPattern(const std::string& name, const std::string& pattern) {
    char n[11], p[11];
    fields(name, n);
    fields(pattern, p);
    for (int i = 0; i < 11; ++i)
        if (p[i] != '?' && p[i] != n[i]) return false;
    return true;
}

} // namespace vlm::dos::detail

namespace vlm::dos {

bool isDosName(const std::string& name) {
    return detail::validName(name, false);
}

std::string hostSpelling(const std::string& name) {
    return detail::hostSpelling(name);
}

bool namesFiles(const std::string& relativePath) {
    std::string read;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = relativePath.find('\\', start);
        // An empty component fails, so a leading, doubled or trailing backslash is refused, as is
        // a drive letter because of its colon. For the last component the count runs past the end
        // and substr() clips it.
        if (!detail::readComponent(relativePath.substr(start, end - start), read)) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

} // namespace vlm::dos
