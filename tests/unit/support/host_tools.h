// Host programs some tests use (mkfs.fat and the mtools), found on PATH or in the system
// directories where Debian puts them, and run with an argument vector and no shell.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace vlm::test {

// The full path of a program, "" when it is not installed.
inline std::string findTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = std::string(path ? path : "") + ":/usr/sbin:/sbin:/usr/bin:/bin";
    std::size_t i = 0;
    while (i <= dirs.size()) {
        std::size_t j = dirs.find(':', i);
        if (j == std::string::npos) j = dirs.size();
        const std::string candidate = dirs.substr(i, j - i) + "/" + name;
        struct stat st {};
        if (j > i && ::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            (st.st_mode & 0111))
            return candidate;
        i = j + 1;
    }
    return {};
}

// Runs a program with its output dropped; its exit status, -1 when it could not run.
inline int runTool(const std::vector<std::string>& args) {
    if (args.empty()) return -1;
    const std::string program = findTool(args[0]);
    if (program.empty()) return -1;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True when the image tools are all there.
inline bool imageToolsPresent() {
    return !findTool("mkfs.fat").empty() && !findTool("mcopy").empty() && !findTool("mmd").empty();
}

} // namespace vlm::test
