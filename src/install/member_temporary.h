// The file of a member while it is expanded: a temporary file in the member's own
// directory, which takes the member's name only once it is complete. So no end of the run
// (an abort, a fatal error, a stop from the host, a full disk, a damaged member) leaves a
// member cut short under its name, and a file being replaced stays whole until the new one
// takes its place. Every temporary that is still there is closed and removed by its owner,
// and at an abort or a fatal end by the abort clean-up of the list it is on.
#pragma once

#include "platform/stream.h"

#include <cstddef>

namespace vlm {

// Room for a member's path with a temporary name in the place of its own.
constexpr std::size_t kTemporaryPathBytes = 160;

class MemberTemporaries;

class MemberTemporary {
  public:
    // A temporary of the run whose temporaries `list` holds.
    explicit MemberTemporary(MemberTemporaries& list) : list_(list) {}
    // Closes and removes a temporary that is still there.
    ~MemberTemporary();
    MemberTemporary(const MemberTemporary&) = delete;
    MemberTemporary& operator=(const MemberTemporary&) = delete;

    // Makes a new temporary file in the directory of finalPath under the first free name
    // temporaryName gives, and puts it on the list. A file with that name that no temporary
    // of this run holds is one
    // left by a run that was stopped outright (SIGKILL, a power loss): it gives way. 0, or
    // the DOS error code of the create (kPathNotFound: the directory is missing).
    int create(const char* finalPath);
    // The open stream (nullptr once closed) and the DOS path of the temporary.
    Stream* stream() const { return stream_; }
    const char* path() const { return path_; }
    // Closes the stream: 0, or -1 when a write failed or buffered data could not be written.
    int close();
    // Gives the complete file the member's name, replacing a file that has it
    // (dos::replaceFile). 0, or -1 with *error set, and then the temporary is discarded.
    int commit(const char* finalPath, int* error = nullptr);
    // Closes and removes the temporary, if there is one: 0, or -1 when it cannot be
    // removed (it stays, named by path()).
    int discard();

  private:
    friend class MemberTemporaries;
    void forget();

    MemberTemporaries& list_;
    char path_[kTemporaryPathBytes] = {};
    Stream* stream_ = nullptr;
    bool listed_ = false;
    MemberTemporary* next_ = nullptr; // the next temporary on the list
};

// The temporaries of one run that are there now, newest first: no temporary takes a name
// that another one holds, and the abort clean-up, which the list joins with its first
// temporary and leaves when it goes, closes and removes them all.
class MemberTemporaries {
  public:
    MemberTemporaries() = default;
    ~MemberTemporaries();
    MemberTemporaries(const MemberTemporaries&) = delete;
    MemberTemporaries& operator=(const MemberTemporaries&) = delete;

    // True when a temporary that is there has this path (letters in either case).
    bool held(const char* path) const;
    // The abort clean-up: closes and removes every temporary that is there, and names on
    // the console one that cannot be removed ("Unable to delete temporary file" and its
    // path).
    void discardAll();

  private:
    friend class MemberTemporary;
    MemberTemporary* first_ = nullptr;
};

// The temporary name beside finalPath for attempt 0, 1, ... 9: the member's base name cut
// to 7 characters and a tilde (6 characters, a tilde and the attempt's digit after the
// first), with the extension $$$: BIN\VCC.EXE gives BIN\VCC~.$$$, then BIN\VCC~1.$$$ ...
// False when there is no such attempt or the path does not fit `size` bytes.
bool temporaryName(const char* finalPath, int attempt, char* out, std::size_t size);

} // namespace vlm
