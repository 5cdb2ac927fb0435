// Free space and cluster size of a drive, from the back end of its disk. On a folder disk, a
// drive of set capacity is as full as its directory's files make it, any other reports the
// host's space for the user.
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_folder_disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vlm::dos {

namespace {

constexpr long long kLargestFree = 0x7FFFFFFF; // the most the 32-bit fields can tell
constexpr long kLargestCluster = 32768;

long long sumDirectory(int dirFd) {
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    long long total = 0;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && !e->d_name[2])))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode)) {
            total += st.st_size;
        } else if (S_ISDIR(st.st_mode)) {
            int sub =
                ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) total += sumDirectory(sub);
        }
    }
    ::closedir(dir);
    return total;
}

// The drive's directory, asking the handler while the disk is missing; "" when it
// cannot be had.
std::string presentRoot(int drive) {
    for (;;) {
        if (!driveValid(drive)) return {};
        if (diskPresent(drive)) return hostRoot(drive);
        if (!detail::retryAfter(CriticalKind::NoDisk, drive)) return {};
    }
}

} // namespace

namespace detail {

long long usedBytes(const std::string& root) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? 0 : sumDirectory(fd);
}

long long capacityLeft(int number) {
    Drive* d = drive(number);
    if (!d || d->capacity < 0) return -1;
    long long left = d->capacity - usedBytes(d->disks[d->disk]);
    return left > 0 ? left : 0;
}

} // namespace detail

namespace detail {

std::uint32_t FolderDisk::freeBytes(int drive) {
    std::string root = presentRoot(drive);
    if (root.empty()) return 0;
    long long free = detail::capacityLeft(drive);
    if (free < 0) {
        struct statvfs vfs {};
        if (::statvfs(root.c_str(), &vfs) != 0) return 0;
        unsigned long long bytes = static_cast<unsigned long long>(vfs.f_bavail) *
                                   static_cast<unsigned long long>(vfs.f_frsize);
        free = bytes > static_cast<unsigned long long>(kLargestFree)
                   ? kLargestFree
                   : static_cast<long long>(bytes);
    }
    return static_cast<std::uint32_t>(free > kLargestFree ? kLargestFree : free);
}

long FolderDisk::clusterSize(int drive) {
    std::string root = presentRoot(drive);
    if (root.empty()) return -1;
    struct statvfs vfs {};
    if (::statvfs(root.c_str(), &vfs) != 0) return -1;
    long size = static_cast<long>(vfs.f_bsize);
    if (size <= 0) size = 512;
    return size > kLargestCluster ? kLargestCluster : size;
}

} // namespace detail

std::uint32_t freeBytes(int drive) {
    return detail::diskOf(drive).freeBytes(drive);
}

long clusterSize(int drive) {
    return detail::diskOf(drive).clusterSize(drive);
}

} // namespace vlm::dos
