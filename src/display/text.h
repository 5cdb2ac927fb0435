// The text document and its viewer: a list of text lines shown in a fixed rectangle of the
// screen, scrolled with the cursor keys, the page keys and a scroll bar. The viewer always
// has a current line, held in an edit line that is written back into the document before
// the viewer moves on. Lines are appended at the end and deleted; a memory shortage is
// reported with one fixed message on the bottom line of the screen.
#pragma once

#include "containers/list.h"
#include "ui/event.h"

#include <cstdint>

namespace vlm {

class ScrollBar;

// The widest viewer: a line cut to the width fits the edit line with its terminator.
constexpr int kMaxViewerWidth = 79;
// The edit line: a 16-bit length and up to 80 bytes of text with its terminator.
constexpr int kEditLineBytes = 82;

// The shortage message and where it goes.
inline constexpr const char* kTextShortageMessage = "Memory shortage. Readme file may be truncated";
constexpr int kTextErrorRow = 24;
constexpr int kTextErrorCol = 25;
constexpr int kTextErrorBeep = 0x533;

// Codes handed to reportTextError: which line buffer could not be had.
constexpr int kTextErrorConstruction = 0;
constexpr int kTextErrorWriteBack = 1;
constexpr int kTextErrorInsertion = 2;
constexpr int kTextErrorCut = 3;
constexpr int kTextErrorCopy = 4;

// What handleViewerEvent made of an event.
enum class ViewerAnswer : std::uint8_t {
    Handled, // scrolled, or an event that moves nothing (the caller's wait ends with it)
    Escape,  // the Escape key
    Switch,  // the letter D or R: switch between tree and readme
    Ignored, // not for the viewer
};

// Shows the shortage message at row 24, column 25, moves the visible cursor there and
// beeps. The code is not shown.
void reportTextError(int code);

// A line record, as the document's list holds it: a 16-bit length, the text and its
// terminating zero (length + 3 bytes, from vlm::allocate).
std::uint16_t lineLength(const void* record);
const char* lineText(const void* record);

// The text part of a viewer: the lines, the lines deleted from it, the current line and its
// edit copy.
class TextDocument {
  public:
    TextDocument() : lines(true), removedLines(false) {}

    std::uint8_t dirty = 0;        // the edit line differs from the current line
    std::uint16_t currentLine = 0; // from 1
    std::uint16_t lineCount = 0;
    unsigned char* editLine = nullptr; // kEditLineBytes: length, then the text
    LinkedList lines;                  // owns its records; its cursor is on currentLine
    SingleLinkedList removedLines;     // records taken out by deleteLine, the last first

    // The edit line's length and text.
    std::uint16_t editLength() const;
    const char* editText() const;
};

class TextViewer : public TextDocument {
  public:
    // Holds one empty line and shows a blank rectangle (screen rows and columns, all four
    // edges inclusive) in attr. When a line buffer cannot be had, the shortage is reported
    // and the viewer stays unfinished: status is 8 and it is in the failed state.
    TextViewer(int top, int left, int bottom, int right, int attr);
    // Releases the edit line and every line record, the deleted ones too.
    ~TextViewer();
    TextViewer(const TextViewer&) = delete;
    TextViewer& operator=(const TextViewer&) = delete;

    // Fills the current (last) line with the text, cut to the width, and opens a new empty
    // line after it. 1 on success; 0 after a reported shortage (the document ends there).
    // The char* form shortens the caller's text in place when it is cut.
    int appendLine(char* text);
    int appendLine(const char* text);
    // Removes the current line (the only line is emptied instead) and redraws.
    void deleteLine();
    // Back to one empty line; nothing is drawn.
    void clearLines();
    // Makes line n current without drawing; 0 or beyond the last line changes nothing.
    void goToLine(int n);
    // Redraws the rectangle from the given window row down.
    void redrawFrom(int row);
    // Navigation, each redrawing the rectangle.
    void lineUp();
    void lineDown();
    void pageUp();
    void pageDown();
    void goToStart();
    // The last line on the second row, the line before it above.
    void goToEnd();

    std::uint8_t status = 0; // 8: construction ran out of memory
    std::uint8_t failed = 0; // the lines were discarded after a memory shortage
    std::int16_t cursorRow = 0;
    std::int16_t cursorCol = 0;
    std::int16_t wantedCol = 0;
    std::int16_t keepWantedCol = 0;
    std::int16_t top, left, bottom, right;
    std::int16_t width, height;
    std::int16_t attr;

  private:
    friend ViewerAnswer handleViewerEvent(ScrollBar& bar, Event& event, TextViewer& viewer);

    int fill(char* text, bool cutInPlace);
    bool writeBack();
    bool insertEditLine();
    void loadEditLine();
    void setEditLine(const char* text, int length);
    bool stepBack();
    bool stepForward();
    bool cutLine();
    bool copyLine();
    void discardLines();
    void releaseAllLines();
    // Up and down share everything but the step.
    void lineStep(bool forward);
    // Scroll bar coupling: the thumb for the current line, and a jump to q percent.
    void showPosition(ScrollBar& bar);
    void jumpToPercent(int q);
};

// Hands one event to the viewer and its scroll bar. Mouse events go to the scroll bar, which
// may replace the event by a later one (the caller then sees that one).
ViewerAnswer handleViewerEvent(ScrollBar& bar, Event& event, TextViewer& viewer);

} // namespace vlm
