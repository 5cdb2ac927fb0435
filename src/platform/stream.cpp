/*
 * Gives buffered reading and writing, with C-style modes, over either a host file descriptor or a
 * StreamBody. A single buffer serves both directions: writing_ tells which one it holds, and
 * toReading and toWriting change over, flushing or dropping its contents. bufPos_ is the file
 * position of the buffer's data, which starts at slot 1 when reading, leaving slot 0 for a
 * pushed-back byte, and at slot 0 when writing. Host reads and writes name their position, so the
 * descriptor's own offset plays no part. Text streams turn CR LF into a newline and back, and end
 * at Ctrl-Z.
 */
#include "platform/stream.h"

#include "platform/memory.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlm {

namespace {
constexpr int kCtrlZ = 0x1A;
// The streams open now, newest first (see Stream::openForReading).
Stream* openStreams = nullptr;
} // namespace

// Compares device and inode rather than paths, so a file opened under another name or through a
// link is recognised.
bool Stream::openForReading(unsigned long long device, unsigned long long inode) {
    for (const Stream* s = openStreams; s; s = s->nextOpen_)
        if (s->canRead_ && s->device_ == device && s->inode_ == inode) return true;
    return false;
}

// A body that does not override this is read-only: writeOut records the EROFS and the write fails.
long long StreamBody::writeAt(long long, const unsigned char*, std::size_t) {
    errno = EROFS;
    return -1;
}

// The stream's storage for a mode ("r", "w", "r+", with "b", "t" and "x"), with the mode read
// into the host's open flags; nullptr with *hostError when the mode is none or the storage
// cannot be had.
Stream* Stream::make(const char* mode, int* hostError, int& flags, bool& text, bool& read,
                     bool& write) {
    flags = 0;
    read = write = false;
    switch (mode[0]) {
    case 'r':
        read = true;
        flags = O_RDONLY;
        break;
    case 'w':
        write = true;
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        break;
    default:
        if (hostError) *hostError = EINVAL;
        return nullptr;
    }
    text = true;
    for (const char* m = mode + 1; *m; ++m) {
        if (*m == '+') {
            read = write = true;
            // The access bits are replaced, not added to, because O_WRONLY and O_RDWR are not
            // flags that combine. "w+" keeps O_CREAT and O_TRUNC.
            flags = (flags & ~(O_RDONLY | O_WRONLY)) | O_RDWR;
        } else if (*m == 'b') {
            // Text is the default; only a b turns it off.
            text = false;
        } else if (*m == 'x' && (flags & O_CREAT)) {
            flags |= O_EXCL;
        }
    }
    void* raw = allocate(sizeof(Stream));
    // One byte more than the capacity, for the push-back slot in front of the read data.
    unsigned char* buf = static_cast<unsigned char*>(allocate(kDefaultBuffer + 1));
    if (!raw || !buf) {
        release(raw);
        release(buf);
        if (hostError) *hostError = ENOMEM;
        return nullptr;
    }
    Stream* s = new (raw) Stream();
    s->text_ = text;
    s->canRead_ = read;
    s->canWrite_ = write;
    s->buf_ = buf;
    s->cap_ = kDefaultBuffer;
    return s;
}

// Called only once an open has succeeded, so openForReading does not meet half-made streams.
void Stream::enlist() {
    nextOpen_ = openStreams;
    if (openStreams) openStreams->prevOpen_ = this;
    openStreams = this;
}

// The storage came from allocate with the object built in place, so the destructor is called by
// hand and the memory released, not deleted.
void Stream::discard(Stream* s) {
    release(s->buf_);
    s->buf_ = nullptr;
    s->~Stream();
    release(s);
}

Stream* Stream::openHost(const char* hostPath, const char* mode, int* hostError) {
    int flags = 0;
    bool text = false, read = false, write = false;
    Stream* s = make(mode, hostError, flags, text, read, write);
    if (!s) return nullptr;
    int fd = ::open(hostPath, flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (hostError) *hostError = errno;
        discard(s);
        return nullptr;
    }
    struct stat st {};
    // The host lets a directory be opened for reading, so it has to be turned away here.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        if (hostError) *hostError = EISDIR;
        discard(s);
        return nullptr;
    }
    s->fd_ = fd;
    // Taken after the open, so a file truncated by "w" starts with length 0.
    s->fileEnd_ = st.st_size;
    s->device_ = st.st_dev;
    s->inode_ = st.st_ino;
    s->enlist();
    return s;
}

