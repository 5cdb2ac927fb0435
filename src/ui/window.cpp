/*
 * Writes text and attributes into a rectangle of the screen. Callers give cells relative to the
 * region, and these are shifted by region.top and region.left on the way to the console. Text goes
 * from print() through puts() to putChar(), which advances the window's cursor and wraps or
 * scrolls. The constructor may save the covered cells, and the destructor then restores them.
 */
#include "ui/window.h"

#include "platform/memory.h"
#include "ui/event.h"

#include <cstdarg>
#include <cstdio>

namespace vlm {

// Bounds are inclusive: top 5 with height 7 gives bottom 11 and lastRow 6.
Region::Region(int top, int left, int height, int width)
    : top(static_cast<std::uint8_t>(top)), left(static_cast<std::uint8_t>(left)),
      bottom(static_cast<std::uint8_t>(top + height - 1)),
      right(static_cast<std::uint8_t>(left + width - 1)),
      lastRow(static_cast<std::uint8_t>(height - 1)),
      lastCol(static_cast<std::uint8_t>(width - 1)) {}

int Region::contains(int row, int col) const {
    return row >= top && row <= bottom && col >= left && col <= right ? 1 : 0;
}

// Does no range check, so points above or left of the region come out negative.
void Region::toLocal(int row, int col, int& localRow, int& localCol) const {
    localRow = row - top;
    localCol = col - left;
}

namespace {

// Hides the mouse pointer for the lifetime of the guard.
struct MouseHidden {
    MouseHidden() { EventQueue::hideMouse(); }
    ~MouseHidden() { EventQueue::showMouse(); }
};

} // namespace

// region may bind to ownRegion before that member is constructed, which the language allows
// because only a reference is taken; both are ready when the body runs.
Window::Window(Region* given, int top, int left, int height, int width, const ColourScheme& scheme,
               bool saveUnderOn)
    : attr(scheme.normal), normal(scheme.normal), highlight(scheme.highlight),
      saveUnder(saveUnderOn ? 1 : 0), region(given ? *given : ownRegion),
      ownRegion(given ? Region() : Region(top, left, height, width)) {
    consoleOpen();
    MouseHidden hidden;
    setConsoleAttr(attr);
    if (!saveUnder) return;
    savedCursorRow = static_cast<std::int16_t>(host().cursorRow());
    savedCursorCol = static_cast<std::int16_t>(host().cursorCol());
    savedTop_ = region.top;
    savedLeft_ = region.left;
    savedBottom_ = region.bottom;
    savedRight_ = region.right;
    std::size_t cells = std::size_t(region.lastRow + 1) * std::size_t(region.lastCol + 1);
    saveBuffer = static_cast<Cell*>(allocate(cells * sizeof(Cell)));
    if (!saveBuffer) {
        status = 8;
        // Keeps the destructor from restoring; the window is then not cleared either.
        saveUnder = 0;
        return;
    }
    saveRect(saveBuffer, savedTop_, savedLeft_, savedBottom_, savedRight_);
    // Only after the save, or the copy would hold blanks. The cursor is still at 0, 0, so the
    // whole window is cleared.
    clearToEnd();
}

Window::~Window() {
    if (!saveUnder || !saveBuffer) return;
    MouseHidden hidden;
    restoreRect(saveBuffer, savedTop_, savedLeft_, savedBottom_, savedRight_);
    setCursorPos(savedCursorRow, savedCursorCol);
    placeHardwareCursor();
    release(saveBuffer);
    saveBuffer = nullptr;
}

void Window::lineFeed() {
    if (row == region.lastRow)
        scrollRect(1, region.top, region.left, region.bottom, region.right, attr);
    else
        ++row;
}

// Wraps as soon as lastCol is written, so a character in the bottom-right cell of the window
// scrolls it at once; putCell() leaves the cursor alone and does not.
void Window::putChar(int ch, bool hideMouse) {
    if (hideMouse) EventQueue::hideMouse();
    unsigned c = static_cast<unsigned>(ch) & 0xFF;
    if (c >= 0x20) {
        // Written as a cell rather than through consolePutc, so that the bottom-right cell
        // of the screen does not scroll the whole screen and 0x7F shows its glyph.
        setConsoleAttr(attr);
        putCellAt(region.top + row, region.left + col, makeCell(int(c), attr));
        if (col == region.lastCol) {
            col = 0;
            lineFeed();
        } else {
            ++col;
        }
    } else if (c == 0x0A) {
        col = 0;
        lineFeed();
    } else if (c == 0x08) {
        if (col != 0) --col;
    } else if (c == 0x09) {
        // Next multiple of 8: column 3 goes to 8, and 8 to 16. Nothing is written over the cells
        // skipped.
        col = static_cast<std::int16_t>((col | 7) + 1);
        if (col > region.lastCol) {
            col = 0;
            lineFeed();
        }
    }
    setCursorPos(region.top + row, region.left + col);
    if (hideMouse) EventQueue::showMouse();
}

void Window::puts(const char* text) {
    MouseHidden hidden;
    for (; *text; ++text) putChar(static_cast<unsigned char>(*text), false);
}

int Window::print(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return 0;
    puts(buffer);
    // vsnprintf returns the uncut length: for a text of 300 characters, 255 were written.
    return n < int(sizeof buffer) ? n : int(sizeof buffer) - 1;
}

void Window::moveTo(int r, int c) {
    row = static_cast<std::int16_t>(r);
    col = static_cast<std::int16_t>(c);
    setCursorPos(region.top + row, region.left + col);
}

void Window::clearToEnd() {
    MouseHidden hidden;
    Cell blank = makeCell(' ', attr);
    if (row > region.lastRow) return;
    for (int c = col; c <= region.lastCol; ++c) putCellAt(region.top + row, region.left + c, blank);
    if (row < region.lastRow)
        fillRect(blank, region.top + row + 1, region.left, region.bottom, region.right);
}

void Window::setAttr(int a) {
    attr = static_cast<std::uint8_t>(a);
    setConsoleAttr(attr);
}

void Window::useHighlight() {
    setAttr(highlight);
}
void Window::useNormal() {
    setAttr(normal);
}

// Works on copies of the cursor, so row and col stay put, and drops what is left of count after
// the last row instead of scrolling.
void Window::paintAttr(int count, int a) {
    MouseHidden hidden;
    int r = row, c = col;
    for (int i = 0; i < count && r <= region.lastRow; ++i) {
        Cell cell = readCellAt(region.top + r, region.left + c);
        putCellAt(region.top + r, region.left + c, makeCell(cell & 0xFF, a));
        if (++c > region.lastCol) {
            c = 0;
            ++r;
        }
    }
}

void Window::drawBox(int style, int r, int c, int height, int width) {
    MouseHidden hidden;
    int top = region.top + r, left = region.left + c;
    // Height and width become inclusive corners: height 7 from row 0 ends on row 6.
    drawBoxAt(style, attr, top, left, top + height - 1, left + width - 1);
}

void Window::putCell(int r, int c, Cell cell) {
    MouseHidden hidden;
    putCellAt(region.top + r, region.left + c, cell);
}

} // namespace vlm
