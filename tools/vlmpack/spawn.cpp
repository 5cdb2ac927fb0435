/*
 * Finds a host program and runs it to its end. runProgram resolves args[0] with findProgram,
 * spawns that path with the caller's environment and waits for the child. A failed lookup, start
 * or wait, a non-zero status and a signal each leave their own text in `error`.
 */
#include "spawn.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace vlm::pack {

std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    // With PATH unset the string starts with a colon, which makes an empty entry that the loop
    // skips.
    const std::string dirs = std::string(path ? path : "") + ":/usr/sbin:/sbin:/usr/bin:/bin";
    std::size_t i = 0;
    while (i <= dirs.size()) {
        std::size_t j = dirs.find(':', i);
        if (j == std::string::npos) j = dirs.size();
        // Only absolute directories: an empty or relative PATH entry would run a program of
        // the current directory.
        if (j > i && dirs[i] == '/') {
            const std::string candidate = dirs.substr(i, j - i) + "/" + name;
            struct stat st {};
            // stat follows links, so a link to a program counts; any one execute bit is enough.
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111))
                return candidate;
        }
        i = j + 1;
    }
    return {};
}

bool runProgram(const std::vector<std::string>& args, std::string& error) {
    if (args.empty()) return false;
    const std::string program = findProgram(args[0]);
    if (program.empty()) {
        error = args[0] + " is not installed";
        return false;
    }
    // The pointers lead into the strings of `args`, which outlive the call; the array must end in
    // a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn returns the error number instead of setting errno.
    const int started =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        error = "cannot run " + program + ": " + std::strerror(started);
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so EINTR means waiting again.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            error = "lost " + program;
            return false;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    error =
        program + (WIFEXITED(status) ? " failed with status " + std::to_string(WEXITSTATUS(status))
                                     : " was ended by a signal");
    return false;
}

} // namespace vlm::pack
