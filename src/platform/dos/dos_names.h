// Private to the DOS layer: names as DOS reads them, their spelling on the host, and DOS
// wildcard matching. DOS names are bytes of code page 437; on the host a byte from 0x80 up
// is spelled as its Unicode character in UTF-8.
#pragma once

#include <string>

namespace vlm::dos::detail {

// True when a name of code page 437 bytes is a DOS 8.3 name as it stands: a base of 1 to 8
// characters and an optional extension of 1 to 3 after a dot, of characters DOS allows in
// names, and not a device name (CON, PRN, AUX, NUL, COM1 to COM4, LPT1 to LPT3, with any
// extension). With `allowHidden` a leading dot counts as part of the base, so that hidden
// host files such as ".vde.cfg" can be seen; *hidden tells whether it is one.
bool validName(const std::string& name, bool allowHidden, bool* hidden = nullptr);

// Reads one component of a DOS path as DOS does: trailing dots and blanks are dropped, the
// base is cut to 8 characters and the extension to 3. False when what is left cannot name
// a file: nothing at all, a character DOS refuses, or a device name.
bool readComponent(const std::string& component, std::string& out);

// The host spelling of a name of code page 437 bytes.
std::string hostSpelling(const std::string& name);
// The code page 437 bytes of a host name; false when the name is not valid UTF-8 made
// only of characters that code page 437 has.
bool codePageName(const std::string& hostName, std::string& out);

// True when a host name is seen by DOS: it has code page 437 bytes that form a DOS name
// (hidden names with a leading dot included). *dosName receives those bytes.
bool dosName(const std::string& hostName, bool* hidden = nullptr, std::string* dosName = nullptr);

// True when two names are the same ignoring the case of A to Z only (DOS names, or their
// host spellings, in which every other byte keeps its case).
bool sameName(const std::string& a, const std::string& b);

// Matches a name against a DOS pattern field by field, as DOS does: base and extension are
// padded with blanks to 8 and 3 characters, '*' fills the rest of its field with '?', and
// '?' matches any character, a padding blank included. Letter case is ignored for A to Z.
bool matchesPattern(const std::string& name, const std::string& pattern);

} // namespace vlm::dos::detail
