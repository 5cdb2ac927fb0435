// Checks a member name read from an archive before a file is written under it: the name is
// outside input, and nothing may land outside the directory the archive installs into.
#pragma once

namespace vlm {

enum class NameCheck {
    Ok,
    Empty,              // no name at all
    Absolute,           // begins with a backslash or slash
    DriveLetter,        // holds a colon ("C:...")
    DotComponent,       // a component made of dots only ("..", ".")
    EmptyComponent,     // two backslashes in a row, or a trailing backslash
    ForbiddenCharacter, // a slash or a control character
};

// The name is the bytes up to the first zero, or all nameBytes bytes when none is zero.
NameCheck checkMemberName(const unsigned char* name, int nameBytes);
// A short English reason for a failed check ("" for Ok).
const char* nameCheckText(NameCheck check);

} // namespace vlm
