// Files on the drives: open, remove, rename, directories and file times. A missing disk
// or a disk that refuses a change goes to the critical-error handler, which may have the
// operation tried again.
#include "platform/dos_drives.h"
#include "platform/dos_time.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlm::dos {

namespace {

using detail::Reach;
using detail::Target;

bool hasWildcard(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

// Reaches a DOS path that names a file or directory (not a drive's root, not a pattern).
bool reachEntry(const std::string& dosPath, Target& t) {
    return detail::reach(dosPath, t) == Reach::Ok && !t.leaf.empty() && !hasWildcard(t.leaf);
}

// stat follows a link, so a link whose target is gone yields false here even though leafExists is
// set.
bool statOf(const Target& t, struct stat& st) {
    return t.leafExists && ::stat(t.host.c_str(), &st) == 0;
}

// The handler is asked only when the host error counts as a refused write. On true the callers
// start their loop again, which resolves the path afresh instead of reusing the old Target.
bool refusedAndRetried(int hostError, int drive) {
    return detail::writeRefused(hostError) &&
           detail::retryAfter(CriticalKind::WriteProtected, drive);
}

} // namespace

Stream* openFile(const std::string& dosPath, const char* mode) {
    if (!mode || !*mode) return nullptr;
    bool writes = mode[0] == 'w' || std::strchr(mode, '+') != nullptr;
    for (;;) {
        Target t;
        if (!reachEntry(dosPath, t)) return nullptr;
        struct stat st {};
        // Only regular files are files to DOS: a FIFO or device would block or worse.
        if (statOf(t, st) && !S_ISREG(st.st_mode)) return nullptr;
        int err = 0;
        Stream* s = Stream::openHost(t.host.c_str(), mode, &err);
        if (s) {
            if (writes) {
                // Measured after the open, so the sum sees the file as the open left it. A
                // negative result means the drive has no set capacity, and the stream then gets no
                // allowance.
                long long left = detail::capacityLeft(t.drive);
                if (left >= 0) s->setWriteAllowance(left);
            }
            return s;
        }
        if (writes && refusedAndRetried(err, t.drive)) continue;
        return nullptr;
    }
}

int removeFile(const std::string& dosPath) {
    for (;;) {
        Target t;
        if (!reachEntry(dosPath, t) || !t.leafExists) return -1;
        struct stat st {};
        // lstat judges the entry itself: a link to a directory passes this test, and unlink then
        // removes the link and leaves its target alone.
        if (::lstat(t.host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
        if (::unlink(t.host.c_str()) == 0) return 0;
        if (refusedAndRetried(errno, t.drive)) continue;
        return -1;
    }
}

int renameFile(const std::string& from, const std::string& to) {
    for (;;) {
        Target a, b;
        if (!reachEntry(from, a) || !a.leafExists) return -1;
        if (!reachEntry(to, b) || b.drive != a.drive || b.leafExists) return -1;
        // DOS never replaces an existing name by a rename.
        int result =
            ::renameat2(AT_FDCWD, a.host.c_str(), AT_FDCWD, b.host.c_str(), RENAME_NOREPLACE);
        // These errors mean that the kernel or file system does not know RENAME_NOREPLACE. Plain
        // rename would replace the target, so lstat looks for it first, and also finds a link that
        // leads nowhere.
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            struct stat st {};
            if (::lstat(b.host.c_str(), &st) == 0) return -1;
            result = ::rename(a.host.c_str(), b.host.c_str());
        }
        if (result == 0) return 0;
        // errno must still be that of the failed rename, so no other call may come between.
        if (refusedAndRetried(errno, a.drive)) continue;
        return -1;
    }
}

int makeDirectory(const std::string& dosPath) {
    // Failures are returned as these positive codes, not as the -1 used by the other operations
    // here; 0 is success.
    constexpr int kAccessDenied = 5, kPathNotFound = 3, kExists = 80;
    for (;;) {
        Target t;
        Reach r = detail::reach(dosPath, t);
        if (r == Reach::Invalid || r == Reach::NoDisk) return kPathNotFound;
        if (r == Reach::Refused || t.leaf.empty()) return kAccessDenied;
        if (hasWildcard(t.leaf)) return kPathNotFound;
        struct stat st {};
        if (statOf(t, st)) return S_ISDIR(st.st_mode) ? kAccessDenied : kExists;
        if (::mkdir(t.host.c_str(), 0755) == 0) return 0;
        // Saved at once because the stat below can overwrite errno.
        int err = errno;
        // Reached when statOf saw nothing but the name is taken, as by a dangling link: stat fails
        // on it and the result is kExists.
        if (err == EEXIST)
            return ::stat(t.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? kAccessDenied
                                                                           : kExists;
        if (err == ENOENT || err == ENOTDIR) return kPathNotFound;
        if (refusedAndRetried(err, t.drive)) continue;
        return kAccessDenied;
    }
}

int getFileTime(const std::string& dosPath, DateTime& out) {
    Target t;
    struct stat st {};
    // Calls reach directly because reachEntry would turn down an empty leaf, which is a drive's
    // root.
    if (detail::reach(dosPath, t) != Reach::Ok || !statOf(t, st)) return -1;
    return fromHostTime(st.st_mtime, out) ? 0 : -1;
}

int setFileTime(const std::string& dosPath, const DateTime& when) {
    std::time_t seconds = 0;
    // The time does not depend on the disk, so it is converted once, outside the retry loop.
    if (!toHostTime(when, seconds)) return -1;
    for (;;) {
        Target t;
        if (detail::reach(dosPath, t) != Reach::Ok || !t.leafExists) return -1;
        // UTIME_OMIT keeps the access time as it is. With flags 0 a link is followed, so the time
        // changes on the same file that getFileTime reads.
        struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
        if (::utimensat(AT_FDCWD, t.host.c_str(), times, 0) == 0) return 0;
        if (refusedAndRetried(errno, t.drive)) continue;
        return -1;
    }
}

} // namespace vlm::dos
