// A temporary directory tree per test, the drive variables cleared around it, and a
// critical-error handler that records its calls and answers as the test says.
#pragma once

#include "platform/dos.h"
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

// POSIX leaves it to the program to declare this; SetUp walks it to find the variables to save.
extern char** environ;

namespace vlm::dos::test {

namespace fs = std::filesystem;

// What the recording handler saw and how it answers.
struct CriticalLog {
    std::vector<CriticalError> calls;
    std::function<CriticalAction(const CriticalError&)> answer;
};
// A function-local static in an inline function is one object for the whole program, so the
// handler, a plain function, and the test bodies reach the same log.
inline CriticalLog& criticalLog() {
    static CriticalLog log;
    return log;
}
inline CriticalAction recordingHandler(const CriticalError& error) {
    criticalLog().calls.push_back(error);
    // The call is recorded before the answer is chosen, so an error that no test answers is still
    // logged and gets Ignore.
    return criticalLog().answer ? criticalLog().answer(error) : CriticalAction::Ignore;
}

// SetUp and the helpers only prepare the environment and the tree. A test, or the SetUp of a
// derived fixture, calls initDrives once its variables are set.
class DosTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Names are collected first and unset in a second loop, because unsetenv may shift the
        // entries of environ under the walk.
        for (char** e = environ; e && *e; ++e) {
            std::string entry = *e;
            std::string name = entry.substr(0, entry.find('='));
            if (name.rfind("VLMSETUP_DRIVE", 0) == 0 || name == "TEMP" || name == "TMP" ||
                name == "PATH" || name == "INIT" || name == "XDG_DATA_HOME" || name == "HOME")
                saved_.emplace_back(name, entry.substr(name.size() + 1));
        }
        for (const auto& [name, value] : saved_) ::unsetenv(name.c_str());
        char* cwd = ::getcwd(nullptr, 0);
        cwd_ = cwd;
        std::free(cwd);
        // mkdtemp writes the generated name over the X's, so this must be a writable array.
        char tmpl[] = "/tmp/vlm-dos-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        top_ = tmpl;
        criticalLog() = CriticalLog{};
        setCriticalHandler(recordingHandler);
    }

    // The order matters: leave the tree before removing it, and drop the test's variables before
    // restoring the saved ones, since a name such as HOME can be in both lists. initDrives comes
    // last, to see the restored environment.
    void TearDown() override {
        setCriticalHandler(nullptr);
        criticalLog() = CriticalLog{};
        if (::chdir(cwd_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << cwd_;
        for (const std::string& name : set_) ::unsetenv(name.c_str());
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
        if (cleanup_) cleanup_();
        std::error_code ec;
        fs::remove_all(top_, ec);
        initDrives();
    }

    // A host path under the test's directory.
    std::string at(const std::string& rel) const { return top_ + "/" + rel; }

    // Changes only the environment; the drives follow at the next initDrives. A name set twice is
    // listed twice, which does no harm when it is unset.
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
        fs::create_directories(fs::path(at(rel)).parent_path());
        std::ofstream(at(rel), std::ios::binary) << content;
    }
    // A file that cannot be opened reads as an empty string.
    std::string readHost(const std::string& host) const {
        std::ifstream in(host, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The status of a link itself is taken, so a dangling link counts as existing.
    bool exists(const std::string& host) const {
        std::error_code ec;
        return fs::exists(fs::symlink_status(host, ec));
    }
    void enter(const std::string& rel) { ASSERT_EQ(::chdir(at(rel).c_str()), 0); }

    std::string top_;
    std::function<void()> cleanup_; // runs before the tree is removed
  private:
    std::string cwd_;
    std::vector<std::pair<std::string, std::string>> saved_;
    std::vector<std::string> set_;
};

} // namespace vlm::dos::test
