// A temporary host directory mapped as drive C: (and no other drive), with helpers to
// put files there and read them back. Names are looked up ignoring letter case, as the
// DOS layer matches them.
#pragma once

#include "platform/dos/dos.h"
#include "support/host_files.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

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
        root_ = vlm::test::makeTempDirectory("vlmconfig");
        ASSERT_FALSE(root_.empty());
        environment_.save();
        setenv("VLMSETUP_DRIVE_C", root_.c_str(), 1);
        dos::initDrives();
    }

    void TearDown() override {
        std::error_code ignored;
        for (auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored))
            chmod(entry.path().c_str(), 0755);
        vlm::test::removeTempDirectory(root_);
        environment_.restore();
        dos::initDrives();
    }

    // Host path of a path relative to the drive's root ("WINDOWS/progman.ini"), each
    // existing component found regardless of letter case.
    std::string host(const std::string& relative) const {
        return vlm::test::hostPathIgnoringCase(root_, relative);
    }
    void makeDirectory(const std::string& relative) const {
        std::filesystem::create_directories(std::filesystem::path(root_) / relative);
    }
    void writeFile(const std::string& relative, const std::string& bytes) const {
        vlm::test::writeHostFile(std::filesystem::path(root_) / relative, bytes);
    }
    bool exists(const std::string& relative) const {
        return std::filesystem::exists(host(relative));
    }
    std::string readFile(const std::string& relative) const {
        return vlm::test::readHostFile(host(relative));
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

  private:
    // The drive variables and INIT (where the Windows files are looked for).
    vlm::test::SavedEnvironment environment_{
        [](std::string_view name) { return vlm::test::isDriveVariable(name) || name == "INIT"; }};
};

inline bool sameTime(const dos::DateTime& a, const dos::DateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

} // namespace vlm::testing
