// A temporary directory tree per test, the drive variables cleared around it, and a
// critical-error handler that records its calls and answers as the test says.
#pragma once

#include "platform/dos/dos.h"
#include "platform/memory.h"
#include "support/host_files.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vlm::dos::test {

namespace fs = std::filesystem;

// What the recording handler saw and how it answers.
struct CriticalLog {
    std::vector<CriticalError> calls;
    std::function<CriticalAction(const CriticalError&)> answer;
};
inline CriticalLog& criticalLog() {
    static CriticalLog log;
    return log;
}
inline CriticalAction recordingHandler(const CriticalError& error) {
    criticalLog().calls.push_back(error);
    return criticalLog().answer ? criticalLog().answer(error) : CriticalAction::Ignore;
}

class DosTest : public ::testing::Test {
  protected:
    void SetUp() override {
        environment_.save();
        char* cwd = ::getcwd(nullptr, 0);
        cwd_ = cwd;
        std::free(cwd);
        top_ = vlm::test::makeTempDirectory("vlm-dos-");
        ASSERT_FALSE(top_.empty());
        criticalLog() = CriticalLog{};
        setCriticalHandler(recordingHandler);
    }

    void TearDown() override {
        setCriticalHandler(nullptr);
        criticalLog() = CriticalLog{};
        if (::chdir(cwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << cwd_;
        for (const std::string& name : set_) ::unsetenv(name.c_str());
        environment_.restore();
        if (cleanup_) cleanup_();
        vlm::test::removeTempDirectory(top_);
        initDrives();
    }

    // A host path under the test's directory.
    std::string at(const std::string& rel) const { return top_ + "/" + rel; }

    void setEnv(const std::string& name, const std::string& value) {
        ::setenv(name.c_str(), value.c_str(), 1);
        set_.push_back(name);
    }
    // Maps a drive to a directory under the test's directory (created unless told not to).
    std::string map(char letter, const std::string& rel, bool create = true) {
        if (create) fs::create_directories(at(rel));
        setEnv(std::string("VLMSETUP_DRIVE_") + letter, at(rel));
        return at(rel);
    }
    void makeDirs(const std::string& rel) { fs::create_directories(at(rel)); }
    void writeFile(const std::string& rel, const std::string& content) {
        vlm::test::writeHostFile(at(rel), content);
    }
    std::string readHost(const std::string& host) const { return vlm::test::readHostFile(host); }
    bool exists(const std::string& host) const {
        std::error_code ec;
        return fs::exists(fs::symlink_status(host, ec));
    }
    void enter(const std::string& rel) { ASSERT_EQ(::chdir(at(rel).c_str()), 0); }

    std::string top_;
    std::function<void()> cleanup_; // runs before the tree is removed
  private:
    std::string cwd_;
    // Every variable the DOS layer reads: the drives, the local copy's place, the search
    // path, the Windows files and the home of the default drive C:.
    vlm::test::SavedEnvironment environment_{[](std::string_view name) {
        return name.starts_with("VLMSETUP_DRIVE") || name == "TEMP" || name == "TMP" ||
               name == "PATH" || name == "INIT" || name == "XDG_DATA_HOME" || name == "HOME";
    }};
    std::vector<std::string> set_; // set by the test, outside those
};

} // namespace vlm::dos::test
