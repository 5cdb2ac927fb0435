#include "config/progman.h"

#include "config/directory_file.h"
#include "platform/dos/dos.h"
#include "platform/memory.h"
#include "platform/stream.h"

#include <climits>
#include <cstddef>
#include <string>

namespace vlm {

namespace {

constexpr std::size_t kBufferSize = 512; // block copies, and the piece of a line being read
constexpr std::size_t kLineLimit = 255;  // characters read as one piece of a line
constexpr std::size_t kNameLimit = 5;    // characters of an entry's name before its number
constexpr std::size_t kWordLimit = 127;  // characters of an entry's word that are kept

bool isBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(int c) {
    return c >= '0' && c <= '9';
}
char lowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

const char* skipBlanks(const char* p) {
    while (isBlank(static_cast<unsigned char>(*p))) ++p;
    return p;
}

bool equalIgnoringCase(const char* a, std::size_t length, const std::string& b) {
    if (length != b.size()) return false;
    for (std::size_t i = 0; i < length; ++i)
        if (lowerCase(a[i]) != lowerCase(b[i])) return false;
    return true;
}

// "[groups]" in any case after optional blanks.
bool isGroupsHeader(const char* line) {
    const char* p = skipBlanks(line);
    if (*p != '[') return false;
    static const char kName[] = "groups]";
    for (std::size_t i = 0; i + 1 < sizeof kName; ++i)
        if (lowerCase(p[1 + i]) != kName[i]) return false;
    return true;
}

bool startsSection(const char* line) {
    return *skipBlanks(line) == '[';
}

// Reads progman.ini in lines of at most kLineLimit characters. A longer line arrives in
// several pieces; only the first piece of a line is looked at as a line, the others are
// copied along with it, so that text deep inside a long line is never taken for a header
// or an entry.
class LineReader {
  public:
    LineReader(Stream& in, char* piece) : in_(in), piece_(piece) {}

    // Reads the next piece; false at the end of the file.
    bool next() {
        startsLine_ = endedLine_;
        std::size_t n = 0;
        while (n < kLineLimit) {
            int c = in_.getc();
            if (c == Stream::kEof) break;
            piece_[n++] = static_cast<char>(c);
            if (c == '\n') break;
        }
        piece_[n] = '\0';
        length_ = n;
        if (n == 0) return false;
        endedLine_ = piece_[n - 1] == '\n';
        return true;
    }
    const char* text() const { return piece_; }
    std::size_t length() const { return length_; }
    // The piece is the start of a line.
    bool startsLine() const { return startsLine_; }
    // The last piece read finished its line (or nothing has been read yet).
    bool endedLine() const { return endedLine_; }
    // The current line goes on, after the piece, with a character that is not a blank.
    bool continuesWithWord() {
        int c = in_.getc();
        if (c == Stream::kEof) return false;
        in_.ungetc(c);
        return !isBlank(c);
    }

