// Private to the DOS layer: which host names DOS can see, and DOS wildcard matching.
#pragma once

#include <string>

namespace vlm::dos::detail {

// True when a host name is a DOS 8.3 name: a base of 1 to 8 characters and an optional
// extension of 1 to 3 after a dot, of the characters DOS allows in names (letters, digits
// and ! # $ % & ' ( ) - @ ^ _ ` { } ~). A leading dot counts as part of the base, so that
// hidden host files such as ".vde.cfg" can be seen; *hidden tells whether it is one.
bool dosName(const std::string& name, bool* hidden = nullptr);

// Matches a name against a DOS pattern field by field, as DOS does: base and extension are
// padded with blanks to 8 and 3 characters, '*' fills the rest of its field with '?', and
// '?' matches any character, a padding blank included. Letter case is ignored.
bool matchesPattern(const std::string& name, const std::string& pattern);

} // namespace vlm::dos::detail