// Takes over the body, also on failure: the caller must not delete it in either case.
Stream* Stream::openBody(StreamBody* body, const char* mode, int* hostError) {
    int flags = 0;
    bool text = false, read = false, write = false;
    Stream* s = make(mode, hostError, flags, text, read, write);
    if (!s) {
        delete body;
        return nullptr;
    }
    s->body_ = body;
    s->fileEnd_ = body->size();
    s->device_ = body->device;
    s->inode_ = body->inode;
    s->enlist();
    return s;
}

Stream::~Stream() {
    close();
}

int Stream::close() {
    if (!isOpen()) return 0;
    // A failed flush is remembered but does not stop the close; the descriptor or body, the list
    // entry and the buffer are still given back.
    int result = flush();
    if (body_) {
        if (body_->finish() != 0) {
            // writeErrno_ keeps the first error, which is nearer to the cause than those that
            // follow from it.
            if (writeErrno_ == 0) writeErrno_ = errno;
            result = -1;
        }
        delete body_;
        body_ = nullptr;
    } else if (::close(fd_) != 0) {
        if (writeErrno_ == 0) writeErrno_ = errno;
        result = -1;
    }
    fd_ = -1;
    if (prevOpen_)
        prevOpen_->nextOpen_ = nextOpen_;
    else if (openStreams == this)
        openStreams = nextOpen_;
    if (nextOpen_) nextOpen_->prevOpen_ = prevOpen_;
    prevOpen_ = nextOpen_ = nullptr;
    release(buf_);
    buf_ = nullptr;
    return result;
}

bool Stream::writeOut(const unsigned char* data, std::size_t count) {
    long long pos = bufPos_;
    std::size_t allowed = count;
    // allowance_ limits how far the file may grow; negative means no limit, and overwriting costs
    // nothing. With fileEnd_ 1000, an allowance of 100 and 200 bytes at 950, growth would be 150,
    // so room is 150: bytes up to 1100 are written and the allowance falls to 0.
    if (allowance_ >= 0) {
        long long growth = pos + static_cast<long long>(count) - fileEnd_;
        if (growth > allowance_) {
            long long room = fileEnd_ + allowance_ - pos;
            allowed = room > 0 ? static_cast<std::size_t>(room) : 0;
        }
    }
    std::size_t done = 0;
    while (done < allowed) {
        const long long at = pos + static_cast<long long>(done);
        const long long n = body_ ? body_->writeAt(at, data + done, allowed - done)
                                  : ::pwrite(fd_, data + done, allowed - done, at);
        if (n < 0) {
            if (!body_ && errno == EINTR) continue;
            if (writeErrno_ == 0) writeErrno_ = errno;
            break;
        }
        if (n == 0) break; // a body that takes no more: a full disk
        done += static_cast<std::size_t>(n);
    }
    // A partly done write still counts: position, file end and allowance follow the bytes that
    // really went out.
    long long end = pos + static_cast<long long>(done);
    if (end > fileEnd_) {
        if (allowance_ >= 0) allowance_ -= end - fileEnd_;
        fileEnd_ = end;
    }
    bufPos_ = end;
    if (done < count) {
        if (writeErrno_ == 0) writeErrno_ = done < allowed ? EIO : ENOSPC;
        error_ = true;
        return false;
    }
    return true;
}

int Stream::flush() {
    if (!isOpen()) return -1;
    if (writing_ && wpos_ > 0) {
        std::size_t n = wpos_;
        // Emptied before the write, so bytes that fail are not written again by a later flush or
        // close; the failure stays in error_.
        wpos_ = 0;
        if (!writeOut(buf_, n)) return -1;
    }
    return 0;
}

bool Stream::toReading() {
    if (!canRead_ || !isOpen()) {
        error_ = true;
        return false;
    }
    if (writing_) {
        // The flush leaves bufPos_ just after the written bytes, which is where reading goes on.
        if (flush() != 0) return false;
        writing_ = false;
        rpos_ = rend_ = 1;
    }
    return true;
}

