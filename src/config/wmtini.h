// Sets a value in the prototyping tool's "wmt.ini": the bytes after the first occurrence of
// the key are replaced by the value and the file keeps its length. The new contents are
// written to "wmt.)(", which then takes the old file's place in one rename (so that a hard
// link to the old file is never written through). A missing file or key, or a value that
// would run past the end of its line, leaves the file unchanged; a value already there
// changes nothing; no other file is left behind.
#pragma once

namespace vlm {

void setPrototyperKey(const char* windowsDirectory, const char* key, const char* value);

} // namespace vlm
