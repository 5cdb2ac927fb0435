// Registers the product's group file "vlm30.grp" in the Program Manager's "progman.ini"
// as the next entry of its [Groups] section. The file is never edited in place: the new
// contents go to "progman.)(", the old ones to "progman.bak" (keeping the old time), and
// the new file takes the old one's place, in one rename, only after a complete backup.
// Bytes after a Ctrl-Z (where a text read ends) are carried over as they stand. Every
// problem leaves "progman.ini" as it was, without a message.
#pragma once

namespace vlm {

void registerGroup(const char* windowsDirectory);

} // namespace vlm
