/*
 * Keeps the logical cursor, attribute, screen size and hide count in one static record, and turns
 * text, rectangles and frames into cells in the host's video memory. Text goes from consolePrintf
 * through consolePuts to consolePutc; that path and the rectangle and frame routines end in
 * writeCell, which drops cells outside the screen. The larger drawing routines finish with a host
 * refresh, while putCellAt leaves that to its caller. consoleOpen has to run before the real row
 * count and video mode are known; until then the defaults apply. Keyboard, mouse and speaker calls
 * are handed on to the host.
 */
#include "ui/console.h"

#include "platform/memory.h"

#include <cstdarg>
#include <cstdio>

namespace vlm {

namespace {

constexpr std::uint16_t kHiddenCursorShape = 0x2000;
constexpr int kBellDivisor = 0x533;

struct ConsoleState {
    bool started = false; // start-up facts (cursor shape) are known
    bool open = false;
    bool bios = false;
    int rows = 25;
    int columns = kScreenColumns;
    int mode = 3;
    int manyRows = 0; // the adapter's many-line count, once seen
    int row = 0, col = 0;
    int attr = 0x07;
    int hidden = 0;
    std::uint16_t startShape = 0x0607;
};

ConsoleState console;

// Runs before this code first changes the cursor shape, so that the shape saved for consoleClose
// and cursorShow is the start-up one and not the hidden one.
void learnStartUp() {
    if (console.started) return;
    console.started = true;
    console.startShape = host().cursorShape();
}

// Rows are checked against the opened size, but columns against the full kScreenColumns even in a
// 40-column mode.
bool onScreen(int row, int col) {
    return row >= 0 && row < console.rows && col >= 0 && col < kScreenColumns;
}

// The two routes a cell takes to the screen. On this machine the video BIOS writes the
// same video memory that direct output writes.
void writeVideo(int row, int col, Cell cell) {
    host().video().cells[row][col] = cell;
}
void writeBios(int row, int col, Cell cell) {
    host().video().cells[row][col] = cell;
}

void writeCell(int row, int col, Cell cell) {
    if (!onScreen(row, col)) return;
    if (console.bios)
        writeBios(row, col, cell);
    else
        writeVideo(row, col, cell);
}

// Serves both the newline codes and the wrap after the last column, which is why it also returns
// to column 0. On the bottom row the text moves up instead of the cursor moving down: with 25
// rows, row 24 stays 24.
void lineFeed() {
    console.col = 0;
    if (console.row >= console.rows - 1) {
        // Brings a cursor that setCursorPos placed below the screen back to the last row.
        console.row = console.rows - 1;
        scrollRect(1, 0, 0, console.rows - 1, console.columns - 1, console.attr);
    } else {
        ++console.row;
    }
}

// Clips a rectangle to the screen; false when nothing of it is on the screen.
bool clip(int& top, int& left, int& bottom, int& right) {
    if (top < 0) top = 0;
    if (left < 0) left = 0;
    if (bottom > console.rows - 1) bottom = console.rows - 1;
    if (right > kScreenColumns - 1) right = kScreenColumns - 1;
    return top <= bottom && left <= right;
}

void blankLine(int row, int left, int right, Cell blank) {
    for (int c = left; c <= right; ++c) writeCell(row, c, blank);
}

// Reads video memory without a range check, so both rows and columns must already have been
// through clip.
void copyLine(int from, int to, int left, int right) {
    for (int c = left; c <= right; ++c) writeCell(to, c, host().video().cells[from][c]);
}

// One row per style, indexed as drawBoxAt uses it: top left, top right, bottom left, bottom right,
// vertical side, horizontal side.
constexpr std::uint8_t kBoxChars[5][6] = {
    {0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD}, {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4},
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB}, {0xD5, 0xB8, 0xD4, 0xBE, 0xB3, 0xCD},
    {0xD6, 0xB7, 0xD3, 0xBD, 0xBA, 0xC4},
};

} // namespace

int consoleOpen() {
    learnStartUp();
    // A repeated open asks the host nothing; a changed size or mode is picked up only after
    // consoleClose.
    if (console.open) return console.rows;
    console.open = true;
    console.rows = host().rows() > 25 ? host().rows() : 25;
    if (console.rows > kMaxScreenRows) console.rows = kMaxScreenRows;
    // Remembered so that moreLines can return to this count after fewerLines.
    if (console.rows > 25) console.manyRows = console.rows;
    console.mode = host().videoMode();
    console.columns = (console.mode == 0 || console.mode == 1) ? 40 : kScreenColumns;
    // The hide count outlives consoleClose, which puts the visible shape back, so a cursor that is
    // still hidden must be hidden again here.
    if (console.hidden > 0) host().setCursorShape(kHiddenCursorShape);
    return console.rows;
}

