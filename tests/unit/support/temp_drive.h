// The host side of a test's drives: a fresh temporary directory for their files, and the
// environment variables the DOS layer reads put aside while the test runs.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace vlm::test {

// The pattern for mkstemp or mkdtemp of a temporary <prefix>XXXXXX in TMPDIR (when it names
// an absolute path), otherwise in /tmp.
inline std::string tempPattern(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = tmp && tmp[0] == '/' ? tmp : "/tmp";
    return dir + "/" + prefix + "XXXXXX";
}

// Makes a fresh directory <prefix>XXXXXX in TMPDIR; "" when it cannot be made.
inline std::string makeTempDirectory(const std::string& prefix) {
    std::string name = tempPattern(prefix);
    return ::mkdtemp(name.data()) ? name : std::string();
}

// Removes a test's directory with everything below it; what cannot be removed stays.
inline void removeTempDirectory(const std::filesystem::path& dir) {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// The drive mappings and drive sizes (VLMSETUP_DRIVE_<L>, VLMSETUP_DRIVE_SIZE_<L>).
inline bool isDriveVariable(std::string_view name) {
    return name.starts_with("VLMSETUP_DRIVE_");
}

// Environment variables put aside while a test runs: save() notes and unsets every variable
// whose name matches; restore() unsets every matching variable set since and sets the noted
// ones again.
class SavedEnvironment {
  public:
    using Match = bool (*)(std::string_view name);
    explicit SavedEnvironment(Match matches) : matches_(matches) {}

    void save() {
        saved_.clear();
        for (char** e = environ; e && *e; ++e) {
            const char* eq = std::strchr(*e, '=');
            if (!eq) continue;
            std::string name(*e, static_cast<std::size_t>(eq - *e));
            if (matches_(name)) saved_.emplace_back(std::move(name), eq + 1);
        }
        for (const auto& [name, value] : saved_) ::unsetenv(name.c_str());
    }

    void restore() {
        std::vector<std::string> set;
        for (char** e = environ; e && *e; ++e) {
            const char* eq = std::strchr(*e, '=');
            if (!eq) continue;
            std::string name(*e, static_cast<std::size_t>(eq - *e));
            if (matches_(name)) set.push_back(std::move(name));
        }
        for (const std::string& name : set) ::unsetenv(name.c_str());
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
        saved_.clear();
    }

  private:
    Match matches_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

} // namespace vlm::test
