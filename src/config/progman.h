// Registers the product's group file "vlm30.grp" in the Program Manager's "progman.ini"
// as the next entry of its [Groups] section. The file is never edited in place: the new
// contents go to "progman.)(", the old ones to "progman.bak" (keeping the old time), and
// the new file replaces the old one only after a complete backup. Every problem leaves
// "progman.ini" as it was, without a message.
#pragma once

namespace vlm {

void registerGroup(const char* windowsDirectory);

} // namespace vlm