void consoleClose() {
    learnStartUp();
    host().setCursor(console.row, console.col);
    host().setCursorShape(console.startShape);
    console.open = false;
    host().refresh();
}

void consoleUseBios() {
    console.bios = true;
}
bool consoleUsesBios() {
    return console.bios;
}
int consoleRows() {
    return console.rows;
}
int consoleColumns() {
    return console.columns;
}
void consoleReset() {
    console = ConsoleState{};
}

void cursorHide() {
    learnStartUp();
    // Only the step from 0 to 1 changes the shape; deeper hides just count, and cursorShow
    // restores it on the step back to 0.
    if (console.hidden++ == 0) host().setCursorShape(kHiddenCursorShape);
}

void cursorShow() {
    // Keeps the count from going below 0, where a later hide would no longer match its show.
    if (console.hidden == 0) return;
    if (--console.hidden == 0) host().setCursorShape(console.startShape);
}

bool cursorHidden() {
    return console.hidden > 0;
}

void consolePutc(int ch) {
    ch &= 0xFF;
    switch (ch) {
    case 0x07:
        beep(kBellDivisor);
        return;
    case 0x08:
        if (console.col > 0) --console.col;
        return;
    case 0x09: {
        // Moves to the next multiple of 8 without writing cells: column 10 gives (10 / 8 + 1) * 8
        // = 16. A stop beyond the line is held at the last column, so a tab never wraps.
        int next = (console.col / 8 + 1) * 8;
        console.col = next < console.columns ? next : console.columns - 1;
        return;
    }
    case 0x0A:
    case 0x0B:
    case 0x0C:
        lineFeed();
        return;
    case 0x0D:
        console.col = 0;
        return;
    default:
        break;
    }
    if (ch < 0x20 || ch == 0x7F) return;
    writeCell(console.row, console.col, makeCell(ch, console.attr));
    // The wrap happens as soon as the last column is filled, so a character in the bottom right
    // corner scrolls the screen at once.
    if (++console.col >= console.columns) lineFeed();
}

int consolePrintf(const char* format, ...) {
    char local[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(local, sizeof local, format, args);
    va_end(args);
    if (n < 0) return 0;
    // n leaves out the terminating zero, so 511 characters still fit in the 512-byte buffer and
    // 512 do not.
    if (static_cast<std::size_t>(n) < sizeof local) {
        consolePuts(local);
        return n;
    }
    // A long text: format it again into storage of its own size.
    char* text = static_cast<char*>(allocate(static_cast<std::size_t>(n) + 1));
    // Without memory the first 511 characters, already cut and terminated in local, are written
    // and counted instead.
    if (!text) {
        consolePuts(local);
        return static_cast<int>(sizeof local) - 1;
    }
    // The first formatting used up the argument list, so it has to be started afresh.
    va_start(args, format);
    std::vsnprintf(text, static_cast<std::size_t>(n) + 1, format, args);
    va_end(args);
    consolePuts(text);
    release(text);
    return n;
}

void consolePuts(const char* text) {
    for (; *text; ++text) consolePutc(static_cast<unsigned char>(*text));
    host().refresh();
}

// The rectangle is clipped first, so lines is measured against the visible height. Columns outside
// left to right are not touched.
void scrollRect(int lines, int top, int left, int bottom, int right, int attr) {
    if (!clip(top, left, bottom, right)) return;
    Cell blank = makeCell(' ', attr);
    int height = bottom - top + 1;
    // When no old row would remain, blanking everything replaces the copy; this also keeps the
    // blanking loops below inside the rectangle.
    if (lines == 0 || lines >= height || -lines >= height) {
        for (int r = top; r <= bottom; ++r) blankLine(r, left, right, blank);
    } else if (lines > 0) {
        // Copies from the top down so that each source row is read before it is overwritten.
        // Scrolling rows 0 to 24 by 1 copies 1 to 0 up to 24 to 23, then blanks 24.
        for (int r = top; r + lines <= bottom; ++r) copyLine(r + lines, r, left, right);
        for (int r = bottom - lines + 1; r <= bottom; ++r) blankLine(r, left, right, blank);
    } else {
        int n = -lines;
        // Scrolling down needs the opposite order, from the bottom up, for the same reason.
        for (int r = bottom; r - n >= top; --r) copyLine(r - n, r, left, right);
        for (int r = top; r < top + n; ++r) blankLine(r, left, right, blank);
    }
    host().refresh();
}

void putCellAt(int row, int col, Cell cell) {
    writeCell(row, col, cell);
}

Cell readCellAt(int row, int col) {
    if (!onScreen(row, col)) return 0;
    return host().video().cells[row][col];
}

// Takes any position unchecked; characters written off the screen are dropped by writeCell.
void setCursorPos(int row, int col) {
    console.row = row;
    console.col = col;
}

int cursorRow() {
    return console.row;
}
int cursorCol() {
    return console.col;
}

void placeHardwareCursor() {
    host().setCursor(console.row, console.col);
    host().refresh();
}

void clearToScreenEnd() {
    Cell blank = makeCell(' ', console.attr);
    // Only the first row starts at the cursor column; c becomes 0 for the rows after it. The
    // logical cursor itself does not move.
    for (int r = console.row, c = console.col; r < console.rows; ++r, c = 0)
        blankLine(r, c, console.columns - 1, blank);
    host().refresh();
}

void setConsoleAttr(int attr) {
    console.attr = attr & 0xFF;
}
int getConsoleAttr() {
    return console.attr;
}
int getVideoMode() {
    return host().videoMode();
}
void setVideoMode(int mode) {
    host().setVideoMode(mode);
    // As the video BIOS does, a mode set without bit 7 clears the page and puts the cursor
    // home: what was on the screen before is gone.
    if (mode & 0x80) return;
    // Clears the whole cell array directly, including rows beyond the current row count that
    // writeCell would refuse.
    for (auto& line : host().video().cells)
        for (auto& cell : line) cell = makeCell(' ', 0x07);
    host().setCursor(0, 0);
    host().refresh();
}

void fewerLines() {
    if (host().rows() <= 25) return;
    console.manyRows = host().rows();
    host().setRows(25);
    console.rows = 25;
}

void moreLines() {
    // Falls back to kMaxScreenRows when no count above 25 has been seen yet.
    int rows = console.manyRows > 25 ? console.manyRows : kMaxScreenRows;
    host().setRows(rows);
}

// The bounds are deliberately not clipped, so that buffer positions match restoreRect called with
// the same bounds; off-screen cells are stored as 0. For rows 2 to 4 and columns 10 to 13 the
// width is 4, and cell (3, 12) lands at 1 * 4 + 2 = 6.
void saveRect(Cell* cells, int top, int left, int bottom, int right) {
    int width = right - left + 1;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            cells[(r - top) * width + (c - left)] = readCellAt(r, c);
}

void restoreRect(const Cell* cells, int top, int left, int bottom, int right) {
    int width = right - left + 1;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) writeCell(r, c, cells[(r - top) * width + (c - left)]);
    host().refresh();
}