bool Stream::toWriting() {
    if (!canWrite_ || !isOpen()) {
        error_ = true;
        return false;
    }
    if (!writing_) {
        // Must come before the read marks are reset: the program's position counts the bytes it
        // has taken, not those read ahead. After 10 of 512 buffered bytes, writing starts at 10.
        bufPos_ = tell();
        rpos_ = rend_ = 1;
        writing_ = true;
        wpos_ = 0;
    }
    return true;
}

bool Stream::refill() {
    if (!toReading()) return false;
    // Steps over the data just used up, so it is called only when rpos_ has reached rend_. With
    // 512 bytes held from position 0, rend_ is 513 and the next read is at 512.
    bufPos_ += static_cast<long long>(rend_ - 1);
    rpos_ = rend_ = 1;
    for (;;) {
        const long long n =
            body_ ? body_->readAt(bufPos_, buf_ + 1, cap_) : ::pread(fd_, buf_ + 1, cap_, bufPos_);
        if (n < 0 && !body_ && errno == EINTR) continue;
        if (n < 0) {
            error_ = true;
            return false;
        }
        if (n == 0) {
            eof_ = true;
            return false;
        }
        rend_ = 1 + static_cast<std::size_t>(n);
        return true;
    }
}

int Stream::getRaw() {
    if (writing_ && !toReading()) return kEof;
    if (rpos_ < rend_) return buf_[rpos_++];
    if (!refill()) return kEof;
    return buf_[rpos_++];
}

int Stream::getcSlow() {
    int c = getRaw();
    if (!text_ || c == kEof) return c;
    if (c == kCtrlZ) {
        --rpos_; // stays at the Ctrl-Z: the file ends here for every later read
        eof_ = true;
        return kEof;
    }
    if (c == '\r') {
        // The byte after a CR may come from a fresh buffer; stepping back still works, as data
        // starts at slot 1.
        int next = getRaw();
        if (next == '\n') return '\n';
        if (next != kEof) --rpos_;
        // The CR itself was read, so the end of the file is left for the next read to report.
        eof_ = false;
        return '\r';
    }
    return c;
}

int Stream::putcSlow(int c) {
    if (!toWriting()) return kEof;
    unsigned char b = static_cast<unsigned char>(c);
    if (text_ && b == '\n') {
        // Room is checked for each of the two bytes, since the CR may fill the buffer.
        if (wpos_ >= cap_ && flush() != 0) return kEof;
        buf_[wpos_++] = '\r';
    }
    if (wpos_ >= cap_ && flush() != 0) return kEof;
    buf_[wpos_++] = b;
    return b;
}

int Stream::ungetc(int c) {
    if (c == kEof || !isOpen()) return kEof;
    if (writing_ && !toReading()) return kEof;
    if (rpos_ == 0) return kEof; // one byte of push-back is guaranteed
    // Changes the buffer only, not the file. Just after a refill rpos_ is 1, so the byte goes into
    // slot 0.
    buf_[--rpos_] = static_cast<unsigned char>(c);
    eof_ = false;
    return c & 0xFF;
}

std::size_t Stream::read(void* dst, std::size_t count) {
    unsigned char* out = static_cast<unsigned char*>(dst);
    std::size_t done = 0;
    // Text goes byte by byte for the line ends and Ctrl-Z; binary data is copied in blocks.
    if (text_) {
        while (done < count) {
            int c = getc();
            if (c == kEof) break;
            out[done++] = static_cast<unsigned char>(c);
        }
        return done;
    }
    if (!toReading()) return 0;
    while (done < count) {
        if (rpos_ == rend_ && !refill()) break;
        std::size_t n = rend_ - rpos_;
        if (n > count - done) n = count - done;
        std::memcpy(out + done, buf_ + rpos_, n);
        rpos_ += n;
        done += n;
    }
    return done;
}

