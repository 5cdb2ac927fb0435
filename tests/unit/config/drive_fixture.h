// A temporary host directory mapped as drive C: (and no other drive), with helpers to
// put files there and read them back. Names are looked up ignoring letter case, as the
// DOS layer matches them.
#pragma once

#include "platform/dos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vlm::testing {

// Text with "\n" line ends given DOS line ends, as the files of Windows programs have them.
inline std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

class DriveC : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/vlmconfigXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root_ = name;
        std::vector<std::string> mapped;
        for (char** e = environ; *e; ++e) {
            if (std::strncmp(*e, "VLMSETUP_DRIVE_", 15) == 0) {
                const char* eq = std::strchr(*e, '=');
                mapped.emplace_back(*e, eq ? eq - *e : std::strlen(*e));
            }
        }
        for (const std::string& variable : mapped) unsetenv(variable.c_str());
        setenv("VLMSETUP_DRIVE_C", root_.c_str(), 1);
        unsetenv("INIT");
        dos::initDrives();
    }

    void TearDown() override {
        std::error_code ignored;
        for (auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored))
            chmod(entry.path().c_str(), 0755);
        std::filesystem::remove_all(root_, ignored);
        unsetenv("VLMSETUP_DRIVE_C");
        unsetenv("VLMSETUP_DRIVE_SIZE_C");
        unsetenv("INIT");
        dos::initDrives();
    }

    // Host path of a path relative to the drive's root ("WINDOWS/progman.ini"), each
    // existing component found regardless of letter case.
    std::string host(const std::string& relative) const {
        std::filesystem::path at = root_;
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
    void makeDirectory(const std::string& relative) const {
        std::filesystem::create_directories(std::filesystem::path(root_) / relative);
    }
    void writeFile(const std::string& relative, const std::string& bytes) const {
        std::filesystem::path path = std::filesystem::path(root_) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    bool exists(const std::string& relative) const {
        return std::filesystem::exists(host(relative));
    }
    std::string readFile(const std::string& relative) const {
        std::ifstream in(host(relative), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Names in a directory, sorted, to show that nothing was created or left behind.
    std::vector<std::string> listing(const std::string& relative) const {
        std::vector<std::string> names;
        for (auto& entry : std::filesystem::directory_iterator(host(relative)))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string root_;
};

inline bool sameTime(const dos::DateTime& a, const dos::DateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

} // namespace vlm::testing
