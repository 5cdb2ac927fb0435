// Sets a value in the prototyping tool's "wmt.ini" in place: the bytes after the first
// occurrence of the key are overwritten by the value and the file keeps its length.
// A missing file or key, or a value that would run past the end of its line, leaves the
// file unchanged; nothing is ever created.
#pragma once

namespace vlm {

void setPrototyperKey(const char* windowsDirectory, const char* key, const char* value);

} // namespace vlm
