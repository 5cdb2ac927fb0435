// The install display: the framed window of the installation screen whose inside shows
// either the help text and the directory tree or one of the readme files, with a vertical
// scroll bar on its right frame column. Here too are the text-appending operations through
// which the installation loop and the tree drawing write into it, the registry of the
// extracted readme files with the menu that picks one, and the word-wrapping reader that
// turns a readme file into display lines.
#pragma once

#include "display/scrollbar.h"
#include "ui/boxes.h"
#include "ui/colours.h"

#include <cstdint>

namespace vlm {

class Stream;
class TextViewer;

// The display of the installation screen: row 1, column 0, 23 rows by 42 columns.
constexpr int kDisplayTop = 1;
constexpr int kDisplayLeft = 0;
constexpr int kDisplayHeight = 23;
constexpr int kDisplayWidth = 42;

// Size of pendingLine and lastLine, and of the buffer one formatted append may fill.
constexpr int kDisplayLineBytes = 80;
// Room rootPath keeps beyond the root directory for "\readme\" and a file name.
constexpr int kRootPathSpare = 21;
// Size of carryWord: the rest of a word can never be wider than a line.
constexpr int kCarryWordBytes = 82;
// Continuation lines of a tab-indented paragraph are indented by at most this much.
constexpr int kMaxContinuationIndent = 8;

// Titles of the display's frame.
inline constexpr const char* kTitleToReadme = " to  Readme  click  here ";
inline constexpr const char* kTitleToTree = " click for Directory tree";

// Where the readme menu opens.
constexpr int kReadmeMenuTop = 4;
constexpr int kReadmeMenuLeft = 4;

class InstallDisplay : public FrameWindow {
  public:
    // Builds the frame (the region, or the four numbers), the scroll bar down the right
    // frame column, and the tree and readme viewers on the inside of the frame; copies
    // rootPath (the destination directory). Any part that cannot be had is the end of
    // the program (fatalOutOfMemory). The tree viewer is shown first.
    InstallDisplay(Region* region, int top, int left, int height, int width,
                   const ColourScheme& scheme, const char* rootPath, bool saveUnder);
    // Releases the buffers, the scroll bar and both viewers, then the frame.
    ~InstallDisplay() override;

    ScrollBar* scrollBar = nullptr;
    TextViewer* currentViewer = nullptr; // treeViewer or readmeViewer
    TextViewer* treeViewer = nullptr;
    TextViewer* readmeViewer = nullptr;
    char* rootPath = nullptr;    // length of the root directory + kRootPathSpare bytes
    char* pendingLine = nullptr; // kDisplayLineBytes: a formatted line not yet ended
    char* lastLine = nullptr;    // kDisplayLineBytes: the last line appended to the tree
    ScrollBarLayout scrollBarLayout;
};

// ---- readme registry and reader state (program-wide) ----
// File names (without directory) of the extracted readme files, in extraction order.
extern char** readmeNames;
// Menu key of each name: its first character, at position 0.
extern std::uint16_t* readmeKeys;
// Number of registered readme files.
extern std::uint16_t readmeCount;
// readmeCount as taken at the first readme pick (-1 before it), used for every pick.
extern std::int16_t readmeMenuCount;
// The part of a word that did not fit on the last line read; it starts the next line.
extern char carryWord[kCarryWordBytes];
// Column of the last tab in the current paragraph: continuation lines are indented by it
// (at most kMaxContinuationIndent).
extern std::int16_t continuationIndent;

// Appends each line of text ended by a line break to the tree viewer, keeping a copy of
// it in lastLine; when a line was appended, the text after the last line break becomes
// pendingLine. Returns the number of lines appended. Nothing is drawn.
int appendText(InstallDisplay& display, const char* text);
// Formats into an 80-byte buffer (a longer result is cut), adds it to pendingLine and runs
// appendText on pendingLine. Returns the number of characters formatted. Nothing is drawn.
int appendFormatted(InstallDisplay& display, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Registers a readme file by its DOS path (the name is the part after the last
// backslash). With nullptr only the count is returned. Returns readmeCount.
int registerReadme(const char* path);
// The readme menu: the chosen item (from 1), -2 when cancelled, 0 with no readme file.
// The number of files is taken at the first pick; the menu lists at most the 19 that fit
// below its row on the screen.
int pickReadme();
// Forgets every registered readme (names released, counts and reader state back to their
// start values). For the end of a run and for tests.
void clearReadmeRegistry();

// Toggles between the tree and a readme picked from the menu; always ends with the shown
// viewer redrawn from its first line and the scroll bar at 0.
void switchView(InstallDisplay& display);
// Reads a readme file (DOS path) into the readme viewer, word-wrapped to the inside width
// of the frame; the reader starts afresh (no carried word, no indent). 0, or -1 when the
// file cannot be opened. A readme larger than memory ends where the memory ran out.
int loadReadme(InstallDisplay& display, const char* path);
// Builds the next display line of at most width characters from the file into line
// (which holds at least width + 1 bytes). 1 when a line was produced, 0 at the end of the
// file; a last line without a line break is returned when it holds more than blanks. Any
// character that arrives at a full
// line, a space too, wraps it at its last space, the rest of the word starting the next
// line (carryWord). A line with no word before its last space (one long word, or a long
// word after leading spaces only) is broken at the width instead, and a space that
// arrives then ends it with the spaces and a line break right after it: no character is
// lost and the width is never passed. Tabs go to the next even column and indent the paragraph's
// continuation lines (at most 8); every second space of a run is dropped; backspace takes back the
// last character; other control bytes and bytes from 0x80 up are dropped.
int readWrappedLine(Stream& file, int width, char* line);

} // namespace vlm