  private:
    Stream& in_;
    char* piece_;
    std::size_t length_ = 0;
    bool startsLine_ = true;
    bool endedLine_ = true;
};

enum class WordEnd { Complete, Truncated, AtPieceEnd };

struct GroupEntry {
    int number = 0;
    const char* word = nullptr; // inside the line, at most kWordLimit characters
    std::size_t wordLength = 0;
    WordEnd wordEnd = WordEnd::Complete;
};

// Reads a line as a group entry: optional blanks, one to five non-blank characters, a
// decimal number that blanks may precede, "=" directly after the number (a blank there
// fails), and a word of non-blank characters, of which the first kWordLimit are kept.
// All four parts must be there.
bool parseGroupEntry(const char* line, std::size_t length, GroupEntry& entry) {
    const char* p = skipBlanks(line);
    std::size_t name = 0;
    while (name < kNameLimit && *p != '\0' && !isBlank(static_cast<unsigned char>(*p))) {
        ++p;
        ++name;
    }
    if (name == 0) return false;
    p = skipBlanks(p);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!isDigit(*p)) return false;
    long long value = 0;
    while (isDigit(*p)) {
        if (value <= INT_MAX) value = value * 10 + (*p - '0');
        ++p;
    }
    if (value > INT_MAX) value = INT_MAX;
    if (*p++ != '=') return false;
    p = skipBlanks(p);
    if (*p == '\0') return false;
    entry.number = static_cast<int>(negative ? -value : value);
    entry.word = p;
    entry.wordLength = 0;
    while (entry.wordLength < kWordLimit && *p != '\0' &&
           !isBlank(static_cast<unsigned char>(*p))) {
        ++p;
        ++entry.wordLength;
    }
    if (*p == '\0')
        entry.wordEnd = p == line + length ? WordEnd::AtPieceEnd : WordEnd::Complete;
    else
        entry.wordEnd =
            isBlank(static_cast<unsigned char>(*p)) ? WordEnd::Complete : WordEnd::Truncated;
    return true;
}

enum class Outcome { Replace, GiveUp };

void copyRest(Stream& in, Stream& out, char* buffer) {
    for (;;) {
        std::size_t n = in.read(buffer, kBufferSize);
        if (n == 0 || out.write(buffer, n) != n) return;
    }
}

constexpr int kCtrlZ = 0x1A;

// Where the text read of the old file has stopped, and the file's real end. A text read
// stops at a Ctrl-Z; what follows it is not text to this step, but it is part of the file.
struct TextEnd {
    long long at = 0;
    long long fileEnd = 0;
    bool early() const { return at < fileEnd; }
};

TextEnd textEndOf(Stream& in) {
    return TextEnd{in.tell(), in.length()};
}

// True when the old file holds nothing but Ctrl-Z bytes from `from` on: the end-of-file
// marks DOS editors leave, after which no more of the file can belong to a section.
bool onlyEndMarksFrom(const std::string& ini, long long from, char* buffer) {
    Stream* raw = dos::openFile(ini, "rb");
    if (!raw) return false;
    bool only = raw->seek(from, 0) == 0;
    while (only) {
        const std::size_t n = raw->read(buffer, kBufferSize);
        if (n == 0) break;
        for (std::size_t i = 0; i < n && only; ++i) only = buffer[i] == kCtrlZ;
    }
    if (raw->error()) only = false;
    destroy(raw);
    return only;
}

// Appends the old file's bytes from `from` on, untranslated, to the new contents.
bool appendBytesFrom(const std::string& ini, long long from, const std::string& temp,
                     char* buffer) {
    Stream* in = dos::openFile(ini, "rb");
    if (!in) return false;
    Stream* out = dos::openFile(temp, "r+b");
    bool ok = out && in->seek(from, 0) == 0 && out->seek(0, 2) == 0;
    if (ok) {
        copyRest(*in, *out, buffer);
        ok = !in->error() && !out->error() && in->tell() == in->length();
    }
    destroy(in);
    if (out && out->close() != 0) ok = false;
    destroy(out);
    return ok;
}

// Writes the new contents of progman.ini to `out`, as far as a text read of the old file
// goes. When that read stops early (at a Ctrl-Z) before the section has ended, the rest of
// the file might still hold the section, so the step gives up, unless the rest is only
// Ctrl-Z bytes.
Outcome writeNewContents(Stream& in, Stream& out, char* buffer, const std::string& groupFile,
                         const std::string& ini) {
    LineReader lines(in, buffer);
    auto sectionMayGoOn = [&] {
        const TextEnd end = textEndOf(in);
        return end.early() && !onlyEndMarksFrom(ini, end.at, buffer);
    };

    for (;;) {
        if (!lines.next()) {
            if (sectionMayGoOn()) return Outcome::GiveUp;
            // No [Groups] section: one is added at the end, on a line of its own.
            if (!lines.endedLine()) out.putc('\n');
            out.printf("[Groups]\nGroup1=%s\n", groupFile.c_str());
            return Outcome::Replace;
        }
        out.write(lines.text(), lines.length());
        if (lines.startsLine() && isGroupsHeader(lines.text())) break;
    }

    int highest = 0;
    bool haveInsertion = false;
    long long insertionOut = 0, insertionIn = 0;
    bool heldSectionLine = false;
    for (;;) {
        const long long inPos = in.tell();
        const long long outPos = out.tell();
        if (!lines.next()) break;
        if (lines.startsLine()) {
            if (startsSection(lines.text())) {
                heldSectionLine = true;
                break;
            }
            GroupEntry entry;
            if (parseGroupEntry(lines.text(), lines.length(), entry)) {
                haveInsertion = false;
                if (entry.number <= highest) return Outcome::GiveUp;
                highest = entry.number;
                bool whole = entry.wordEnd == WordEnd::Complete ||
                             (entry.wordEnd == WordEnd::AtPieceEnd && !lines.continuesWithWord());
                if (whole && equalIgnoringCase(entry.word, entry.wordLength, groupFile))
                    return Outcome::GiveUp;
            } else if (!haveInsertion) {
                // The new entry goes where this line starts; the line itself follows it.
                haveInsertion = true;
                insertionOut = outPos;
                insertionIn = inPos;
            }
        }
        out.write(lines.text(), lines.length());
    }

    if (!heldSectionLine && sectionMayGoOn()) return Outcome::GiveUp;
    if (dos::fileSizeBySearch(groupFile) < 0) return Outcome::GiveUp;
    if (highest == INT_MAX) return Outcome::GiveUp;
    if (haveInsertion) {
        if (out.seek(insertionOut, 0) != 0 || in.seek(insertionIn, 0) != 0) return Outcome::GiveUp;
    } else if (!heldSectionLine && !lines.endedLine()) {
        out.putc('\n');
    }
    out.printf("Group%d=%s\n", highest + 1, groupFile.c_str());
    if (!haveInsertion && heldSectionLine) out.write(lines.text(), lines.length());
    copyRest(in, out, buffer);
    return Outcome::Replace;
}

// Copies a file byte for byte; false when anything failed.
bool copyFile(const std::string& from, const std::string& to, char* buffer) {
    Stream* in = dos::openFile(from, "rb");
    if (!in) return false;
    Stream* out = dos::openFile(to, "wb");
    if (!out) {
        destroy(in);
        return false;
    }
    copyRest(*in, *out, buffer);
    bool ok = !in->error() && !out->error();
    destroy(in);
    if (out->close() != 0) ok = false;
    destroy(out);
    return ok;
}

} // namespace

