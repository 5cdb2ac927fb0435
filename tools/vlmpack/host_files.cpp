/*
 * Wraps the host's POSIX file calls in functions that answer with true or false, and turns names
 * between code page 437 bytes and UTF-8. The whole-file functions and makeDirectories also leave a
 * reason in the caller's string when they fail. The path helpers directoryOf and joinPath work on
 * the text alone and do not look at the disk; makeDirectories climbs with the first,
 * passesThroughLink descends with the second. No state is kept between calls.
 */
#include "host_files.h"

#include "platform/dos/cp437.h"
#include "platform/dos/dos_time.h"
#include "platform/host_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlm::pack {

bool readWholeFile(const std::string& path, Bytes& out, std::string& error) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Only a regular file has a size that tells how much to read. `st` starts zeroed, so a failed
    // fstat falls to the second message.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
        ::close(fd);
        return false;
    }
    // The size is fixed here: a file that shrinks meanwhile ends as a short read, and bytes added
    // later are not read.
    out.resize(static_cast<std::size_t>(st.st_size));
    const std::size_t done = hostio::readFully(fd, out.data(), out.size());
    ::close(fd);
    if (done != out.size()) {
        error = "short read";
        return false;
    }
    return true;
}

bool writeWholeFile(const std::string& path, const Bytes& data, std::string& error) {
    // Old content is gone as soon as this succeeds, and a write that fails later leaves the
    // partial file in place.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const std::size_t done = hostio::writeFully(fd, data.data(), data.size());
    // The result of close counts, because a host may report a delayed write error only then.
    const bool closed = ::close(fd) == 0;
    if (done != data.size() || !closed) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeDirectories(const std::string& path, std::string& error) {
    if (path.empty() || isDirectory(path)) return true;
    const std::string parent = directoryOf(path);
    // Parents come first: for "a/b/c" the calls make "a", then "a/b", then "a/b/c". The climb ends
    // at a directory that exists, at "." or at the root, which is its own parent.
    if (parent != path && parent != "." && !makeDirectories(parent, error)) return false;
    // EEXIST is let through, since another process may have made the directory meanwhile; the test
    // below tells that from a file of the same name.
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (!isDirectory(path)) {
        error = path + ": not a directory";
        return false;
    }
    return true;
}

bool passesThroughLink(const std::string& base, const std::string& relative) {
    std::string path = base;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        // The path grows by one component a turn, so for "a/b" first base/a and then base/a/b are
        // looked at. The base itself is not tested.
        path = joinPath(path, relative.substr(start, end - start));
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return false; // nothing further exists
        if (S_ISLNK(st.st_mode)) return true;
        start = end + 1;
    }
    return false;
}

bool fileDateTime(const std::string& path, dos::DateTime& out) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && dos::fromHostTime(st.st_mtime, out);
}

bool setFileDateTime(const std::string& path, const dos::DateTime& when) {
    std::time_t t = 0;
    // A date that has no host time is refused before the file is touched.
    if (!dos::toHostTime(when, t)) return false;
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = t;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool setFileTime(const std::string& path, std::int64_t seconds) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<std::time_t>(seconds);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    // "x" gives ".", "/x" gives "/" and "a/b" gives "a".
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string joinPath(const std::string& dir, const std::string& name) {
    // An empty or "." directory adds nothing, so joining to the directoryOf of a bare name gives a
    // bare name again, without "./".
    if (dir.empty() || dir == ".") return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::string cp437Text(const unsigned char* bytes, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        // Control bytes and DEL are shown as the code page's characters for them, so that
        // no byte of an archive or an image reaches a terminal as a control.
        if (bytes[i] < 0x7F && bytes[i] >= 0x20) {
            out.push_back(static_cast<char>(bytes[i]));
        } else {
            appendUtf8(out, cp437ToUnicode(bytes[i]));
        }
    }
    return out;
}

bool toCp437(const std::string& utf8, std::string& out) {
    out.clear();
    for (char32_t u : utf8ToUnicode(utf8)) {
        const int c = u < 0x80 ? static_cast<int>(u) : unicodeToCp437(u);
        // U+FFFD stands for text that could not be decoded and is refused as well. On failure
        // `out` holds the characters converted so far.
        if (c < 0 || u == 0xFFFD) return false;
        out.push_back(static_cast<char>(c));
    }
    return true;
}

} // namespace vlm::pack
