#include "platform/images/work_copy.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <map>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vlm::images {

namespace {

constexpr const char* kCopySuffix = ".vlmsetup-work";

// The work copies there are now, for the signal handlers: a handler removes every armed
// one. A slot is armed before its copy is created and disarmed once the copy is gone (or
// renamed into the image's place), so that no moment leaves a copy unknown to the handler.
constexpr int kSlots = 8;
struct HandlerSlot {
    char path[PATH_MAX];
    volatile std::sig_atomic_t armed;
};
HandlerSlot handlerSlots[kSlots];
bool slotTaken[kSlots];

int armSlot(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (slotTaken[i]) continue;
        slotTaken[i] = true;
        std::memcpy(handlerSlots[i].path, path.c_str(), path.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        handlerSlots[i].armed = 1;
        return i;
    }
    return -1;
}

void disarmSlot(int& slot) {
    if (slot < 0) return;
    handlerSlots[slot].armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slotTaken[slot] = false;
    slot = -1;
}

// The work copies by the image file they stand for (its device and inode number).
using FileKey = std::pair<dev_t, ino_t>;
std::mutex registryMutex;
std::map<FileKey, std::weak_ptr<WorkCopy>>& registry() {
    // Never destroyed: a copy may go at the very end of the program.
    static auto* copies = new std::map<FileKey, std::weak_ptr<WorkCopy>>();
    return *copies;
}

std::string hostReason(int error) {
    return std::strerror(error);
}

// The real path of an image: the file its name leads to, through symbolic links.
std::string realFile(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string out = real;
    std::free(real);
    return out;
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Copies the bytes of `from` to `to`, leaving the holes of `from` as holes: the data parts
// are copied by the kernel where it can, else through a buffer. `to` is as long as `from`
// already.
bool copyContents(int from, int to, off_t size, std::string& why) {
    std::vector<unsigned char> buffer;
    off_t at = 0;
    while (at < size) {
        off_t data = ::lseek(from, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) break; // a hole to the end
        off_t hole = size;
        if (data < 0) {
            data = at; // no holes known: copy it all
        } else {
            hole = ::lseek(from, data, SEEK_HOLE);
            if (hole < 0 || hole > size) hole = size;
        }
        off_t in = data, out = data;
        bool byKernel = true;
        while (in < hole) {
            const std::size_t want = static_cast<std::size_t>(std::min<off_t>(hole - in, 1 << 24));
            if (byKernel) {
                const ssize_t n = ::copy_file_range(from, &in, to, &out, want, 0);
                if (n > 0) continue;
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL &&
                    errno != EOPNOTSUPP) {
                    why = hostReason(errno);
                    return false;
                }
                if (n == 0 && in < hole) {
                    why = "the image became shorter while it was copied";
                    return false;
                }
                byKernel = false;
                buffer.resize(1 << 20);
                continue;
            }
            const std::size_t chunk = std::min(want, buffer.size());
            const ssize_t n = ::pread(from, buffer.data(), chunk, in);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                why = n < 0 ? hostReason(errno) : "the image became shorter while it was copied";
                return false;
            }
            std::string writeWhy;
            if (!pwriteWhole(to, buffer.data(), static_cast<std::size_t>(n),
                             static_cast<std::uint64_t>(in), writeWhy)) {
                why = writeWhy;
                return false;
            }
            in += n;
            out = in;
        }
        at = hole;
    }
    return true;
}

} // namespace

std::string WorkCopy::copyPathOf(const std::string& path) {
    return realFile(path) + kCopySuffix;
}

std::shared_ptr<WorkCopy> WorkCopy::of(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return nullptr;
    const FileKey key{st.st_dev, st.st_ino};
    std::lock_guard<std::mutex> lock(registryMutex);
    auto& copies = registry();
    if (auto found = copies.find(key); found != copies.end()) {
        std::shared_ptr<WorkCopy> alive = found->second.lock();
        if (alive && !alive->givenUp()) return alive;
    }
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return nullptr;
    std::shared_ptr<WorkCopy> made(new WorkCopy(own, realFile(path)));
    copies[key] = made;
    return made;
}

WorkCopy::WorkCopy(int fd, std::string real)
    : image_(fd), real_(std::move(real)), copyPath_(real_ + kCopySuffix) {
    reading_.store(image_, std::memory_order_release);
}

WorkCopy::~WorkCopy() {
    discard();
    if (copy_ >= 0) ::close(copy_);
    if (image_ >= 0) ::close(image_);
}

bool WorkCopy::givenUp() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return givenUp_;
}

bool WorkCopy::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return copy_ >= 0 && slot_ >= 0;
}

bool WorkCopy::prepare(std::string& why) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (givenUp_) {
        why = "the changes to the image were given up";
        return false;
    }
    if (copy_ >= 0) return true;
    return makeCopy(why);
}

