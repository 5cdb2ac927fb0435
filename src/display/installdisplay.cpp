#include "display/installdisplay.h"

#include "containers/bitset.h"
#include "display/text.h"
#include "platform/dos/dos.h"
#include "platform/memory.h"
#include "platform/stream.h"
#include "ui/exits.h"
#include "ui/menu.h"
#include "ui/program.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vlm {

char** readmeNames = nullptr;
std::uint16_t* readmeKeys = nullptr;
std::uint16_t readmeCount = 0;
std::int16_t readmeMenuCount = -1;
char carryWord[kCarryWordBytes] = {};
std::int16_t continuationIndent = 0;

namespace {

// The readme menu opens at row 4 and may reach down to the screen's last row: its frame
// takes two rows, so this many items fit.
constexpr int kReadmeMenuMaxItems = 25 - kReadmeMenuTop - 2;
// A longer list scrolls, one row shorter: its lower frame line, which is pressed to scroll,
// stays off the last screen row, where a press near the left is the Escape button.
constexpr int kReadmeMenuScrollRows = kReadmeMenuMaxItems - 1;
// A name that would make the menu wider than the screen is cut in the menu.
constexpr std::size_t kReadmeMenuMaxName = 80 - kReadmeMenuLeft - 4;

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

// Letters in upper case, as the menu compares its keys.
int upperKey(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

// Letters, digits and punctuation: the bytes a readme line keeps as they are.
bool printable(int c) {
    return c > 0x20 && c < 0x7F;
}

} // namespace

InstallDisplay::InstallDisplay(Region* given, int top, int left, int height, int width,
                               const ColourScheme& scheme, const char* root, bool saveUnderOn)
    : FrameWindow(given, top, left, height, width, scheme, saveUnderOn) {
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
    carryWord[0] = '\0';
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

int registerReadme(const char* path) {
    if (!path) return readmeCount;
    const char* slash = std::strrchr(path, '\\');
    const char* name = slash ? slash + 1 : path;
    const std::size_t length = std::strlen(name);

    const std::size_t count = readmeCount;
    auto** names = static_cast<char**>(allocate((count + 1) * sizeof(char*)));
    auto* keys = static_cast<std::uint16_t*>(allocate((count + 1) * sizeof(std::uint16_t)));
    auto* copy = static_cast<char*>(allocate(length + 1));
    if (!names || !keys || !copy) fatalOutOfMemory();
    if (count) {
        std::memcpy(names, readmeNames, count * sizeof(char*));
        std::memcpy(keys, readmeKeys, count * sizeof(std::uint16_t));
    }
    std::memcpy(copy, name, length + 1);
    names[count] = copy;
    keys[count] = menuKey(static_cast<char>(upperKey(static_cast<unsigned char>(name[0]))), 0);
    release(readmeNames);
    release(readmeKeys);
    readmeNames = names;
    readmeKeys = keys;
    return ++readmeCount;
}

void clearReadmeRegistry() {
    for (int i = 0; i < readmeCount; ++i) release(readmeNames[i]);
    release(readmeNames);
    release(readmeKeys);
    readmeNames = nullptr;
    readmeKeys = nullptr;
    readmeCount = 0;
    readmeMenuCount = -1;
    carryWord[0] = '\0';
    continuationIndent = 0;
}

int pickReadme() {
    if (readmeMenuCount == -1) readmeMenuCount = static_cast<std::int16_t>(readmeCount);
    if (readmeMenuCount <= 0) return 0;
    const std::size_t count = static_cast<std::size_t>(readmeMenuCount);

    // The menu shows the names cut to what fits on the screen; the item number picks the
    // registered name. It shows as many rows as fit below its top and scrolls through the
    // rest.
    auto* items = static_cast<const char**>(allocate(count * sizeof(const char*)));
    auto* texts = static_cast<char*>(allocate(count * (kReadmeMenuMaxName + 1)));
    if (!items || !texts) fatalOutOfMemory();
    for (std::size_t i = 0; i < count; ++i) {
        char* text = texts + i * (kReadmeMenuMaxName + 1);
        copyCut(text, readmeNames[i], std::strlen(readmeNames[i]), kReadmeMenuMaxName);
        items[i] = text;
    }
    const MenuItems menuItems{static_cast<std::uint16_t>(count), items, readmeKeys};
    BitSetN everyItem(static_cast<std::uint16_t>(count));
    if (!everyItem.storage()) fatalOutOfMemory();
    for (std::size_t i = 0; i < count; ++i) everyItem.add(static_cast<std::uint16_t>(i));
    int answer = 0;
    {
        const int rows =
            count <= kReadmeMenuMaxItems ? static_cast<int>(count) : kReadmeMenuScrollRows;
        Menu menu(nullptr, kReadmeMenuTop, kReadmeMenuLeft, mainMenuScheme, everyItem, menuItems,
                  rows);
        answer = menu.run();
    }
    release(texts);
    release(items);
    return answer;
}

void switchView(InstallDisplay& display) {
    bool showTree = true;
    if (display.currentViewer == display.treeViewer) {
        display.currentViewer = display.readmeViewer;
        const int r = pickReadme();
        if (r > 0) {
            putTitle(display, kTitleToTree);
            display.readmeViewer->clearLines();
            // rootPath has room for "\readme\" and an 8.3 name; a longer name cannot be
            // a readme file of the archive and counts as a file that cannot be opened.
            char* root = display.rootPath;
            const std::size_t rootLength = std::strlen(root);
            const char* name = readmeNames[r - 1];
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
    carryWord[0] = '\0';
    continuationIndent = 0;
    int width = display.region.lastCol + 1;
    if (width > kDisplayLineBytes - 1) width = kDisplayLineBytes - 1;
    while (readWrappedLine(*file, width, display.pendingLine)) {
        if (!display.readmeViewer->appendLine(display.pendingLine)) break;
    }
    destroy(file);
    display.pendingLine[0] = '\0';
    return 0;
}

namespace {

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

// Continuation lines of a tab-indented paragraph start with its indent (at most 8, and
// always room for one character). Answers the next column.
int putContinuationIndent(int width, char* line) {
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
bool putCarriedWord(int width, char* line, int& i) {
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
bool putTab(int width, char* line, int& i) {
    if (i + 2 >= width) return false;
    do line[i++] = ' ';
    while (i % 2 != 0);
    continuationIndent = static_cast<std::int16_t>(i);
    return true;
}

// Whether a space or another character is put on the line: every second space of a run is
// dropped, and so are carriage returns, other control bytes and bytes from 0x80 up.
bool keptCharacter(int c, int& spaceRun) {
    if (c == ' ') return ++spaceRun % 2 != 0;
    if (!printable(c)) return false;
    spaceRun = 0;
    return true;
}

// A character c arrives at the full line of i characters: the character waits for the
// next line, and so does the word after the line's last space, even when a space arrives
// right after that word.
int wrapFullLine(Stream& file, int c, char* line, int i) {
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

} // namespace

int readWrappedLine(Stream& file, int width, char* line) {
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
