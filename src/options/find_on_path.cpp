/*
 * Looks for a file along PATH by trying each element in order and returns the directory of the
 * first hit in newly allocated memory.
 */
#include "options/drives.h"

#include "platform/dos/dos.h"
#include "platform/memory.h"
#include "ui/exits.h"

#include <cstring>
#include <string>

namespace vlm {

char* findOnPath(const char* fileName) {
    std::string path;
    if (!dos::getEnv("PATH", path)) return nullptr;
    std::size_t start = 0;
    // The last element sets start to size + 1, which ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find(';', start);
        if (end == std::string::npos) end = path.size();
        std::string candidate = path.substr(start, end - start);
        start = end + 1;
        // An empty element names no directory.
        if (candidate.empty()) continue;
        if (candidate.back() != '\\') candidate += '\\';
        candidate += fileName;
        if (dos::fileSizeBySearch(candidate) < 0) continue;
        // Cutting at the last backslash drops the file name and the separator: a hit in "C:\DOS"
        // gives "C:\DOS", and one in "C:\" gives "C:".
        const std::size_t cut = candidate.rfind('\\');
        char* directory = static_cast<char*>(allocate(cut + 1));
        if (!directory) fatalOutOfMemory();
        std::memcpy(directory, candidate.data(), cut);
        directory[cut] = '\0';
        return directory;
    }
    return nullptr;
}

} // namespace vlm
