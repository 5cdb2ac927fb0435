// Makes a file or directory refuse writes for a test, also when the tests run as root (who
// is not held back by permission bits): then the file system's immutable flag is used.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlm::test {

// Sets or clears the immutable flag; false when the file system has none.
inline bool setImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Write-protects path (a directory keeps its entries, a file its bytes); false when that
// cannot be done here. undo() gives the writes back.
inline bool writeProtect(const std::string& path) {
    if (::geteuid() == 0) return setImmutable(path, true);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return ::chmod(path.c_str(), S_ISDIR(st.st_mode) ? 0555 : 0444) == 0;
}

inline void undoWriteProtect(const std::string& path) {
    if (::geteuid() == 0) {
        setImmutable(path, false);
        return;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) ::chmod(path.c_str(), S_ISDIR(st.st_mode) ? 0755 : 0644);
}

} // namespace vlm::test
