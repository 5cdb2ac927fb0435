#include "platform/images/image_disk.h"

#include "platform/dos/dos.h"
#include "platform/dos/dos_time.h"
#include "platform/host_io.h"
#include "platform/images/fat_image.h"
#include "platform/process_signals.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlm::dos::detail {

namespace {

// No floppy, nor any FAT16 disk a product ships on, is larger.
constexpr std::size_t kLargestImage = 64u << 20;

// The host path below the folder of an entry's code page 437 path.
std::string hostRelative(const std::string& dosPath) {
    std::string out = hostSpelling(dosPath);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

struct timespec hostTime(std::uint16_t date, std::uint16_t time) {
    DateTime when;
    when.year = 1980 + (date >> 9);
    when.month = (date >> 5) & 15;
    when.day = date & 31;
    when.hour = time >> 11;
    when.minute = (time >> 5) & 63;
    when.second = (time & 31) * 2;
    std::time_t seconds = 0;
    if (when.month < 1 || when.month > 12 || when.day < 1 || !toHostTime(when, seconds)) {
        DateTime first; // an unset or impossible date reads as the first day DOS knows
        toHostTime(first, seconds);
    }
    return {seconds, 0};
}

void note(ImageFolder& image, const std::string& path, bool directory) {
    image.starts.push_back(image.paths.size());
    image.paths.insert(image.paths.end(), path.begin(), path.end());
    image.paths.push_back('\0');
    image.directories.push_back(directory ? 1 : 0);
}

bool writeFile(const std::string& path, const std::vector<unsigned char>& data,
               const struct timespec& when) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0444);
    if (fd < 0) return false;
    const std::size_t done = hostio::writeFully(fd, data.data(), data.size());
    const struct timespec times[2] = {{0, UTIME_OMIT}, when};
    const bool ok = done == data.size() && ::futimens(fd, times) == 0;
    return ::close(fd) == 0 && ok;
}

bool makeFolder(ImageFolder& image) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (tmp && tmp[0] == '/') ? tmp : "/tmp";
    pattern += "/vlmsetup-disk-XXXXXX";
    if (!::mkdtemp(pattern.data())) return false;
    image.folder = pattern;
    return true;
}

bool layOut(const std::vector<unsigned char>& bytes, const fat::Image& fs, ImageFolder& image) {
    if (!makeFolder(image)) return false;
    std::vector<unsigned char> data;
    for (const fat::Entry& e : fs.entries) {
        const std::string path = image.folder + "/" + hostRelative(e.dosPath);
        if (e.directory) {
            if (::mkdir(path.c_str(), 0700) != 0) return false;
            note(image, path, true);
            continue;
        }
        data.clear();
        fat::appendFileData(bytes, fs, e, data);
        note(image, path, false);
        if (!writeFile(path, data, hostTime(e.date, e.time))) return false;
    }
    // Directories last, deepest first: their times and their read-only mode, once full.
    // Every entry was noted in turn, so entry i made path i.
    for (std::size_t i = fs.entries.size(); i-- > 0;) {
        const fat::Entry& e = fs.entries[i];
        if (!e.directory) continue;
        const char* path = image.paths.data() + image.starts[i];
        const struct timespec times[2] = {{0, UTIME_OMIT}, hostTime(e.date, e.time)};
        if (::utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (::chmod(path, 0555) != 0) return false;
    }
    return ::chmod(image.folder.c_str(), 0555) == 0;
}

} // namespace

bool isImageFile(const std::string& hostPath) {
    struct stat st {};
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool identifyFile(const std::string& path, FileIdentity& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.size = st.st_size;
    out.changed = st.st_ctim.tv_sec;
    out.changedNs = st.st_ctim.tv_nsec;
    out.modified = st.st_mtim.tv_sec;
    out.modifiedNs = st.st_mtim.tv_nsec;
    return true;
}

bool layOutImage(const std::string& imagePath, ImageFolder& out) {
    removeImageFolder(out);
    // The identity before the bytes: a change made while they are read shows at the next look.
    FileIdentity identity;
    identifyFile(imagePath, identity);
    std::vector<unsigned char> bytes;
    fat::Image fs;
    fat::Outcome outcome = fat::loadImage(imagePath, kLargestImage, bytes, fs);
    if (outcome) {
        // The record grows while the folder fills: a signal whose handler removes the folder
        // waits until the record names all that was made.
        const process_signals::HoldSignals hold;
        if (!layOut(bytes, fs, out)) {
            const int error = errno;
            removeImageFolder(out);
            outcome = fat::Outcome{fat::Refusal::Unreadable,
                                   std::string("its files cannot be laid out under TMPDIR: ") +
                                       std::strerror(error)};
        }
    }
    out.read = true;
    out.identity = identity;
    out.outcome = outcome;
    if (!outcome) return false;
    out.freeBytes = static_cast<long long>(fs.freeClusters) * fs.clusterBytes;
    out.clusterBytes = static_cast<long>(fs.clusterBytes);
    return true;
}

bool stillCurrent(const ImageFolder& image, const FileIdentity& now) {
    if (!image.read || !(image.identity == now)) return false;
    return !image.folder.empty() || image.outcome.refusal == fat::Refusal::NotFat ||
           image.outcome.refusal == fat::Refusal::Damaged;
}

void removeImageFolder(ImageFolder& image) {
    // The record and the folder go together: a signal whose handler removes the folder
    // waits until both are gone.
    const process_signals::HoldSignals hold;
    removeImageFolderInHandler(image);
    image = ImageFolder{};
}

void removeImageFolderInHandler(const ImageFolder& image) {
    if (image.folder.empty()) return;
    // Writable again first, so that their entries can be removed; then deepest first.
    ::chmod(image.folder.c_str(), 0700);
    for (std::size_t i = 0; i < image.starts.size(); ++i)
        if (image.directories[i]) ::chmod(image.paths.data() + image.starts[i], 0700);
    for (std::size_t i = image.starts.size(); i-- > 0;) {
        const char* path = image.paths.data() + image.starts[i];
        if (image.directories[i])
            ::rmdir(path);
        else
            ::unlink(path);
    }
    ::rmdir(image.folder.c_str());
}

} // namespace vlm::dos::detail
