// Console services: the text screen, keyboard, mouse driver and speaker as the installer
// sees them. The console keeps a logical cursor, a current attribute and a hidden-cursor
// count; cells are 16 bits, character (code page 437) low, attribute high.
#pragma once

#include "platform/host.h"

#include <cstdint>

namespace vlm {

using Cell = std::uint16_t;

// Builds a cell from a character and an attribute.
constexpr Cell makeCell(int ch, int attr) {
    return static_cast<Cell>((ch & 0xFF) | ((attr & 0xFF) << 8));
}

// --- screen ---

// Opens the console: learns rows (25 unless the adapter shows more), columns and video mode,
// and on the first open remembers the start-up cursor shape. Idempotent. Returns the rows.
int consoleOpen();
// Hardware cursor to the logical cursor, start-up cursor shape back.
void consoleClose();
// From now on every cell goes out through the video BIOS path instead of video memory.
void consoleUseBios();
// True once consoleUseBios was called: the route the cell output takes.
bool consoleUsesBios();
// Text rows and columns the console works with.
int consoleRows();
int consoleColumns();
// Forgets everything the console knows, as at program start (for a fresh host in tests).
void consoleReset();

// Nesting: hidden from the first hide until the matching show; a lone show is ignored.
void cursorHide();
void cursorShow();
bool cursorHidden();

// Writes one character at the logical cursor in the current attribute and advances;
// 0x07 beeps, 0x08 steps back, 0x0D to column 0, 0x0A-0x0C next line, 0x09 next tab stop;
// other control codes and 0x7F do nothing. The screen scrolls up at the bottom.
void consolePutc(int ch);
// Formats like printf and writes the result with consolePutc; returns the characters written.
int consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void consolePuts(const char* text);

// lines > 0 scrolls up, < 0 down, 0 blanks the whole rectangle (screen coordinates,
// bounds inclusive); new lines are spaces in attr.
void scrollRect(int lines, int top, int left, int bottom, int right, int attr);
// One cell written or read as is; cells outside the screen are ignored (read as 0).
void putCellAt(int row, int col, Cell cell);
Cell readCellAt(int row, int col);
// The logical cursor only; the visible cursor stays where it is.
void setCursorPos(int row, int col);
int cursorRow();
int cursorCol();
// Moves the visible cursor to the logical cursor.
void placeHardwareCursor();
// Spaces in the current attribute from the logical cursor to the end of the screen.
void clearToScreenEnd();
void setConsoleAttr(int attr);
int getConsoleAttr();
int getVideoMode();
void setVideoMode(int mode);
// To 25 lines if the adapter shows more; back to its many-line mode.
void fewerLines();
void moreLines();
// Rectangle copied to or from a buffer of (bottom-top+1)*(right-left+1) cells, row by row.
void saveRect(Cell* cells, int top, int left, int bottom, int right);
void restoreRect(const Cell* cells, int top, int left, int bottom, int right);
void fillRect(Cell cell, int top, int left, int bottom, int right);
// Frame of box style 0 (double), 1 (single), 2 (solid), 3 (double across, single down) or
// 4 (single across, double down); the inside is untouched.
void drawBoxAt(int style, int attr, int top, int left, int bottom, int right);
// Lets the host show what changed in video memory.
void consoleRefresh();

// --- keyboard (BIOS key words: scan code high, character low) ---
std::uint16_t readKey();
std::uint16_t peekKey();
std::uint16_t shiftState();
void flushKeys();
// Ctrl-Break goes to the handler instead of ending the program; nullptr undoes it.
void interceptBreak(BreakHandler handler);

// --- mouse driver (pixels: 8 per row and column, 16 per column in 40-column modes) ---
// Resets the driver; returns the number of buttons, 0 without a mouse. Without a driver
// every other mouse call does nothing and reports no buttons.
int mouseReset();
void mouseShow();
void mouseHide();
void mouseState(int& buttons, int& x, int& y);
// The driver calls the handler for the conditions in mask (bit 1: left press).
void mouseSetHandler(int mask, MouseHandler handler);

// --- speaker: a short tone of timer clock / divisor ---
void beep(int divisor);

} // namespace vlm