bool WorkCopy::makeCopy(std::string& why) {
    struct stat image {
    }, named{};
    if (::fstat(image_, &image) != 0) {
        why = "the image cannot be looked at: " + hostReason(errno);
        return false;
    }
    // The image itself must be one the user may write: its copy takes its place.
    if (::access(real_.c_str(), W_OK) != 0) {
        why = errno == EROFS ? "the image lies on a read-only file system"
                             : "the image file is read-only (" + hostReason(errno) + ")";
        return false;
    }
    if (!locked_) {
        if (::flock(image_, LOCK_EX | LOCK_NB) != 0) {
            why = errno == EWOULDBLOCK
                      ? "the image is being written by another run of the installer"
                      : "the image cannot be locked: " + hostReason(errno);
            return false;
        }
        locked_ = true;
    }
    // The file locked must still be the one the name leads to.
    if (::stat(real_.c_str(), &named) != 0 || named.st_dev != image.st_dev ||
        named.st_ino != image.st_ino) {
        why = "the image file was replaced since it was read";
        return false;
    }
    slot_ = armSlot(copyPath_);
    if (slot_ < 0) {
        why = "too many images are written at once";
        return false;
    }
    // A copy left there by a run that was killed outright gives way (the lock is ours).
    struct stat left {};
    if (::lstat(copyPath_.c_str(), &left) == 0) {
        if (S_ISDIR(left.st_mode) || ::unlink(copyPath_.c_str()) != 0) {
            why = "the work copy's place " + copyPath_ + " is taken";
            disarmSlot(slot_);
            return false;
        }
    }
    const int fd = ::open(copyPath_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          image.st_mode & 0600);
    if (fd < 0) {
        why = "no work copy can be made beside the image: " + hostReason(errno);
        disarmSlot(slot_);
        return false;
    }
    // A reflink shares the image's blocks until they are written; otherwise the bytes are
    // copied, holes kept.
    bool copied = ::ioctl(fd, FICLONE, image_) == 0;
    std::string copyWhy;
    if (!copied) {
        copied =
            ::ftruncate(fd, image.st_size) == 0 && copyContents(image_, fd, image.st_size, copyWhy);
        if (!copied && copyWhy.empty()) copyWhy = hostReason(errno);
    }
    struct stat made {};
    if (copied && (::fstat(fd, &made) != 0 || made.st_size != image.st_size)) {
        copied = false;
        copyWhy = "the copy is not as long as the image";
    }
    if (!copied) {
        ::close(fd);
        ::unlink(copyPath_.c_str());
        disarmSlot(slot_);
        why = "no work copy can be made beside the image: " + copyWhy;
        return false;
    }
    // The copy takes the image's place at the end: it has its owner and permissions.
    if (::fchown(fd, image.st_uid, image.st_gid) != 0) {
        // An image of another owner keeps its permissions at least (a user may not give
        // files away).
    }
    ::fchmod(fd, image.st_mode & 07777);
    copy_ = fd;
    reading_.store(copy_, std::memory_order_release);
    return true;
}

bool WorkCopy::write(std::uint64_t offset, const unsigned char* data, std::size_t count,
                     std::string& why) {
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (givenUp_) {
            why = "the changes to the image were given up";
            return false;
        }
        if (copy_ < 0 && !makeCopy(why)) return false;
        fd = copy_;
    }
    // Writes of several threads go to parts of the copy of their own.
    return pwriteWhole(fd, data, count, offset, why);
}

bool WorkCopy::sync(std::string& why) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (copy_ < 0 || ::fsync(copy_) == 0) return true;
    why = "the work copy of the image cannot be written: " + hostReason(errno);
    return false;
}

bool WorkCopy::commit(std::string& why) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (copy_ < 0 || givenUp_) return true;
    bool ok = ::fsync(copy_) == 0;
    if (!ok) why = "the work copy of the image cannot be written: " + hostReason(errno);
    // The image must still be the file that was copied: one replaced meanwhile keeps what
    // stands there now.
    struct stat image {
    }, named{};
    if (ok && (::fstat(image_, &image) != 0 || ::stat(real_.c_str(), &named) != 0 ||
               named.st_dev != image.st_dev || named.st_ino != image.st_ino)) {
        ok = false;
        why = "the image file was replaced while it was written";
    }
    if (ok && ::rename(copyPath_.c_str(), real_.c_str()) != 0) {
        ok = false;
        why = "the work copy cannot take the image's place: " + hostReason(errno);
    }
    if (!ok) {
        lock.unlock();
        discard();
        return false;
    }
    disarmSlot(slot_);
    const int dir = ::open(directoryOf(real_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    // The copy is the image now: later changes are made on a new copy of it.
    struct stat now {};
    if (::fstat(copy_, &now) == 0) {
        std::lock_guard<std::mutex> registryLock(registryMutex);
        auto& copies = registry();
        for (auto it = copies.begin(); it != copies.end(); ++it) {
            if (it->second.lock().get() != this) continue;
            auto keep = it->second;
            copies.erase(it);
            copies[FileKey{now.st_dev, now.st_ino}] = keep;
            break;
        }
    }
    ::close(image_); // the lock goes with it
    locked_ = false;
    image_ = copy_;
    copy_ = -1;
    return true;
}

void WorkCopy::discard() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (copy_ >= 0 && slot_ >= 0) {
        ::unlink(copyPath_.c_str());
        disarmSlot(slot_);
        givenUp_ = true;
    }
    if (locked_) {
        ::flock(image_, LOCK_UN);
        locked_ = false;
    }
}

void removeWorkCopiesInHandler() {
    for (HandlerSlot& slot : handlerSlots)
        if (slot.armed) ::unlink(slot.path);
}

WorkCopySource::WorkCopySource(std::shared_ptr<WorkCopy> work, std::uint64_t firstByte,
                               std::uint64_t sectors, std::uint32_t sectorBytes, std::string kind)
    : work_(std::move(work)), firstByte_(firstByte), sectors_(sectors), sectorBytes_(sectorBytes),
      kind_(std::move(kind)) {}

bool WorkCopySource::read(std::uint64_t first, std::uint32_t count, unsigned char* out,
                          std::string& why) {
    return readRegion(work_->readDescriptor(), firstByte_, sectors_, sectorBytes_, first, count,
                      out, why);
}

bool WorkCopySource::write(std::uint64_t first, std::uint32_t count, const unsigned char* in,
                           std::string& why) {
    if (!checkRegion(sectors_, first, count, why)) return false;
    return work_->write(firstByte_ + first * sectorBytes_, in,
                        static_cast<std::size_t>(count) * sectorBytes_, why);
}

} // namespace vlm::images
