/*
 * Appends to a string the escape sequences and UTF-8 text that update a terminal, by comparing
 * each video cell with a copy of what was last drawn. Changed cells get a cursor move and new
 * attributes only where the previous output does not already provide them, and the cursor is
 * settled after the last cell. The copy is updated as bytes are appended, not when they reach the
 * terminal, so if output is lost, forget() must be called before the next draw.
 */
#include "platform/terminal/terminal_cells.h"

#include "platform/dos/cp437.h"

namespace vlm {

namespace {

// 256-colour palette entries nearest to the 16 VGA colours.
constexpr int kVga256[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                             240, 63, 83, 87, 203, 207, 227, 231};
// ANSI colour numbers of the BIOS colours 0 to 7 (the orders differ in red and blue).
constexpr int kBiosToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void appendNumber(std::string& out, int n) {
    out += std::to_string(n);
}

} // namespace

// Mode 7 is drawn with monochrome attributes even on a terminal that has colours.
bool TerminalCells::colourOutput(int mode) const {
    return traits_.colours > 0 && !traits_.noColour && mode != 7;
}

// The leading 0 resets everything, so a sequence never depends on the attribute before it. For
// attr 0x1E, a 16-colour terminal gets 0;93;44 and an 8-colour one 0;1;33;44, where bold stands in
// for the bright foreground and a bright background loses its brightness.
void TerminalCells::attributeCodes(std::string& out, std::uint8_t attr, bool colour) const {
    out += "\x1b[0";
    const int fg = attr & 0x0F, bg = attr >> 4;
    const int colours = traits_.colours;
    if (colour) {
        if (colours >= 256) {
            out += ";38;5;";
            appendNumber(out, kVga256[fg]);
            out += ";48;5;";
            appendNumber(out, kVga256[bg]);
        } else {
            const int f = kBiosToAnsi[fg & 7], b = kBiosToAnsi[bg & 7];
            if (fg & 8) {
                if (colours >= 16) {
                    out += ";9";
                } else {
                    out += ";1;3";
                }
            } else {
                out += ";3";
            }
            appendNumber(out, f);
            out += (bg & 8) && colours >= 16 ? ";10" : ";4";
            appendNumber(out, b);
        }
    } else {
        // Monochrome adapter: underline, bright, reverse video and invisible cells.
        const int f = fg & 7, b = bg & 7;
        if (fg & 8) out += ";1";
        if (b != 0) {
            out += ";7";
        } else if (f == 1) {
            out += ";4";
        }
    }
    out += 'm';
}

void TerminalCells::draw(const VideoMemory& video, int rows, int mode, int cursorRow, int cursorCol,
                         std::uint16_t cursorShape, std::string& out) {
    // The same attribute byte can look different in another mode, so comparing cells alone would
    // leave stale ones on the screen.
    if (shownMode_ != mode) {
        shownMode_ = mode;
        shownValid_ = false;
    }
    const bool colour = colourOutput(mode);
    if (!shownValid_) {
        out += "\x1b[0m";
        out += traits_.clear;
        // Cells are 16 bits wide, so this value equals none of them and each cell in the drawn
        // rows is written again. rows must not exceed the height of this array.
        for (auto& row : shown_)
            for (auto& cell : row) cell = 0xFFFFFFFF;
        shownValid_ = true;
        shownCursorRow_ = -1;
        shownCursorStyle_ = -1;
    }
    int atRow = -1, atCol = -1;
    int attr = -1;
    bool cursorHidden = false;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < kScreenColumns; ++col) {
            const std::uint16_t cell = video.cells[row][col];
            if (shown_[row][col] == cell) continue;
            if (!cursorHidden) {
                out += traits_.cursorHide;
                cursorHidden = true;
            }
            shown_[row][col] = cell;
            // A run of neighbouring changed cells needs one cursor move, since writing a character
            // advances the terminal's cursor by itself.
            if (row != atRow || col != atCol) {
                out += terminfoFormat(traits_.cupFormat, row, col);
                atRow = row;
                atCol = col;
            }
            const int a = cell >> 8;
            if (a != attr) {
                attributeCodes(out, static_cast<std::uint8_t>(a), colour);
                attr = a;
            }
            std::uint8_t ch = cell & 0xFF;
            if (!colour && (a & 0x77) == 0) ch = ' '; // invisible on a monochrome screen
            appendUtf8(out, cp437ToUnicode(ch));
            ++atCol;
            if (atCol >= kScreenColumns) atRow = -1; // the terminal holds the cursor at the margin
        }
    }
    // The hardware cursor: position and shape; hidden by the shape or off the page.
    const int start = (cursorShape >> 8) & 0x1F, end = cursorShape & 0x1F;
    const bool hidden = (cursorShape & 0x2000) || start > end || cursorRow < 0 ||
                        cursorRow >= rows || cursorCol < 0 || cursorCol >= kScreenColumns;
    const int style = hidden ? 0 : (start <= 2 ? 1 : 3); // blinking block or underline
    // Drawing any cell hides and moves the cursor, so it must be put back even when its own place
    // and shape are unchanged.
    if (cursorHidden || style != shownCursorStyle_ || cursorRow != shownCursorRow_ ||
        cursorCol != shownCursorCol_) {
        if (hidden) {
            if (!cursorHidden) out += traits_.cursorHide;
        } else {
            out += terminfoFormat(traits_.cupFormat, cursorRow, cursorCol);
            if (style != shownCursorStyle_ && !traits_.cursorStyle.empty())
                out += terminfoFormat(traits_.cursorStyle, style);
            out += traits_.cursorShow;
        }
        shownCursorStyle_ = style;
        shownCursorRow_ = cursorRow;
        shownCursorCol_ = cursorCol;
    }
}

} // namespace vlm
