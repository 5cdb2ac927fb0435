// Text windows: a rectangle of the screen with its own cursor, a current attribute and an
// optional save-under copy of the cells it covers. Windows are created and destroyed in
// stack order, so that each save-under copy is put back over the windows made after it.
#pragma once

#include "ui/colours.h"
#include "ui/console.h"

#include <cstdint>

namespace vlm {

// A rectangle of screen cells (screen rows and columns, bounds inclusive).
class Region {
  public:
    Region() = default;
    Region(int top, int left, int height, int width);
    virtual ~Region() = default;

    // 1 if (row, col) lies inside the rectangle, borders included; else 0.
    virtual int contains(int row, int col) const;
    // Screen coordinates to coordinates relative to the top-left cell.
    virtual void toLocal(int row, int col, int& localRow, int& localCol) const;

    std::uint8_t top = 0;
    std::uint8_t left = 0;
    std::uint8_t bottom = 0;  // top + height - 1
    std::uint8_t right = 0;   // left + width - 1
    std::uint8_t lastRow = 0; // height - 1
    std::uint8_t lastCol = 0; // width - 1
};

class Window {
  public:
    // With region nullptr the window builds its own Region from top, left, height and
    // width; otherwise it uses the given one (not owned) and ignores the four numbers.
    // With saveUnder the covered cells are saved and the window is cleared in `normal`.
    // The creator checks `status`: 8 when the save-under copy could not be allocated.
    Window(Region* region, int top, int left, int height, int width, const ColourScheme& scheme,
           bool saveUnder);
    // Puts the saved cells and the saved cursor back when saveUnder is on.
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Writes one character at the cursor and advances, wrapping after lastCol and
    // scrolling the window up after lastRow; newline, backspace and tab move the cursor,
    // other control characters (carriage return included) change nothing. With hideMouse
    // false the caller has already hidden the mouse pointer.
    void putChar(int ch, bool hideMouse = true);
    void puts(const char* text);
    // printf into a 256-byte buffer (longer texts are cut), written with puts. Returns the
    // number of characters written.
    int print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Window cursor and console cursor; the hardware cursor stays.
    void moveTo(int row, int col);
    // Spaces in attr from the cursor to the window's last cell; the cursor stays.
    void clearToEnd();
    // attr and the console's attribute.
    void setAttr(int a);
    void useHighlight();
    void useNormal();
    // Replaces the attribute of count cells from the cursor on (wrapping after lastCol).
    void paintAttr(int count, int a);
    // Frame in attr with corners at window cells (row, col) and (row+height-1, col+width-1).
    void drawBox(int style, int row, int col, int height, int width);
    // One cell written as it is, at a window cell.
    void putCell(int row, int col, Cell cell);

    std::int16_t row = 0; // cursor, relative to the region
    std::int16_t col = 0;
    std::uint8_t attr;
    std::uint8_t normal;
    std::uint8_t highlight;
    Cell* saveBuffer = nullptr;
    std::uint8_t status = 0;
    std::uint8_t saveUnder;
    std::int16_t savedCursorRow = 0;
    std::int16_t savedCursorCol = 0;
    Region& region;
    Region ownRegion;

  private:
    void lineFeed();
    // The rectangle saved at construction: the one restored, whatever the region is then.
    std::uint8_t savedTop_ = 0, savedLeft_ = 0, savedBottom_ = 0, savedRight_ = 0;
};

} // namespace vlm