// Returns the bytes accepted into the buffer. A disk error may show only at a later flush or at
// close.
std::size_t Stream::write(const void* src, std::size_t count) {
    const unsigned char* in = static_cast<const unsigned char*>(src);
    if (text_) {
        std::size_t done = 0;
        while (done < count && putc(in[done]) != kEof) ++done;
        return done;
    }
    if (!toWriting()) return 0;
    std::size_t done = 0;
    while (done < count) {
        if (wpos_ == cap_ && flush() != 0) break;
        std::size_t n = cap_ - wpos_;
        if (n > count - done) n = count - done;
        std::memcpy(buf_ + wpos_, in + done, n);
        wpos_ += n;
        done += n;
    }
    return done;
}

long long Stream::tell() const {
    if (writing_) return bufPos_ + static_cast<long long>(wpos_);
    // The 1 taken off is the push-back slot: with bufPos_ 512 and rpos_ 89 the position is 600.
    return bufPos_ + static_cast<long long>(rpos_) - 1;
}

int Stream::seek(long long offset, int whence) {
    if (!isOpen()) return -1;
    long long base = 0;
    if (whence == 1) {
        base = tell();
    } else if (whence == 2) {
        base = length();
    }
    // Any whence but 1 and 2 counts from the start. A target past the end is allowed, one before
    // the start is not.
    long long target = base + offset;
    if (target < 0) return -1;
    if (writing_ && flush() != 0) return -1;
    if (!writing_) {
        // A target inside the read buffer keeps the buffer.
        long long start = bufPos_;
        long long end = bufPos_ + static_cast<long long>(rend_ - 1);
        // With 512 bytes held from position 512, targets 512 to 1024 stay in the buffer; 1024 is
        // its end, and the next read refills.
        if (target >= start && target <= end && rend_ > 1) {
            rpos_ = 1 + static_cast<std::size_t>(target - start);
            eof_ = false;
            return 0;
        }
        rpos_ = rend_ = 1;
    }
    bufPos_ = target;
    eof_ = false;
    return 0;
}

long long Stream::length() {
    long long end = fileEnd_;
    // Bytes still in the write buffer count, and the size is asked again below because the file
    // may have grown by other means.
    if (writing_) {
        long long bufEnd = bufPos_ + static_cast<long long>(wpos_);
        if (bufEnd > end) end = bufEnd;
    }
    struct stat st {};
    if (body_ && body_->size() > end) end = body_->size();
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_size > end) end = st.st_size;
    return end;
}

int Stream::setBuffer(std::size_t size) {
    if (!isOpen() || size == 0) return -1;
    long long pos = tell();
    if (flush() != 0) return -1;
    // The old buffer is released only once the new one is there, so a failed allocation leaves the
    // stream usable.
    unsigned char* fresh = static_cast<unsigned char*>(allocate(size + 1));
    if (!fresh) return -1;
    release(buf_);
    buf_ = fresh;
    cap_ = size;
    rpos_ = rend_ = 1;
    wpos_ = 0;
    bufPos_ = pos;
    return 0;
}

char* Stream::getLine(char* dst, int size) {
    if (size <= 0) return nullptr;
    int n = 0;
    // One place is kept for the final zero, and the newline stays in the result. A longer line
    // comes in pieces: size 5 reads "abcdef" as "abcd", then "ef".
    while (n < size - 1) {
        int c = getc();
        if (c == kEof) break;
        dst[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    if (n == 0) return nullptr;
    dst[n] = '\0';
    return dst;
}

int Stream::puts(const char* text) {
    std::size_t n = std::strlen(text);
    return write(text, n) == n ? 0 : kEof;
}

int Stream::printf(const char* format, ...) {
    char small[512];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0) return -1;
    // vsnprintf returns the full length even when it cuts the text: 511 characters fit beside the
    // final zero, 512 do not.
    if (static_cast<std::size_t>(n) < sizeof small)
        return write(small, n) == std::size_t(n) ? n : -1;
    char* big = static_cast<char*>(allocate(static_cast<std::size_t>(n) + 1));
    if (!big) return -1;
    // The argument list was used up by the first pass and has to be started again.
    va_start(ap, format);
    std::vsnprintf(big, static_cast<std::size_t>(n) + 1, format, ap);
    va_end(ap);
    std::size_t written = write(big, static_cast<std::size_t>(n));
    release(big);
    return written == std::size_t(n) ? n : -1;
}

} // namespace vlm
