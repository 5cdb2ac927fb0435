// Images made by other tools for the image tests: mformat, mkfs.fat, mcopy and mmd make FAT
// volumes, dsktrans converts them to the preservation formats, and the mtools read them back
// as an oracle. Each test works in a fresh folder under TMPDIR that goes with it.
#pragma once

#include "support/host_files.h"
#include "support/host_tools.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vlm::test {

// Runs a program and gives its standard output; its exit status in `status` (-1 when it
// could not run).
inline std::string toolOutput(const std::vector<std::string>& args, int& status,
                              const std::string& scratch) {
    status = -1;
    const std::string program = findTool(args[0]);
    if (program.empty()) return {};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return {};
    int raw = 0;
    if (::waitpid(pid, &raw, 0) != pid) return {};
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::string out = readHostFile(scratch);
    std::remove(scratch.c_str());
    return out;
}

class ImageToolsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"mformat", "mkfs.fat", "mcopy", "mmd", "mdir", "dsktrans"})
            if (findTool(tool).empty()) GTEST_SKIP() << tool << " is not installed";
        dir_ = makeTempDirectory("vlm-images-");
        ASSERT_FALSE(dir_.empty());
        ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    }
    void TearDown() override {
        if (!dir_.empty()) removeTempDirectory(dir_);
    }

    std::string at(const std::string& name) const { return dir_ + "/" + name; }

    // Runs a tool and expects it to succeed.
    void run(const std::vector<std::string>& args) {
        ASSERT_EQ(runTool(args), 0) << "failed: " << joined(args);
    }
    std::string output(const std::vector<std::string>& args) {
        int status = 0;
        std::string out = toolOutput(args, status, at(".output"));
        EXPECT_EQ(status, 0) << "failed: " << joined(args);
        return out;
    }
    // A host file of the given bytes, copied into an image as `dosPath` ("::SUB/A.TXT").
    void put(const std::string& image, const std::string& dosPath, const std::string& bytes) {
        writeHostFile(at(".put"), bytes);
        run({"mcopy", "-o", "-i", image, at(".put"), dosPath});
        std::remove(at(".put").c_str());
    }

    static std::string joined(const std::vector<std::string>& args) {
        std::string s;
        for (const std::string& a : args) s += (s.empty() ? "" : " ") + a;
        return s;
    }

    std::string dir_;
};

} // namespace vlm::test
