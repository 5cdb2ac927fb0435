// Files in a test's host directories: paths found regardless of letter case, as the DOS
// layer matches names, and whole files written and read back.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <strings.h>

namespace vlm::test {

// The host path of `relative` ("WINDOWS/progman.ini") below `root`, each existing
// component found regardless of letter case.
inline std::string hostPathIgnoringCase(const std::filesystem::path& root,
                                        const std::string& relative) {
    std::filesystem::path at = root;
    std::stringstream parts(relative);
    std::string part;
    while (std::getline(parts, part, '/')) {
        std::filesystem::path next = at / part;
        std::error_code ignored;
        if (!std::filesystem::exists(next, ignored)) {
            for (auto& entry : std::filesystem::directory_iterator(at, ignored)) {
                if (strcasecmp(entry.path().filename().c_str(), part.c_str()) == 0) {
                    next = entry.path();
                    break;
                }
            }
        }
        at = next;
    }
    return at.string();
}

// Writes a whole host file, making its directories first.
inline void writeHostFile(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The bytes of a whole host file; "" when it cannot be read.
inline std::string readHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace vlm::test
