// A buffered byte stream over a host file, shaped like the DOS C library's FILE:
// byte reads and writes, push-back, block reads and writes, seek, tell, a caller-chosen
// buffer size, and text mode (CR LF read as LF, Ctrl-Z ends the file, LF written as CR LF).
// The byte fast paths are inline so that the decoder and extraction make no call per byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vlm {

// The bytes of a file that is no host file, such as a file of a disk image read in place:
// a stream opened over a body reads (and where the body takes them, writes) through it.
class StreamBody {
  public:
    virtual ~StreamBody() = default;
    virtual long long size() const = 0;
    // Reads up to `count` bytes at `offset`: the number read (0 at the end), -1 on a failure.
    virtual long long readAt(long long offset, unsigned char* out, std::size_t count) = 0;
    // Writes `count` bytes at `offset`: the number written, -1 on a failure with errno set.
    // A body that takes no writes fails them (EROFS).
    virtual long long writeAt(long long offset, const unsigned char* in, std::size_t count);
    // Puts what was written in its place when the stream closes; 0, or -1 with errno set.
    virtual int finish() { return 0; }
    // What the sharing rule compares (Stream::openForReading): a device number of the body's
    // disk and a number of the file on it.
    unsigned long long device = 0, inode = 0;
};

class Stream {
  public:
    static constexpr int kEof = -1;
    static constexpr std::size_t kDefaultBuffer = 512;

    // Opens a host file. mode: "r", "w" (create or truncate) or "r+" (read and update),
    // followed by "b" for an untranslated stream or "t" (or nothing) for text mode, and
    // "x" to create only a new file. Returns nullptr on failure; *hostError (if given)
    // receives errno.
    static Stream* openHost(const char* hostPath, const char* mode, int* hostError = nullptr);
    // Opens a stream over a body, which it owns from now on (and deletes, on failure too).
    // Modes as for openHost, without "x".
    static Stream* openBody(StreamBody* body, const char* mode, int* hostError = nullptr);

    // True when some open stream of this program reads the host file with this device and
    // inode number, whatever name it was opened by: such a file is not to be truncated or
    // removed (DOS's sharing rule).
    static bool openForReading(unsigned long long device, unsigned long long inode);

    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    int getc() {
        if (rpos_ < rend_ && !text_) return buf_[rpos_++];
        return getcSlow();
    }
    int putc(int c) {
        if (writing_ && !text_ && wpos_ < cap_) {
            buf_[wpos_++] = static_cast<unsigned char>(c);
            return c & 0xFF;
        }
        return putcSlow(c);
    }
    // The next read returns c again. Returns c, or kEof when c is kEof.
    int ungetc(int c);
    std::size_t read(void* dst, std::size_t count);
    std::size_t write(const void* src, std::size_t count);
    // whence: 0 from start, 1 from current position, 2 from end. Clears the end-of-file state.
    int seek(long long offset, int whence);
    long long tell() const;
    // Length of the file (buffered writes included).
    long long length();
    bool eof() const { return eof_; }
    bool error() const { return error_; }
    void clearError() {
        eof_ = false;
        error_ = false;
    }
    // Gives the stream a buffer of the given size with full buffering. Any buffered
    // data is flushed first. Returns 0, or -1 when the buffer cannot be had.
    int setBuffer(std::size_t size);
    // Reads a line as fgets does: at most size - 1 characters, stopping after a line feed.
    char* getLine(char* dst, int size);
    int puts(const char* text);
    int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int flush();
    // Flushes and closes; returns 0, or -1 when buffered data could not be written.
    int close();
    bool textMode() const { return text_; }
    // The host's reason (an errno value) for the first write or close that failed; 0 when
    // none did. A write beyond the write allowance reads as a full disk (ENOSPC).
    int writeErrorCode() const { return writeErrno_; }

    // Bytes that writes may still add to the disk beyond the file's current end;
    // negative means no limit. Used to model disks of a set capacity.
    void setWriteAllowance(long long bytes) { allowance_ = bytes; }
    long long writeAllowance() const { return allowance_; }

  private:
    Stream() = default;
    int getcSlow();
    int putcSlow(int c);
    int getRaw();
    bool refill();
    bool toReading();
    bool toWriting();
    bool writeOut(const unsigned char* data, std::size_t count);
    bool isOpen() const { return fd_ >= 0 || body_; }
    static Stream* make(const char* mode, int* hostError, int& flags, bool& text, bool& read,
                        bool& write);
    // Gives back the storage of a stream that make() gave and nothing opened.
    static void discard(Stream* s);
    void enlist();

    int fd_ = -1;
    StreamBody* body_ = nullptr; // instead of fd_ for a file that is no host file
    bool text_ = false;
    bool canRead_ = false;
    bool canWrite_ = false;
    bool writing_ = false;
    bool eof_ = false;
    bool error_ = false;
    int writeErrno_ = 0;
    unsigned char* buf_ = nullptr; // one extra byte in front for push-back
    std::size_t cap_ = 0;          // usable size of the buffer
    std::size_t rpos_ = 1, rend_ = 1;
    std::size_t wpos_ = 0;
    long long bufPos_ = 0; // file offset of buf_[1] (reading) or buf_[0] (writing)
    long long fileEnd_ = 0;
    long long allowance_ = -1;
    // The program's open streams, as DOS keeps its table of open files.
    unsigned long long device_ = 0, inode_ = 0;
    Stream* prevOpen_ = nullptr;
    Stream* nextOpen_ = nullptr;
};

} // namespace vlm
