/*
 * Builds a folder under a temporary name beside its target and swaps it in by rename. begin
 * settles the real target, notes whether it has content and makes any missing parents, then the
 * staging folder; the caller fills path() and calls commit, which relies on what begin recorded.
 * staging_ and madeParents_ hold what is still to be undone: commit empties them on success, so
 * the destructor's discard then finds nothing to remove.
 */
#include "output_dir.h"

#include "host_files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vlm::pack {

namespace {

std::string lastComponent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

// A directory that cannot be opened gives false, so begin takes it as full and asks for `replace`.
bool isEmptyDirectory(const std::string& path) {
    DIR* d = ::opendir(path.c_str());
    if (!d) return false;
    bool empty = true;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    ::closedir(d);
    return empty;
}

StagedDirectory::~StagedDirectory() {
    discard();
}

bool StagedDirectory::begin(const std::string& target, bool replace, std::string& error) {
    // Trailing slashes go first: with one, lastComponent would return an empty string and lstat
    // would follow a symbolic link instead of seeing it.
    std::string t = target;
    while (t.size() > 1 && t.back() == '/') t.pop_back();
    const std::string base = lastComponent(t);
    if (t.empty() || t == "/" || base == "." || base == "..") {
        error = "'" + target + "' cannot be replaced: name the output folder itself";
        return false;
    }
    struct stat st {};
    if (::lstat(t.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            // The folder the link leads to is the one replaced; the link stays.
            char* real = ::realpath(t.c_str(), nullptr);
            if (!real || !isDirectory(real)) {
                std::free(real);
                error = target + ": a symbolic link that leads to no directory";
                return false;
            }
            t = real;
            std::free(real);
            ::lstat(t.c_str(), &st);
        }
        if (!S_ISDIR(st.st_mode)) {
            error = target + ": exists and is not a directory";
            return false;
        }
        targetFull_ = !isEmptyDirectory(t);
        if (targetFull_ && !replace) {
            error = target + ": exists and is not empty (--force replaces it)";
            return false;
        }
    } else if (errno != ENOENT) {
        error = target + ": " + std::strerror(errno);
        return false;
    }
    target_ = t;

    // The missing parents, made from the top; they go again if the build fails.
    const std::string parent = directoryOf(t);
    // Collected deepest first and made in reverse: for a/b/out with neither parent there, this
    // holds a/b, a, and mkdir runs on a, then a/b.
    std::vector<std::string> missing;
    for (std::string p = parent; p != "." && p != "/" && !exists(p); p = directoryOf(p))
        missing.push_back(p);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) != 0) {
            error = "cannot create " + *it + ": " + std::strerror(errno);
            return false;
        }
        madeParents_.push_back(*it);
    }
    // Sharing the target's parent lets commit work by rename, which cannot cross file systems.
    // mkdtemp fills in the X's in the string itself.
    std::string pattern = joinPath(parent, "." + lastComponent(t) + ".vlmpack-XXXXXX");
    if (!::mkdtemp(pattern.data())) {
        error = "cannot create a folder beside " + target + ": " + std::strerror(errno);
        return false;
    }
    staging_ = pattern;
    return true;
}

// mkdtemp makes its folder with mode 0700, hence the chmod; a umask of 022 gives 0755. The umask
// can only be read by setting it, so it is put back at once.
bool StagedDirectory::commit(std::string& error, std::string& warning) {
    // The new folder gets the permissions a folder made in the ordinary way would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(staging_.c_str(), 0777 & ~mask);
    // rename can replace an empty directory, so an absent and an empty target need the same single
    // step. If the target has gained content since begin, rename fails and leaves it there.
    if (!targetFull_) {
        if (::rename(staging_.c_str(), target_.c_str()) != 0) {
            error = "cannot put the disk set in place as " + target_ + ": " + std::strerror(errno);
            return false;
        }
        staging_.clear();
        madeParents_.clear();
        return true;
    }
    // The two folders change places in one step where the file system can; otherwise the
    // old one steps aside first and comes back if the new one cannot take its place.
    std::string old = staging_;
    if (::renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
        // These two mean that the exchange is not supported here; after any other error nothing
        // has moved, and commit gives up.
        if (errno != EINVAL && errno != ENOSYS) {
            error = "cannot put the disk set in place as " + target_ + ": " + std::strerror(errno);
            return false;
        }
        old = staging_ + ".old";
        if (::rename(target_.c_str(), old.c_str()) != 0) {
            error = "cannot move the old " + target_ + " aside: " + std::strerror(errno);
            return false;
        }
        if (::rename(staging_.c_str(), target_.c_str()) != 0) {
            error = "cannot put the disk set in place as " + target_ + ": " + std::strerror(errno);
            ::rename(old.c_str(), target_.c_str());
            return false;
        }
        staging_.clear();
    }
    std::error_code ec;
    std::filesystem::remove_all(old, ec);
    if (ec) warning = "the old " + target_ + " is left as " + old + ": " + ec.message();
    staging_.clear();
    madeParents_.clear();
    return true;
}

void StagedDirectory::discard() {
    if (!staging_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(staging_, ec);
        staging_.clear();
    }
    // Deepest first, as rmdir removes only empty directories; a parent that has gained other
    // content stays.
    for (auto it = madeParents_.rbegin(); it != madeParents_.rend(); ++it) ::rmdir(it->c_str());
    madeParents_.clear();
}

} // namespace vlm::pack
