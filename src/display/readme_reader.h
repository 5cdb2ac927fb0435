// The word-wrapping reader that turns a readme file into the lines of the install display,
// with what it carries from one line to the next: the rest of a word that did not fit, and
// the indent of a tab-indented paragraph.
#pragma once

#include <cstdint>

namespace vlm {

class Stream;

// Size of carryWord: the rest of a word can never be wider than a line.
constexpr int kCarryWordBytes = 82;
// Continuation lines of a tab-indented paragraph are indented by at most this much.
constexpr int kMaxContinuationIndent = 8;

// One reader serves one file: a new one starts with no carried word and no indent.
class ReadmeReader {
  public:
    // Builds the next display line of at most width characters from the file into line
    // (which holds at least width + 1 bytes). 1 when a line was produced, 0 at the end of
    // the file; a last line without a line break is returned when it holds more than
    // blanks. Any character that arrives at a full line, a space too, wraps it at its last
    // space, the rest of the word starting the next line (carryWord). A line with no word
    // before its last space (one long word, or a long word after leading spaces only) is
    // broken at the width instead, and a space that arrives then ends it with the spaces
    // and a line break right after it: no character is lost and the width is never passed.
    // Tabs go to the next even column and indent the paragraph's continuation lines (at
    // most 8); every second space of a run is dropped; backspace takes back the last
    // character; other control bytes and bytes from 0x80 up are dropped.
    int readWrappedLine(Stream& file, int width, char* line);

    // The part of a word that did not fit on the last line read; it starts the next line.
    char carryWord[kCarryWordBytes] = {};
    // Column of the last tab in the current paragraph: continuation lines are indented by it
    // (at most kMaxContinuationIndent).
    std::int16_t continuationIndent = 0;

  private:
    int putContinuationIndent(int width, char* line) const;
    bool putCarriedWord(int width, char* line, int& i);
    bool putTab(int width, char* line, int& i);
    int wrapFullLine(Stream& file, int c, char* line, int i);
};

} // namespace vlm
