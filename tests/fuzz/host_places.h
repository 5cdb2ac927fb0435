// Where a host path really leads, for the fuzz targets that check that nothing the installer
// does with a DOS path reaches outside its drive.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz_places {

// Whether `path` is `dir` or lies beneath it (both in one form, without trailing slashes).
inline bool within(const std::string& path, const std::string& dir) {
    if (dir == "/") return !path.empty() && path[0] == '/';
    return path == dir || path.rfind(dir + "/", 0) == 0;
}

// The real place of a host path: its deepest existing part resolved, the rest by name.
inline std::string realPlace(const std::string& host) {
    namespace fs = std::filesystem;
    fs::path p = host;
    fs::path rest;
    while (!p.empty() && p != p.root_path()) {
        std::error_code ec;
        const fs::path real = fs::canonical(p, ec);
        if (!ec) return (real / rest).lexically_normal().string();
        rest = p.filename() / rest;
        p = p.parent_path();
    }
    return p.string() + rest.string();
}

} // namespace fuzz_places
