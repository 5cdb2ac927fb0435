/*
 * Writes an archive through a buffered stream and reads member files through a bare descriptor.
 * The writer keeps the first error in error_, after which put() and patch32() do nothing, so a
 * caller may write on and learn the reason from close(). An archive that fails or is never closed
 * is removed.
 */
#include "archive_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlm::pack {

namespace {

constexpr std::size_t kFileBuffer = 1u << 16;

// The text of an error number. The member files are read on several threads, and strerror
// may keep its text in one buffer for all of them.
[[maybe_unused]] const char* described(int result, const char* text) {
    return result == 0 ? text : "Unknown error"; // the XSI strerror_r
}
[[maybe_unused]] const char* described(const char* result, const char*) {
    return result; // the GNU one
}
std::string reason(int number) {
    // Overloading on the return type of strerror_r picks the right form at compile time. The GNU
    // one may return a string of its own and leave the buffer alone, so its result must be used.
    char text[128] = "";
    return described(::strerror_r(number, text, sizeof text), text);
}

} // namespace

ArchiveFileWriter::~ArchiveFileWriter() {
    if (file_) discard();
}

bool ArchiveFileWriter::open(const std::string& path, std::string& error) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = std::strerror(errno);
        return false;
    }
    std::setvbuf(file_, nullptr, _IOFBF, kFileBuffer);
    path_ = path;
    position_ = 0;
    error_ = 0;
    return true;
}

void ArchiveFileWriter::put(const unsigned char* bytes, std::size_t count) {
    if (!file_ || error_) return;
    // A short write may leave errno at 0; EIO stands in, since error_ must be nonzero to mark the
    // failure.
    if (std::fwrite(bytes, 1, count, file_) != count) error_ = errno ? errno : EIO;
    position_ += count;
}

void ArchiveFileWriter::patch32(std::uint64_t at, std::uint32_t value) {
    if (!file_ || error_) return;
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    // The value 0x00012345 goes out as 45 23 01 00. The seek back to the end lets the next put()
    // append, and position_ stays as it is because the bytes replace earlier ones.
    if (std::fseek(file_, static_cast<long>(at), SEEK_SET) != 0 ||
        std::fwrite(bytes, 1, 4, file_) != 4 || std::fseek(file_, 0, SEEK_END) != 0)
        error_ = errno ? errno : EIO;
}

bool ArchiveFileWriter::close(std::string& error) {
    if (!file_) return false;
    // Closing flushes the buffer, so a full disk may show only here. An earlier error still takes
    // precedence.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!error_ && !closed) error_ = errno ? errno : EIO;
    if (error_) {
        error = std::strerror(error_);
        std::remove(path_.c_str());
        return false;
    }
    return true;
}

void ArchiveFileWriter::discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    std::remove(path_.c_str());
}

MemberFileReader::~MemberFileReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool MemberFileReader::open(const std::string& path, std::uint64_t& size, std::string& error) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        error = reason(errno);
        return false;
    }
    struct stat st {};
    // The open descriptor is checked rather than the path, so the file examined is the one read.
    // When refused, it is closed by the destructor.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
        return false;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool MemberFileReader::read(unsigned char* buffer, std::size_t capacity, std::size_t& count,
                            std::string& error) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, capacity);
        // A read interrupted by a signal is simply tried again. A count below the capacity is not
        // yet the end; only 0 is.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = reason(errno);
            return false;
        }
        count = static_cast<std::size_t>(n);
        return true;
    }
}

} // namespace vlm::pack
