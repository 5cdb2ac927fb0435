// The DOS path of a file in a directory, as the Windows settings writers name their files:
// the directory, a backslash unless it already ends with one, and the file name.
#pragma once

#include <string>

namespace vlm {

inline std::string fileInDirectory(const char* directory, const char* name) {
    std::string path(directory ? directory : "");
    if (path.empty() || path.back() != '\\') path += '\\';
    path += name;
    return path;
}

} // namespace vlm
