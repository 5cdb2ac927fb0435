#include "display/installdisplay.h"

#include "display/readme_reader.h"
#include "display/text.h"
#include "platform/dos/dos.h"
#include "platform/memory.h"
#include "platform/stream.h"
#include "ui/exits.h"
#include "ui/program.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>

namespace vlm {

namespace {

// Copies at most max characters of text (of length n) into a buffer of max + 1 bytes.
void copyCut(char* to, const char* from, std::size_t n, std::size_t max) {
    if (n > max) n = max;
    std::memmove(to, from, n);
    to[n] = '\0';
}

// Puts a title on the display's frame in its highlight colour; monochrome screens keep
// the highlight for the rest.
void putTitle(InstallDisplay& display, const char* title) {
    display.useHighlight();
    display.setTitle(title);
    if (!monochromeDisplay) display.useNormal();
}

} // namespace

InstallDisplay::InstallDisplay(Region* given, int top, int left, int height, int width,
                               const ColourScheme& scheme, const char* root, bool saveUnderOn,
                               ReadmeRegistry& registry)
    : FrameWindow(given, top, left, height, width, scheme, saveUnderOn), readmes(registry) {
    // The frame has narrowed the region to its inside: the viewers cover all of it, the
    // bar runs down the right frame column beside them.
    const int innerTop = region.top;
    const int innerLeft = region.left;
    const int innerBottom = region.bottom;
    const int innerRight = region.right;

    scrollBarLayout.row = static_cast<std::int16_t>(innerTop);
    scrollBarLayout.col = static_cast<std::int16_t>(innerRight + 1);
    scrollBarLayout.length = static_cast<std::int16_t>(innerBottom - innerTop + 1);
    scrollBarLayout.scheme = &scrollBarScheme;
    scrollBar = create<ScrollBar>(nullptr, scrollBarLayout, true, false);

    treeViewer = create<TextViewer>(innerTop, innerLeft, innerBottom, innerRight, normal);
    readmeViewer = create<TextViewer>(innerTop, innerLeft, innerBottom, innerRight, normal);

    // A viewer that could not get its first line is of no use either.
    if (!scrollBar || !treeViewer || !readmeViewer || treeViewer->status || readmeViewer->status)
        fatalOutOfMemory();
    currentViewer = treeViewer;

    pendingLine = static_cast<char*>(allocate(kDisplayLineBytes));
    lastLine = static_cast<char*>(allocate(kDisplayLineBytes));
    const std::size_t rootLength = root ? std::strlen(root) : 0;
    rootPath = static_cast<char*>(allocate(rootLength + kRootPathSpare));
    if (!pendingLine || !lastLine || !rootPath) fatalOutOfMemory();
    pendingLine[0] = '\0';
    lastLine[0] = '\0';
    std::memcpy(rootPath, root ? root : "", rootLength + 1);
}

InstallDisplay::~InstallDisplay() {
    release(pendingLine);
    release(lastLine);
    destroy(scrollBar);
    destroy(treeViewer);
    destroy(readmeViewer);
    release(rootPath);
}

int appendText(InstallDisplay& display, const char* text) {
    int lines = 0;
    const char* start = text;
    char line[kDisplayLineBytes];
    for (const char* nl = std::strchr(start, '\n'); nl; nl = std::strchr(start, '\n')) {
        const std::size_t n = static_cast<std::size_t>(nl - start);
        copyCut(line, start, n, kDisplayLineBytes - 1);
        std::memcpy(display.lastLine, line, std::strlen(line) + 1);
        display.treeViewer->appendLine(line);
        ++lines;
        start = nl + 1;
    }
    // The text may be pendingLine itself: the rest moves to its front.
    if (lines > 0) copyCut(display.pendingLine, start, std::strlen(start), kDisplayLineBytes - 1);
    return lines;
}

int appendFormatted(InstallDisplay& display, const char* format, ...) {
    char piece[kDisplayLineBytes];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    if (n < 0) {
        piece[0] = '\0';
        n = 0;
    }
    if (n > kDisplayLineBytes - 1) n = kDisplayLineBytes - 1;
    // The pending text and the new piece together; a line longer than the line buffer is
    // cut when it is appended, but no line break is ever lost.
    char joined[2 * kDisplayLineBytes];
    const std::size_t have = std::strlen(display.pendingLine);
    std::memcpy(joined, display.pendingLine, have);
    std::memcpy(joined + have, piece, static_cast<std::size_t>(n));
    joined[have + static_cast<std::size_t>(n)] = '\0';
    if (appendText(display, joined) == 0)
        copyCut(display.pendingLine, joined, std::strlen(joined), kDisplayLineBytes - 1);
    return n;
}

void switchView(InstallDisplay& display) {
    bool showTree = true;
    if (display.currentViewer == display.treeViewer) {
        display.currentViewer = display.readmeViewer;
        const std::optional<MenuResult> r = display.readmes.pickReadme();
        if (r && !r->isCancelled()) {
            putTitle(display, kTitleToTree);
            display.readmeViewer->clearLines();
            // rootPath has room for "\readme\" and an 8.3 name; a longer name cannot be
            // a readme file of the archive and counts as a file that cannot be opened.
            char* root = display.rootPath;
            const std::size_t rootLength = std::strlen(root);
            const char* name = display.readmes.readmeNames[r->item - 1];
            static constexpr char kReadmeDir[] = "\\readme\\";
            const std::size_t dirLength = sizeof kReadmeDir - 1;
            int loaded = -1;
            if (dirLength + std::strlen(name) < kRootPathSpare) {
                std::memcpy(root + rootLength, kReadmeDir, dirLength);
                std::memcpy(root + rootLength + dirLength, name, std::strlen(name) + 1);
                loaded = loadReadme(display, root);
                root[rootLength] = '\0';
            }
            showTree = loaded != 0;
        } else {
            display.currentViewer = display.treeViewer;
            showTree = false; // nothing changes: the tree stays, with its title
        }
        if (showTree) {
            display.currentViewer = display.treeViewer;
            display.readmeViewer->clearLines();
            putTitle(display, kTitleToReadme);
        }
    } else {
        display.currentViewer = display.treeViewer;
        display.readmeViewer->clearLines();
        putTitle(display, kTitleToReadme);
    }
    display.currentViewer->goToStart();
    display.currentViewer->redrawFrom(0);
    display.scrollBar->setPercent(0);
}

int loadReadme(InstallDisplay& display, const char* path) {
    Stream* file = openFileOrStop(path, "rt");
    if (!file) return -1;
    // Each file starts a paragraph of its own.
    ReadmeReader reader;
    int width = display.region.lastCol + 1;
    if (width > kDisplayLineBytes - 1) width = kDisplayLineBytes - 1;
    while (reader.readWrappedLine(*file, width, display.pendingLine)) {
        if (!display.readmeViewer->appendLine(display.pendingLine)) break;
    }
    destroy(file);
    display.pendingLine[0] = '\0';
    return 0;
}

} // namespace vlm