void registerGroup(const char* windowsDirectory) {
    const std::string ini = fileInDirectory(windowsDirectory, "progman.ini");
    const std::string temp = fileInDirectory(windowsDirectory, "progman.)(");
    const std::string backup = fileInDirectory(windowsDirectory, "progman.bak");
    const std::string groupFile = fileInDirectory(windowsDirectory, "vlm30.grp");

    dos::DateTime oldTime;
    if (dos::getFileTime(ini, oldTime) != 0) return;

    Stream* in = dos::openFile(ini, "rt");
    Stream* out = in ? dos::openFile(temp, "wt") : nullptr;
    char* buffer = static_cast<char*>(allocate(kBufferSize));
    if (!in || !out || !buffer) {
        destroy(in);
        if (out) {
            destroy(out);
            dos::removeFile(temp);
        }
        release(buffer);
        return;
    }

    Outcome outcome = writeNewContents(*in, *out, buffer, groupFile, ini);
    // A read or write that went wrong would make the new file incomplete.
    if (in->error() || out->error()) outcome = Outcome::GiveUp;
    const TextEnd textEnd = textEndOf(*in);
    destroy(in);
    if (out->close() != 0) outcome = Outcome::GiveUp;
    destroy(out);
    // What lies behind a Ctrl-Z goes into the new file as it stands.
    if (outcome == Outcome::Replace && textEnd.early() &&
        !appendBytesFrom(ini, textEnd.at, temp, buffer))
        outcome = Outcome::GiveUp;
    if (outcome == Outcome::GiveUp) {
        release(buffer);
        dos::removeFile(temp);
        return;
    }

    bool backedUp = copyFile(ini, backup, buffer);
    release(buffer);
    const long long size = dos::fileSizeBySearch(ini);
    if (!backedUp || size < 0 || size != dos::fileSizeBySearch(backup)) {
        dos::removeFile(backup);
        dos::removeFile(temp);
        return;
    }
    dos::setFileTime(backup, oldTime);
    // One rename puts the new file in the old one's place (keeping the name as the host
    // spells it): there is always a progman.ini. One that cannot be replaced (read-only,
    // say) stays as it was, and so does the directory.
    if (dos::replaceFile(temp, ini) != 0) {
        dos::removeFile(backup);
        dos::removeFile(temp);
    }
}

} // namespace vlm
