// Files on folder disks: open, remove, rename and replace, directories and file times, done
// on the host's files under the drive's directory; and the file services of dos.h, which
// hand each path to the back end of its drive's disk. A missing disk or a disk that refuses
// a change goes to the critical-error handler, which may have the operation tried again.
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_folder_disk.h"
#include "platform/dos/dos_time.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlm::dos {

namespace detail {

namespace {

bool hasWildcard(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

// Reaches a DOS path that names a file or directory (not a drive's root, not a pattern).
bool reachEntry(const std::string& dosPath, Target& t) {
    return detail::reach(dosPath, t) == Reach::Ok && !t.leaf.empty() && !hasWildcard(t.leaf);
}

bool statOf(const Target& t, struct stat& st) {
    return t.leafExists && ::stat(t.host.c_str(), &st) == 0;
}

bool refusedAndRetried(int hostError, int drive) {
    return detail::writeRefused(hostError) &&
           detail::retryAfter(CriticalKind::WriteProtected, drive);
}

// The DOS code of a path that could not be reached as a file.
int unreachedCode(const std::string& dosPath) {
    Target t;
    Reach r = detail::locate(dosPath, t);
    if (r == Reach::Refused) return kAccessDenied;
    return r == Reach::Ok && t.leaf.empty() ? kAccessDenied : kPathNotFound;
}

// Whether an existing file may be changed: 0 when it may, kAccessDenied for a file that is
// itself read-only (no write permission at all, or the host refuses it), and
// kWriteProtected when the file system is read-only.
int changeable(const Target& t, const struct stat& st) {
    if ((st.st_mode & 0222) == 0) return kAccessDenied;
    if (::access(t.host.c_str(), W_OK) == 0) return 0;
    if (errno == EROFS) return kWriteProtected;
    return errno == EACCES || errno == EPERM ? kAccessDenied : 0;
}

Stream* fail(int code, int* error) {
    if (error) *error = code;
    return nullptr;
}
int failed(int code, int* error) {
    if (error) *error = code;
    return -1;
}

// Takes away the entry of an existing file that is to be created anew: never while the
// file is read-only or open for reading. 0, or the DOS code of the failure; a disk that
// refuses the change goes to the critical-error hook (*retry set when it is to be tried
// again).
int removeEntry(const Target& t, const struct stat& st, bool& retry) {
    retry = false;
    if (int code = changeable(t, st)) {
        if (code == kWriteProtected && refusedAndRetried(EROFS, t.drive)) retry = true;
        return code;
    }
    if (Stream::openForReading(st.st_dev, st.st_ino)) return kSharingViolation;
    if (::unlink(t.host.c_str()) == 0) return 0;
    const int err = errno;
    if (refusedAndRetried(err, t.drive)) {
        retry = true;
        return kWriteProtected;
    }
    return detail::writeRefused(err) ? kWriteProtected : kAccessDenied;
}

} // namespace

// openFile, and with createNew DOS's create-new: a name that is taken fails with
// kFileExists, whatever entry has it.
Stream* FolderDisk::openFile(const std::string& dosPath, const char* mode, bool createNew,
                             int* error) {
    if (!mode || !*mode) return fail(kAccessDenied, error);
    const bool writes = mode[0] == 'w' || std::strchr(mode, '+') != nullptr;
    const bool creates = mode[0] == 'w';
    for (;;) {
        Target t;
        if (!reachEntry(dosPath, t)) return fail(unreachedCode(dosPath), error);
        if (createNew && t.leafExists) return fail(kFileExists, error);
        struct stat st {};
        const bool exists = statOf(t, st);
        // Only regular files are files to DOS: a FIFO or device would block or worse.
        if (exists && !S_ISREG(st.st_mode)) return fail(kAccessDenied, error);
        if (!exists && !creates) return fail(t.leafExists ? kAccessDenied : kFileNotFound, error);
        if (writes && t.throughLink) return fail(kAccessDenied, error);
        if (exists && writes) {
            bool retry = false;
            const int code = creates ? removeEntry(t, st, retry) : changeable(t, st);
            if (!creates && code == kWriteProtected) retry = refusedAndRetried(EROFS, t.drive);
            if (retry) continue;
            if (code) return fail(code, error);
        }
        // A file is created new, so that no other name of an old one is written through.
        std::string hostMode = mode;
        if (creates) hostMode += 'x';
        int err = 0;
        Stream* s = Stream::openHost(t.host.c_str(), hostMode.c_str(), &err);
        if (s) {
            if (writes) {
                long long left = detail::capacityLeft(t.drive);
                if (left >= 0) s->setWriteAllowance(left);
            }
            error = 0;
            return s;
        }
        if (writes && refusedAndRetried(err, t.drive)) continue;
        if (err == ENOMEM) return fail(kInsufficientMemory, error);
        if (err == ENOENT || err == ENOTDIR) return fail(kPathNotFound, error);
        if (createNew && err == EEXIST) return fail(kFileExists, error);
        return fail(writes && detail::writeRefused(err) ? kWriteProtected : kAccessDenied, error);
    }
}

namespace {

bool isSymlink(const std::string& host) {
    struct stat st {};
    return ::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The part of a DOS path up to and with its first existing component that is a symbolic
// link (or leads out of the drive); the whole path when none is found.
std::string firstLinkOf(const std::string& dosPath) {
    const std::size_t start = dosPath.size() >= 2 && dosPath[1] == ':' ? 2 : 0;
    for (std::size_t end = start; end <= dosPath.size(); ++end) {
        if (end < dosPath.size() && dosPath[end] != '\\' && dosPath[end] != '/') continue;
        if (end == start || dosPath[end - 1] == '\\' || dosPath[end - 1] == '/') continue;
        const std::string prefix = dosPath.substr(0, end);
        Target t;
        const Reach r = detail::locate(prefix, t);
        if (r == Reach::Refused) return prefix;
        if (r == Reach::Ok && t.leafExists && !t.leaf.empty() && isSymlink(t.host)) return prefix;
    }
    return dosPath;
}

} // namespace

FilePlace FolderDisk::filePlace(const std::string& dosPath, std::string* linkPath) {
    Target t;
    const Reach r = detail::locate(dosPath, t);
    if (r == Reach::Refused || (r == Reach::Ok && t.throughLink)) {
        if (linkPath) *linkPath = firstLinkOf(dosPath);
        return FilePlace::Link;
    }
    if (r != Reach::Ok || !t.leafExists) return FilePlace::Free;
    struct stat st {};
    if (t.leaf.empty() || ::stat(t.host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return FilePlace::NotAFile;
    if (changeable(t, st) == kAccessDenied) return FilePlace::ReadOnly;
    if (Stream::openForReading(st.st_dev, st.st_ino)) return FilePlace::InUse;
    return FilePlace::File;
}

int FolderDisk::removeFile(const std::string& dosPath, int* error) {
    for (;;) {
        Target t;
        if (!reachEntry(dosPath, t)) return failed(unreachedCode(dosPath), error);
        struct stat st {};
        if (!t.leafExists || ::lstat(t.host.c_str(), &st) != 0) return failed(kFileNotFound, error);
        if (S_ISDIR(st.st_mode) || t.throughLink) return failed(kAccessDenied, error);
        bool retry = false;
        const int code = removeEntry(t, st, retry);
        if (retry) continue;
        return code == 0 ? 0 : failed(code, error);
    }
}

int FolderDisk::renameFile(const std::string& from, const std::string& to) {
    for (;;) {
        Target a, b;
        if (!reachEntry(from, a) || !a.leafExists || a.throughLink) return -1;
        if (driveOf(to) != a.drive) return -1;
        if (!reachEntry(to, b) || b.leafExists || b.throughLink) return -1;
        // DOS never replaces an existing name by a rename.
        int result =
            ::renameat2(AT_FDCWD, a.host.c_str(), AT_FDCWD, b.host.c_str(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            struct stat st {};
            if (::lstat(b.host.c_str(), &st) == 0) return -1;
            result = ::rename(a.host.c_str(), b.host.c_str());
        }
        if (result == 0) return 0;
        if (refusedAndRetried(errno, a.drive)) continue;
        return -1;
    }
}

int FolderDisk::replaceFile(const std::string& from, const std::string& to, int* error) {
    for (;;) {
        Target a, b;
        if (!reachEntry(from, a)) return failed(unreachedCode(from), error);
        // A `to` on another drive is not looked at: its disk may be of another kind.
        const bool sameDrive = driveOf(to) == a.drive;
        if (sameDrive && !reachEntry(to, b)) return failed(unreachedCode(to), error);
        struct stat old {
        }, fresh{};
        if (!a.leafExists || ::lstat(a.host.c_str(), &fresh) != 0)
            return failed(kFileNotFound, error);
        if (!S_ISREG(fresh.st_mode) || a.throughLink || b.throughLink)
            return failed(kAccessDenied, error);
        if (!sameDrive) return failed(kNotSameDevice, error);
        const bool replacing = b.leafExists && ::lstat(b.host.c_str(), &old) == 0;
        if (replacing && !S_ISREG(old.st_mode)) return failed(kAccessDenied, error);
        if (replacing) {
            if (int code = changeable(b, old)) {
                if (code == kWriteProtected && refusedAndRetried(EROFS, b.drive)) continue;
                return failed(code, error);
            }
            if (Stream::openForReading(old.st_dev, old.st_ino))
                return failed(kSharingViolation, error);
            // A settings file readable by its owner alone stays so.
            ::chmod(a.host.c_str(), old.st_mode & 0777);
        }
        // rename() replaces the entry itself: a link at `to` is never followed.
        if (::rename(a.host.c_str(), b.host.c_str()) == 0) return 0;
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) return failed(kPathNotFound, error);
        if (refusedAndRetried(err, a.drive)) continue;
        return failed(detail::writeRefused(err) ? kWriteProtected : kAccessDenied, error);
    }
}

bool FolderDisk::throughLink(const std::string& dosPath) {
    Target t;
    const Reach r = detail::locate(dosPath, t);
    return r == Reach::Refused || (r == Reach::Ok && t.throughLink);
}

int FolderDisk::makeDirectory(const std::string& dosPath) {
    constexpr int kExists = kFileExists;
    for (;;) {
        Target t;
        Reach r = detail::reach(dosPath, t);
        if (r == Reach::Invalid || r == Reach::NoDisk) return kPathNotFound;
        if (r == Reach::Refused || t.leaf.empty()) return kAccessDenied;
        if (hasWildcard(t.leaf)) return kPathNotFound;
        struct stat st {};
        if (statOf(t, st)) return S_ISDIR(st.st_mode) ? kAccessDenied : kExists;
        if (t.throughLink) return kAccessDenied;
        if (::mkdir(t.host.c_str(), 0755) == 0) return 0;
        int err = errno;
        if (err == EEXIST)
            return ::stat(t.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? kAccessDenied
                                                                           : kExists;
        if (err == ENOENT || err == ENOTDIR) return kPathNotFound;
        if (refusedAndRetried(err, t.drive)) continue;
        return kAccessDenied;
    }
}

int FolderDisk::getFileTime(const std::string& dosPath, DateTime& out) {
    Target t;
    struct stat st {};
    if (detail::reach(dosPath, t) != Reach::Ok || !statOf(t, st)) return -1;
    return fromHostTime(st.st_mtime, out) ? 0 : -1;
}

int FolderDisk::setFileTime(const std::string& dosPath, const DateTime& when) {
    std::time_t seconds = 0;
    if (!toHostTime(when, seconds)) return -1;
    for (;;) {
        Target t;
        if (detail::reach(dosPath, t) != Reach::Ok || !t.leafExists || t.throughLink) return -1;
        struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
        if (::utimensat(AT_FDCWD, t.host.c_str(), times, 0) == 0) return 0;
        if (refusedAndRetried(errno, t.drive)) continue;
        return -1;
    }
}

} // namespace detail

Stream* openFile(const std::string& dosPath, const char* mode, int* error) {
    return detail::diskOf(dosPath).openFile(dosPath, mode, false, error);
}

Stream* createNewFile(const std::string& dosPath, int* error) {
    return detail::diskOf(dosPath).openFile(dosPath, "wb", true, error);
}

FilePlace filePlace(const std::string& dosPath, std::string* linkPath) {
    return detail::diskOf(dosPath).filePlace(dosPath, linkPath);
}

int removeFile(const std::string& dosPath, int* error) {
    return detail::diskOf(dosPath).removeFile(dosPath, error);
}

int renameFile(const std::string& from, const std::string& to) {
    return detail::diskOf(from).renameFile(from, to);
}

int replaceFile(const std::string& from, const std::string& to, int* error) {
    return detail::diskOf(from).replaceFile(from, to, error);
}

bool throughLink(const std::string& dosPath) {
    return detail::diskOf(dosPath).throughLink(dosPath);
}

int makeDirectory(const std::string& dosPath) {
    return detail::diskOf(dosPath).makeDirectory(dosPath);
}

int getFileTime(const std::string& dosPath, DateTime& out) {
    return detail::diskOf(dosPath).getFileTime(dosPath, out);
}

int setFileTime(const std::string& dosPath, const DateTime& when) {
    return detail::diskOf(dosPath).setFileTime(dosPath, when);
}

} // namespace vlm::dos
