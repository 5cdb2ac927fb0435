// The install display: the framed window of the installation screen whose inside shows
// either the help text and the directory tree or one of the readme files, with a vertical
// scroll bar on its right frame column. Here too are the text-appending operations through
// which the installation loop and the tree drawing write into it, and the switch between
// the tree and a readme picked from the registry's menu.
#pragma once

#include "display/readme_registry.h"
#include "display/scrollbar.h"
#include "ui/boxes.h"
#include "ui/colours.h"

#include <cstdint>

namespace vlm {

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

// Titles of the display's frame.
inline constexpr const char* kTitleToReadme = " to  Readme  click  here ";
inline constexpr const char* kTitleToTree = " click for Directory tree";

class InstallDisplay : public FrameWindow {
  public:
    // Builds the frame (the region, or the four numbers), the scroll bar down the right
    // frame column, and the tree and readme viewers on the inside of the frame; copies
    // rootPath (the destination directory). The readmes it offers are those of the
    // registry, which stays the caller's and must outlive it. Any part that cannot be had
    // is the end of the program (fatalOutOfMemory). The tree viewer is shown first.
    InstallDisplay(Region* region, int top, int left, int height, int width,
                   const ColourScheme& scheme, const char* rootPath, bool saveUnder,
                   ReadmeRegistry& readmes);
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
    ReadmeRegistry& readmes;
};

// Appends each line of text ended by a line break to the tree viewer, keeping a copy of
// it in lastLine; when a line was appended, the text after the last line break becomes
// pendingLine. Returns the number of lines appended. Nothing is drawn.
int appendText(InstallDisplay& display, const char* text);
// Formats into an 80-byte buffer (a longer result is cut), adds it to pendingLine and runs
// appendText on pendingLine. Returns the number of characters formatted. Nothing is drawn.
int appendFormatted(InstallDisplay& display, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Toggles between the tree and a readme picked from the menu; always ends with the shown
// viewer redrawn from its first line and the scroll bar at 0.
void switchView(InstallDisplay& display);
// Reads a readme file (DOS path) into the readme viewer, word-wrapped to the inside width
// of the frame by a reader of its own (no carried word, no indent at the start). 0, or -1
// when the file cannot be opened. A readme larger than memory ends where the memory ran out.
int loadReadme(InstallDisplay& display, const char* path);

} // namespace vlm