void fillRect(Cell cell, int top, int left, int bottom, int right) {
    if (!clip(top, left, bottom, right)) return;
    for (int r = top; r <= bottom; ++r) blankLine(r, left, right, cell);
    host().refresh();
}

void drawBoxAt(int style, int attr, int top, int left, int bottom, int right) {
    // An unknown style becomes 0, which keeps the table index in range.
    if (style < 0 || style > 4) style = 0;
    const std::uint8_t* box = kBoxChars[style];
    // The sides leave out the corners, which are written last. Nothing is clipped here, so a frame
    // partly off the screen shows just its visible pieces instead of being squeezed to fit.
    for (int c = left + 1; c < right; ++c) {
        writeCell(top, c, makeCell(box[5], attr));
        writeCell(bottom, c, makeCell(box[5], attr));
    }
    for (int r = top + 1; r < bottom; ++r) {
        writeCell(r, left, makeCell(box[4], attr));
        writeCell(r, right, makeCell(box[4], attr));
    }
    writeCell(top, left, makeCell(box[0], attr));
    writeCell(top, right, makeCell(box[1], attr));
    writeCell(bottom, left, makeCell(box[2], attr));
    writeCell(bottom, right, makeCell(box[3], attr));
    host().refresh();
}

void consoleRefresh() {
    host().refresh();
}

std::uint16_t readKey() {
    return host().readKey();
}
std::uint16_t peekKey() {
    return host().peekKey();
}
std::uint16_t shiftState() {
    return host().shiftState();
}
void flushKeys() {
    host().flushKeys();
}
void interceptBreak(BreakHandler handler) {
    host().setBreakHandler(handler);
}

int mouseReset() {
    return host().mousePresent() ? host().mouseReset() : 0;
}

// If the pointer is still not shown after this call, as inside an outer hide, the refresh is left
// to a later call.
void mouseShow() {
    if (host().mousePresent()) host().mouseShow();
    // Every screen write ends by showing the pointer: let the host show the new cells too.
    if (!host().mousePresent() || host().mousePointerShown()) host().refresh();
}

void mouseHide() {
    if (host().mousePresent()) host().mouseHide();
}

void mouseState(int& buttons, int& x, int& y) {
    if (!host().mousePresent()) {
        // Gives the caller defined values without a mouse, so the outputs need no setting
        // beforehand.
        buttons = x = y = 0;
        return;
    }
    host().mouseState(buttons, x, y);
}

void mouseSetHandler(int mask, MouseHandler handler) {
    if (host().mousePresent()) host().setMouseHandler(mask, handler);
}

void beep(int divisor) {
    host().beep(divisor);
}

} // namespace vlm
