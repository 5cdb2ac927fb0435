/*
 * Keeps each member under a temporary name beside its final one until commit renames it. create
 * tries up to ten names, opens the file and links the object into the run's list; the caller
 * writes to the stream, closes it, and then commits or discards. An object stays on the list after
 * its file is gone, and an empty path_ marks that state. The list serves two ends: no two
 * temporaries share a name, and an abort can remove whatever is still there.
 */
#include "install/member_temporary.h"

#include "install/archive_in_hand.h"
#include "platform/dos/dos.h"
#include "platform/memory.h"
#include "ui/console.h"
#include "ui/exits.h"

#include <algorithm>
#include <cstring>

namespace vlm {

namespace {

// Attempts run from 0 to 9, so the attempt's number fits in one digit.
constexpr int kAttempts = 10;
// Both forms fill at most the eight characters of a DOS base name: 7 and a tilde, or 6, a tilde
// and a digit.
constexpr std::size_t kFirstBase = 7, kLaterBase = 6;
constexpr const char* kExtension = ".$$$";

char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (upperAscii(*a) != upperAscii(*b)) return false;
    // The loop also stops where the shorter name ends; the names are equal only if both end there.
    return *a == *b;
}

// The last component of a path.
const char* lastComponent(const char* path) {
    // Without a backslash a drive prefix still counts as the directory part: C:VCC.EXE gives
    // VCC.EXE.
    const char* slash = std::strrchr(path, '\\');
    if (slash) return slash + 1;
    return path[0] != '\0' && path[1] == ':' ? path + 2 : path;
}

void discardAllStep(void* list) {
    static_cast<MemberTemporaries*>(list)->discardAll();
}

} // namespace

// For C:\BIN\COMPILER.EXE the directory part is 7 characters long; attempt 0 gives
// C:\BIN\COMPILE~.$$$ and attempt 1 gives C:\BIN\COMPIL~1.$$$. When the result is false, out has
// not been written.
bool temporaryName(const char* finalPath, int attempt, char* out, std::size_t size) {
    if (attempt < 0 || attempt >= kAttempts) return false;
    const char* name = lastComponent(finalPath);
    const std::size_t directory = static_cast<std::size_t>(name - finalPath);
    // The base: the name up to its extension (a name that is all extension gives none).
    const char* base = name;
    std::size_t baseLength = std::strcspn(name, ".");
    if (baseLength == 0) {
        base = "VLM";
        baseLength = 3;
    }
    char tail[16];
    std::size_t at = std::min(baseLength, attempt == 0 ? kFirstBase : kLaterBase);
    std::memcpy(tail, base, at);
    tail[at++] = '~';
    if (attempt > 0) tail[at++] = static_cast<char>('0' + attempt);
    std::strcpy(tail + at, kExtension);
    if (directory + std::strlen(tail) + 1 > size) return false;
    std::memcpy(out, finalPath, directory);
    std::strcpy(out + directory, tail);
    return true;
}

// Leaving the list comes even when the file could not be removed, so the list keeps no pointer to
// a destroyed object.
MemberTemporary::~MemberTemporary() {
    discard();
    forget();
}

bool MemberTemporaries::held(const char* path) const {
    for (const MemberTemporary* t = first_; t; t = t->next_)
        if (t->path_[0] != '\0' && sameName(t->path_, path)) return true;
    return false;
}

MemberTemporaries::~MemberTemporaries() {
    // The clean-up is withdrawn before the list is emptied. Each forget moves first_ on, and a
    // temporary that outlives the list no longer counts as listed, so its own destructor does not
    // reach into the list.
    removeAbortCleanUp(discardAllStep, this);
    while (first_) first_->forget();
}

void MemberTemporaries::discardAll() {
    // discard does not unlink the temporary, so next_ is still valid for the walk.
    for (MemberTemporary* t = first_; t; t = t->next_)
        if (t->discard() != 0) consolePrintf("%s%s\n", kNotDeletedTemporaryText, t->path_);
}

int MemberTemporary::create(const char* finalPath) {
    discard();
    char candidate[kTemporaryPathBytes];
    // This is the result when every candidate is passed over before a create was tried.
    int error = dos::kFileExists;
    for (int attempt = 0; temporaryName(finalPath, attempt, candidate, sizeof candidate);
         ++attempt) {
        // Never the member's own name, which may hold the file being replaced, nor one
        // that a temporary of this run holds.
        if (sameName(lastComponent(candidate), lastComponent(finalPath)) || list_.held(candidate))
            continue;
        stream_ = dos::createNewFile(candidate, &error);
        if (!stream_ && (error == dos::kFileExists || error == dos::kAccessDenied)) {
            // A file left behind by an earlier run gives way; a name that anything else
            // has (a directory, a link, a file that cannot be removed) is passed for the next.
            if (dos::filePlace(candidate) != dos::FilePlace::File ||
                dos::removeFile(candidate) != 0)
                continue;
            stream_ = dos::createNewFile(candidate, &error);
        }
        if (stream_) {
            std::strcpy(path_, candidate);
            // An object used for a second file is still on the list; linking it again could close
            // the list into a ring.
            if (!listed_) {
                next_ = list_.first_;
                list_.first_ = this;
                listed_ = true;
            }
            addAbortCleanUp(discardAllStep, &list_);
            return 0;
        }
        // A taken name leads to the next attempt; any other error, such as a missing directory,
        // would meet the other names too and ends the search.
        if (error != dos::kFileExists && error != dos::kAccessDenied) break;
    }
    return error;
}

int MemberTemporary::close() {
    if (!stream_) return 0;
    // The error state has to be read while the stream exists. A second call finds no stream and
    // returns 0, so a failed write is reported only by the call that closes it.
    const bool failed = stream_->error();
    const int closed = stream_->close();
    destroy(stream_);
    stream_ = nullptr;
    return failed || closed != 0 ? -1 : 0;
}

int MemberTemporary::commit(const char* finalPath, int* error) {
    close();
    if (path_[0] == '\0') {
        if (error) *error = dos::kFileNotFound;
        return -1;
    }
    if (dos::replaceFile(path_, finalPath, error) == 0) {
        // The file now belongs to the member; with the path cleared, a later discard or the abort
        // clean-up has nothing to remove.
        path_[0] = '\0';
        return 0;
    }
    discard();
    return -1;
}

int MemberTemporary::discard() {
    close();
    if (path_[0] == '\0') return 0;
    // On failure path_ is kept, so the message can name the file and a later discard tries again.
    if (dos::removeFile(path_) != 0) return -1;
    path_[0] = '\0';
    return 0;
}

void MemberTemporary::forget() {
    if (!listed_) return;
    // Walking the links rather than the objects lets the first entry be unlinked like the others.
    for (MemberTemporary** at = &list_.first_; *at; at = &(*at)->next_) {
        if (*at == this) {
            *at = next_;
            break;
        }
    }
    listed_ = false;
    next_ = nullptr;
}

} // namespace vlm
