#include "display/readme_reader.h"

#include "platform/stream.h"

#include <cstring>

namespace vlm {

namespace {

// Letters, digits and punctuation: the bytes a readme line keeps as they are.
bool printable(int c) {
    return c > 0x20 && c < 0x7F;
}

// True when the first i characters of the line hold something other than blanks.
bool showsText(const char* line, int i) {
    for (int k = 0; k < i; ++k)
        if (line[k] != ' ') return true;
    return false;
}

// Ends the line at i; a line was produced.
int endLine(char* line, int i) {
    line[i] = '\0';
    return 1;
}

// Whether a space or another character is put on the line: every second space of a run is
// dropped, and so are carriage returns, other control bytes and bytes from 0x80 up.
bool keptCharacter(int c, int& spaceRun) {
    if (c == ' ') return ++spaceRun % 2 != 0;
    if (!printable(c)) return false;
    spaceRun = 0;
    return true;
}

} // namespace

// Continuation lines of a tab-indented paragraph start with its indent (at most 8, and
// always room for one character). Answers the next column.
int ReadmeReader::putContinuationIndent(int width, char* line) const {
    int i = 0;
    if (continuationIndent > 0) {
        int indent = continuationIndent < kMaxContinuationIndent ? continuationIndent
                                                                 : kMaxContinuationIndent;
        if (indent > width - 1) indent = width - 1;
        while (i < indent) line[i++] = ' ';
    }
    return i;
}

// The rest of a word that did not fit on the last line. True when it fills this line too:
// what does not fit stays carried.
bool ReadmeReader::putCarriedWord(int width, char* line, int& i) {
    if (!carryWord[0]) return false;
    const int length = static_cast<int>(std::strlen(carryWord));
    if (i + length > width) {
        const int fits = width - i;
        std::memcpy(line + i, carryWord, static_cast<std::size_t>(fits));
        i += fits;
        std::memmove(carryWord, carryWord + fits, static_cast<std::size_t>(length - fits + 1));
        return true;
    }
    std::memcpy(line + i, carryWord, static_cast<std::size_t>(length));
    i += length;
    carryWord[0] = '\0';
    return false;
}

// A tab goes to the next even column and indents the paragraph's continuation lines to
// it. False when the line has no room for it: the line ends there.
bool ReadmeReader::putTab(int width, char* line, int& i) {
    if (i + 2 >= width) return false;
    do line[i++] = ' ';
    while (i % 2 != 0);
    continuationIndent = static_cast<std::int16_t>(i);
    return true;
}

// A character c arrives at the full line of i characters: the character waits for the
// next line, and so does the word after the line's last space, even when a space arrives
// right after that word.
int ReadmeReader::wrapFullLine(Stream& file, int c, char* line, int i) {
    int space = i - 1;
    while (space >= 0 && line[space] != ' ') --space;
    bool wordBefore = false;
    for (int k = 0; k < space && !wordBefore; ++k) wordBefore = line[k] != ' ';

    // A line with no word before its last space (one long word, or a long word after
    // leading spaces only) is broken at the width and nothing is carried. A space that
    // arrives then ends the line, and the spaces after it go with it (a line break after
    // them too), so that the next line starts with the next word.
    if (c == ' ' && !(space >= 0 && wordBefore)) {
        int next = file.getc();
        while (next == ' ') next = file.getc();
        if (next == '\n')
            continuationIndent = 0; // the paragraph ends with this line
        else if (next != Stream::kEof)
            file.ungetc(next);
        return endLine(line, i);
    }

    file.ungetc(c);
    if (space >= 0 && wordBefore) {
        const int rest = i - space - 1;
        std::memcpy(carryWord, line + space + 1, static_cast<std::size_t>(rest));
        carryWord[rest] = '\0';
        i = space;
    }
    return endLine(line, i);
}

int ReadmeReader::readWrappedLine(Stream& file, int width, char* line) {
    if (width < 1) width = 1;
    if (width > kCarryWordBytes - 1) width = kCarryWordBytes - 1;
    int i = putContinuationIndent(width, line);
    if (putCarriedWord(width, line, i)) return endLine(line, i);

    int spaceRun = 0;
    for (;;) {
        const int c = file.getc();
        if (c == Stream::kEof) {
            // A last line without a line break is a line too, when it shows anything.
            if (showsText(line, i)) return endLine(line, i);
            line[0] = '\0';
            return 0;
        }
        if (c == '\n') {
            continuationIndent = 0;
            return endLine(line, i);
        }
        if (c == '\t') {
            spaceRun = 0;
            if (putTab(width, line, i)) continue;
            continuationIndent = 0;
            return endLine(line, i);
        }
        if (c == '\b') {
            spaceRun = 0;
            if (i > 0) --i;
            continue;
        }
        if (!keptCharacter(c, spaceRun)) continue;
        if (i < width) {
            line[i++] = static_cast<char>(c);
            continue;
        }
        return wrapFullLine(file, c, line, i);
    }
}

} // namespace vlm
