/*
 * Takes a DOS path apart, checks the pieces and puts them together again. parse cuts a private
 * copy of the text at its last backslash, last full stop and first colon and hands the pieces to
 * setParts, which stores each one as soon as it passes and leaves the directory to checkDirectory.
 * A refusal can therefore leave a mixture of new and old parts. directory and fullPath are owned
 * storage from allocate, while forbidden is only borrowed. status turns 8 when storage runs out,
 * and a later successful parse does not reset it.
 */
#include "options/pathname.h"

#include "platform/memory.h"

#include <cstddef>
#include <cstring>

namespace vlm {

namespace {

// Changes only a to z; other bytes, accented letters included, pass through.
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Copies the terminator too and checks no room; callers measure the text first.
void copyUpper(char* to, const char* from) {
    while ((*to++ = upper(*from++)) != '\0') {
    }
}

// A copy in storage from allocate, or nullptr.
char* duplicate(const char* text) {
    if (!text) return nullptr;
    const std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(allocate(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

// The texts the callers pass fit this; longer ones get storage of their own.
constexpr std::size_t kLocalPathSize = 80;

} // namespace

PathName::PathName() = default;

// The answer of parse is dropped here, so a refused path does not show in status; a caller who
// needs the reason calls parse itself.
PathName::PathName(const char* text, const char* forbiddenSet)
    : forbidden(forbiddenSet ? forbiddenSet : kDefaultForbidden) {
    if (text) parse(text);
}

PathName::PathName(const PathName& other) {
    copyFrom(other);
}

PathName& PathName::operator=(const PathName& other) {
    // Without this test a self-assignment would release the very texts it is about to copy.
    if (this != &other) {
        releaseTexts();
        copyFrom(other);
    }
    return *this;
}

PathName::~PathName() {
    releaseTexts();
}

// Overwrites both text pointers without releasing them, so they must hold nothing on entry: the
// copy constructor starts from null and the assignment calls releaseTexts first.
void PathName::copyFrom(const PathName& other) {
    status = other.status;
    forbidden = other.forbidden;
    drive = other.drive;
    std::memcpy(name, other.name, sizeof name);
    std::memcpy(extension, other.extension, sizeof extension);
    directory = duplicate(other.directory);
    fullPath = duplicate(other.fullPath);
    // duplicate also answers null for a null source, so only a source text without a copy counts
    // as a failure.
    if ((other.directory && !directory) || (other.fullPath && !fullPath)) status = 8;
}

// The pointers are cleared because the destructor comes through here again after an early call.
void PathName::releaseTexts() {
    release(fullPath);
    fullPath = nullptr;
    release(directory);
    directory = nullptr;
}

int PathName::parse(const char* text) {
    if (!text) return kPathNoName;

    const std::size_t size = std::strlen(text) + 1;
    char local[kLocalPathSize];
    char* copy = local;
    if (size > sizeof local) {
        copy = static_cast<char*>(allocate(size));
        if (!copy) {
            status = 8;
            return kPathNoMemory;
        }
    }
    std::memcpy(copy, text, size);

    int result = kPathAccepted;
    char* dir = nullptr;
    char* nm = copy;
    char* ext = nullptr;
    char drv = 0;
    char* slash = std::strrchr(copy, '\\');
    // A doubled backslash before the name has to be caught now. Cutting "C:\A\\B" at the last one
    // leaves "C:\A\", whose closing backslash checkDirectory would accept. The test against copy
    // keeps slash[-1] inside the buffer.
    if (slash && slash != copy && slash[-1] == '\\') {
        result = kPathForbiddenCharacter;
    } else {
        if (slash) {
            *slash = '\0';
            dir = copy;
            nm = slash + 1;
        }
        // Searched after the directory is cut off, so a full stop there starts no extension. With
        // "A.B.C" the name becomes "A.B", which the default set refuses.
        if (char* dot = std::strrchr(nm, '.')) {
            *dot = '\0';
            ext = dot + 1;
        }
        // The drive is looked for in the directory, or in the name when there is none.
        char*& holder = dir ? dir : nm;
        // "C:\VLM\READ.ME" arrives here as directory "C:\VLM", name "READ" and extension "ME"; the
        // colon at position 1 gives drive C and leaves "\VLM".
        if (char* colon = std::strchr(holder, ':')) {
            const std::ptrdiff_t at = colon - holder;
            if (at > 1) {
                result = kPathMisplacedColon;
            } else {
                drv = holder[0];
                // Past "X:"; a colon in the first place is stepped over alone (its drive,
                // the colon itself, is refused below).
                holder += at + 1;
            }
        }
        if (result == kPathAccepted) {
            // A missing name is answered before setParts runs, so "C:\DIR\" changes no stored
            // part. Keep is 0: parts absent from the text are cleared.
            result = (*nm == '\0') ? kPathNoName : setParts(drv, dir, nm, ext, 0);
        }
    }

    // The pieces point into copy, so it can go only after setParts has stored its own copies.
    if (copy != local) release(copy);
    return result;
}

// Works in the order drive, name, extension, directory and stops at the first refusal. Drive d
// with a nine-letter name answers kPathNameTooLong with drive D already stored.
int PathName::setParts(char drv, const char* dir, const char* nm, const char* ext, int keep) {
    const char* set = forbidden ? forbidden : kDefaultForbidden;

    if (drv) {
        const char d = upper(drv);
        if (d < 'A' || d > 'Z') return kPathBadDrive;
        drive = d;
    } else if (!keep) {
        drive = 0;
    }

    if (nm && *nm) {
        if (std::strlen(nm) > kMaxNameLength) return kPathNameTooLong;
        if (std::strpbrk(nm, set)) return kPathForbiddenCharacter;
        copyUpper(name, nm);
    } else if (nm || !keep) {
        name[0] = '\0';
    }

    if (ext && *ext) {
        if (std::strlen(ext) > kMaxExtensionLength) return kPathExtensionTooLong;
        if (std::strpbrk(ext, set)) return kPathForbiddenCharacter;
        copyUpper(extension, ext);
    } else if (ext || !keep) {
        extension[0] = '\0';
    }

    if (dir) return checkDirectory(dir);
    if (!keep) {
        release(directory);
        directory = nullptr;
    }
    return kPathAccepted;
}

// The old directory goes first, so a refused one leaves none. An empty dir is stored as an empty
// string, not as null.
int PathName::checkDirectory(const char* dir) {
    release(directory);
    directory = nullptr;

    // Only the first forbidden character is looked at: a full stop there lets the whole
    // directory through.
    const char* bad = std::strpbrk(dir, forbidden ? forbidden : kDefaultForbidden);
    if (bad && *bad != '.') return kPathForbiddenCharacter;

    const std::size_t len = std::strlen(dir);
    std::size_t counted = len;
    std::size_t lastStart = 0;
    bool measureLast = true;
    // Finds where the last component starts: "\VLM\SUB" has backslashes at 0 and 4, so lastStart
    // is 5 and 3 characters are measured. "\VLM\" counts as 4 characters.
    for (std::size_t i = 0; i < len; ++i) {
        if (dir[i] != '\\') continue;
        if (i + 1 == len) {
            // A closing backslash is not counted, and leaves no last component to measure.
            counted = len - 1;
            measureLast = false;
            break;
        }
        if (dir[i + 1] == '\\') return kPathForbiddenCharacter;
        lastStart = i + 1;
    }
    if (measureLast && len - lastStart > kMaxComponentLength) return kPathComponentTooLong;
    if (counted > kMaxDirectoryLength) return kPathDirectoryTooLong;

    // Uses len and not counted, because a closing backslash is kept in the stored text.
    directory = static_cast<char*>(allocate(len + 1));
    if (!directory) {
        status = 8;
        return kPathNoMemory;
    }
    copyUpper(directory, dir);
    return kPathAccepted;
}

// The returned text belongs to the object and lasts until the next build, releaseTexts, assignment
// or destruction.
const char* PathName::buildFullPath() {
    release(fullPath);
    fullPath = nullptr;

    const std::size_t dirLen = directory ? std::strlen(directory) : 0;
    // Room for every optional character: drive C, "\VLM", "READ" and "ME" need 2+4+1+4+1+2+1 = 15,
    // exactly "C:\VLM\READ.ME" and its terminator.
    const std::size_t size = 2 + dirLen + 1 + std::strlen(name) + 1 + std::strlen(extension) + 1;
    fullPath = static_cast<char*>(allocate(size));
    if (!fullPath) {
        status = 8;
        return nullptr;
    }
    char* at = fullPath;
    if (drive) {
        *at++ = drive;
        *at++ = ':';
    }
    if (dirLen) {
        std::memcpy(at, directory, dirLen);
        at += dirLen;
    }
    // The length is tested first, as directory may be null or empty and has no last character
    // then.
    if (dirLen == 0 || directory[dirLen - 1] != '\\') *at++ = '\\';
    for (const char* p = name; *p;) *at++ = *p++;
    if (extension[0]) {
        *at++ = '.';
        for (const char* p = extension; *p;) *at++ = *p++;
    }
    *at = '\0';
    return fullPath;
}

} // namespace vlm
