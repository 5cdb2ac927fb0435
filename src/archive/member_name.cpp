/*
 * Walks a member name byte by byte, split into components at the backslashes, and stops at the
 * first rule it breaks; a second function turns that result into text.
 */
#include "archive/member_name.h"

namespace vlm {

NameCheck checkMemberName(const unsigned char* name, int nameBytes) {
    int length = 0;
    while (length < nameBytes && name[length] != 0) ++length;
    if (length == 0) return NameCheck::Empty;
    if (name[0] == '\\' || name[0] == '/') return NameCheck::Absolute;
    int componentStart = 0;
    bool onlyDots = true;
    for (int i = 0; i <= length; ++i) {
        // The end of the name acts as one more backslash, so the last component gets the same
        // tests: "a\" has length 2, and at i = 2 an empty component is found.
        const unsigned char c = i < length ? name[i] : '\\';
        if (c == '\\') {
            // Tested before onlyDots, which is still true for a component without characters.
            if (i == componentStart) return NameCheck::EmptyComponent;
            if (onlyDots) return NameCheck::DotComponent;
            componentStart = i + 1;
            onlyDots = true;
            continue;
        }
        if (c == ':') return NameCheck::DriveLetter;
        if (c == '/' || c < 0x20 || c == 0x7F) return NameCheck::ForbiddenCharacter;
        if (c != '.') onlyDots = false;
    }
    return NameCheck::Ok;
}

const char* nameCheckText(NameCheck check) {
    switch (check) {
    case NameCheck::Ok:
        return "";
    case NameCheck::Empty:
        return "empty name";
    case NameCheck::Absolute:
        return "leading backslash";
    case NameCheck::DriveLetter:
        return "drive letter or colon";
    case NameCheck::DotComponent:
        return "\".\" or \"..\" component";
    case NameCheck::EmptyComponent:
        return "empty path component";
    case NameCheck::ForbiddenCharacter:
        return "slash or control character";
    }
    return "unsafe name";
}

} // namespace vlm
