/*
 * Holds a text document as a list of line records, shows a window of it on the console and moves
 * through it by key or scroll bar. The current line is also copied into an edit line, and a
 * changed edit line is written back to the list before the position moves. Filling stores text in
 * the current line and opens an empty one after it; the moving methods pick a line and redraw.
 * handleViewerEvent turns a key or the bar's reply into one move, then sets the thumb. When memory
 * runs out during a move, the lines are dropped and the failed flag stops further moves.
 */
#include "display/text.h"

#include "display/scrollbar.h"
#include "platform/host.h"
#include "platform/memory.h"
#include "ui/console.h"
#include "ui/interactor.h"

#include <cstdio>
#include <cstring>

namespace vlm {

namespace {

// Hides the mouse pointer for the lifetime of the guard.
struct MouseHidden {
    MouseHidden() { EventQueue::hideMouse(); }
    ~MouseHidden() { EventQueue::showMouse(); }
};

// Keys the viewer answers besides the arrows.
constexpr int kKeyPageUp = 0x4900;
constexpr int kKeyPageDown = 0x5100;
constexpr int kKeyCtrlPageUp = 0x8400;
constexpr int kKeyCtrlPageDown = 0x7600;

// Where the logical cursor is parked after a redraw.
constexpr int kParkRow = 24;
constexpr int kParkCol = 79;

// A run-time assertion stop: names the condition, the source file and the line.
[[noreturn]] void assertionFailed(const char* condition, int line) {
    std::fprintf(stderr, "Assertion failed: %s, file text, line %d\n", condition, line);
    std::fflush(stderr);
    exitProgram(1);
}

constexpr std::size_t kLengthBytes = sizeof(std::uint16_t);

// Copying the bytes means the record needs neither the alignment nor the type of a 16-bit number.
std::uint16_t readLength(const void* record) {
    std::uint16_t length;
    std::memcpy(&length, record, kLengthBytes);
    return length;
}

// A new line record holding length characters of text; nullptr when memory ran out.
void* makeRecord(const char* text, std::uint16_t length) {
    // Layout: a two-byte length, the characters, a closing zero that the length does not count.
    // Five characters take 2 + 5 + 1 = 8 bytes.
    auto* record = static_cast<unsigned char*>(allocate(length + kLengthBytes + 1));
    if (!record) return nullptr;
    std::memcpy(record, &length, kLengthBytes);
    std::memcpy(record + kLengthBytes, text, length);
    record[kLengthBytes + length] = 0;
    return record;
}

int smaller(int a, int b) {
    return a < b ? a : b;
}

} // namespace

void reportTextError(int code) {
    (void)code; // one message serves every shortage
    MouseHidden hidden;
    setCursorPos(kTextErrorRow, kTextErrorCol);
    consolePrintf("%s", kTextShortageMessage);
    placeHardwareCursor();
    beep(kTextErrorBeep);
}

std::uint16_t lineLength(const void* record) {
    return readLength(record);
}

const char* lineText(const void* record) {
    return static_cast<const char*>(record) + kLengthBytes;
}

std::uint16_t TextDocument::editLength() const {
    return editLine ? readLength(editLine) : 0;
}

// The edit line has the layout of a list record, so its text also starts behind the length.
// Without a buffer the empty string agrees with editLength's 0.
const char* TextDocument::editText() const {
    return editLine ? reinterpret_cast<const char*>(editLine) + kLengthBytes : "";
}

// ---------------------------------------------------------------- construction

TextViewer::TextViewer(int top_, int left_, int bottom_, int right_, int attr_)
    : top(static_cast<std::int16_t>(top_)), left(static_cast<std::int16_t>(left_)),
      bottom(static_cast<std::int16_t>(bottom_)), right(static_cast<std::int16_t>(right_)),
      width(static_cast<std::int16_t>(right_ - left_ + 1)),
      height(static_cast<std::int16_t>(bottom_ - top_ + 1)),
      attr(static_cast<std::int16_t>(attr_)) {
    // The buffer has to be set up before insertEditLine copies it into the list. A new document
    // therefore starts with one empty record, which is why the counters below begin at 1.
    editLine = static_cast<unsigned char*>(allocate(kEditLineBytes));
    if (editLine) setEditLine("", 0);
    if (!editLine || !insertEditLine()) {
        reportTextError(kTextErrorConstruction);
        status = 8;
        failed = 1; // nothing to draw or walk
        return;
    }
    cursorRow = cursorCol = wantedCol = keepWantedCol = 0;
    setConsoleAttr(attr);
    currentLine = lineCount = 1;
    dirty = 0;
    failed = 0;
    consoleOpen();
    {
        MouseHidden hidden;
        scrollRect(0, top, left, bottom, right, attr);
    }
    setCursorPos(top, left);
}

TextViewer::~TextViewer() {
    release(editLine);
    editLine = nullptr;
    // The deleted lines belong to the viewer too: they go with it.
    while (!removedLines.empty()) release(removedLines.popFront());
    // lines owns its records and releases them with its nodes.
}

// ---------------------------------------------------------------- the edit line

void TextViewer::setEditLine(const char* text, int length) {
    // The cut bounds what is written into the fixed buffer: two length bytes, at most
    // kMaxViewerWidth characters and the closing zero.
    if (length > kMaxViewerWidth) length = kMaxViewerWidth;
    const auto n = static_cast<std::uint16_t>(length);
    std::memcpy(editLine, &n, kLengthBytes);
    std::memcpy(editLine + kLengthBytes, text, n);
    editLine[kLengthBytes + n] = 0;
}

void TextViewer::loadEditLine() {
    const void* record = lines.currentData();
    if (!record) {
        setEditLine("", 0);
        return;
    }
    setEditLine(lineText(record), lineLength(record));
}

// Builds a new record from the edit line and releases the old one only once it has been replaced.
// When memory runs out the old record stays in the list and dirty stays set, so the caller decides
// what becomes of the edit.
bool TextViewer::writeBack() {
    if (!dirty) return true;
    if (lines.count() == 0) return false;
    void* record = makeRecord(editText(), editLength());
    if (!record) return false;
    release(lines.replaceCurrent(record));
    dirty = 0;
    return true;
}

bool TextViewer::insertEditLine() {
    void* record = makeRecord(editText(), editLength());
    if (!record) return false;
    if (lines.insertAfter(record) != kListOk) {
        // The list did not take the record, so it is still owned here.
        release(record);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- filling and emptying

int TextViewer::appendLine(char* text) {
    return fill(text, true);
}

int TextViewer::appendLine(const char* text) {
    // With false, fill does not write its cut into the text, so the characters behind the
    // const_cast stay untouched.
    return fill(const_cast<char*>(text), false);
}

int TextViewer::fill(char* text, bool cutInPlace) {
    if (failed) return 0;
    if (lineCount == 0xFFFF) {
        // The line counter is full: the document ends here, as when memory runs out.
        reportTextError(kTextErrorInsertion);
        return 0;
    }
    int length = static_cast<int>(std::strlen(text));
    const int limit = width < 0 ? 0 : smaller(width, kMaxViewerWidth);
    if (length > limit) {
        length = limit;
        if (cutInPlace) text[length] = 0;
    }
    setEditLine(text, length);
    // writeBack does nothing on a clean edit line, so the new text has to be marked first.
    dirty = 1;
    if (!writeBack()) {
        reportTextError(kTextErrorWriteBack);
        loadEditLine(); // the line keeps what it had
        dirty = 0;
        return 0;
    }
    setEditLine("", 0);
    if (!insertEditLine()) {
        reportTextError(kTextErrorInsertion);
        loadEditLine(); // the document ends with the line just stored
        return 0;
    }
    dirty = 0;
    ++currentLine;
    ++lineCount;
    return 1;
}

void TextViewer::releaseAllLines() {
    while (lines.count() != 0) {
        lines.toFirst();
        release(lines.removeCurrent());
    }
}

// Gives up the document after a failure that leaves the list and the counters out of step. The
// counters keep their old values; the failed flag is what keeps the other methods from using them.
void TextViewer::discardLines() {
    failed = 1;
    releaseAllLines();
}

void TextViewer::clearLines() {
    if (failed) return;
    releaseAllLines();
    setEditLine("", 0);
    if (!insertEditLine()) {
        reportTextError(kTextErrorInsertion);
        failed = 1; // no line left to stand on
    }
    // The count restarts at 1, never 0, because showPosition divides by it.
    currentLine = lineCount = 1;
    dirty = 0;
}

// Moves the current record to the front of removedLines, so the latest deletion comes first. The
// edit is written back beforehand so that the removed record holds the text as last edited.
bool TextViewer::cutLine() {
    if (!writeBack()) {
        reportTextError(kTextErrorCut);
        return false;
    }
    void* record = lines.removeCurrent();
    if (!record) {
        reportTextError(kTextErrorCut);
        return false;
    }
    if (removedLines.pushFront(record) != kListOk) {
        // The record has already left lines and did not enter removedLines, so nothing else would
        // release it.
        release(record);
        reportTextError(kTextErrorCut);
        return false;
    }
    return true;
}

bool TextViewer::copyLine() {
    if (!writeBack()) {
        reportTextError(kTextErrorCopy);
        return false;
    }
    void* copy = makeRecord(editText(), editLength());
    if (!copy || removedLines.pushFront(copy) != kListOk) {
        release(copy);
        reportTextError(kTextErrorCopy);
        return false;
    }
    return true;
}

void TextViewer::deleteLine() {
    if (failed) return;
    if (lineCount == 1) {
        if (!copyLine()) {
            discardLines();
            return;
        }
        setEditLine("", 0);
        // Only the edit line is blank so far; the redraw below reaches goToLine, whose write-back
        // stores the blank in the list.
        dirty = 1;
        cursorCol = 0;
        cursorRow = 0;
    } else {
        const bool wasLast = currentLine == lineCount;
        if (!cutLine()) {
            discardLines();
            return;
        }
        loadEditLine();
        dirty = 0;
        if (wasLast) {
            if (cursorRow > 0) --cursorRow;
            cursorCol = static_cast<std::int16_t>(editLength());
            --currentLine;
        } else {
            cursorCol = static_cast<std::int16_t>(smaller(wantedCol, editLength()));
        }
        --lineCount;
    }
    redrawFrom(cursorRow);
}

// ---------------------------------------------------------------- moving and drawing

void TextViewer::goToLine(int n) {
    if (failed) return;
    if (n < 1 || n > lineCount) return;
    if (!writeBack()) {
        reportTextError(kTextErrorWriteBack);
        discardLines();
        return;
    }
    if (lineCount - n < n - 1) {
        lines.toLast();
        currentLine = lineCount;
        while (currentLine > n) {
            lines.toPrevious();
            --currentLine;
        }
    } else {
        lines.toFirst();
        currentLine = 1;
        while (currentLine < n) {
            lines.toNext();
            ++currentLine;
        }
    }
    loadEditLine();
    dirty = 0;
}

// Redraws from the given window row down to the bottom, then returns to the line that was current.
// The current line belongs on cursorRow, and the other rows follow from that.
void TextViewer::redrawFrom(int row) {
    if (failed || row < 0 || row >= height) return;
    setConsoleAttr(attr);
    const int b = currentLine;
    goToLine(b + row - cursorRow);
    if (failed) return;
    MouseHidden hidden;
    setCursorPos(top + row, left);
    for (;;) {
        const void* record = lines.currentData();
        const int length = record ? lineLength(record) : 0;
        const char* text = record ? lineText(record) : "";
        for (int i = 0; i < width; ++i) {
            const int ch = i < length ? static_cast<unsigned char>(text[i]) : ' ';
            putCellAt(top + row, left + i, makeCell(ch, attr));
        }
        if (row + 1 >= height) break;
        ++row;
        setCursorPos(top + row, left);
        if (currentLine >= lineCount) {
            scrollRect(0, top + row, left, bottom, right, attr);
            break;
        }
        // Moves the list without loading the edit line, which is out of date until goToLine
        // returns to b.
        lines.toNext();
        ++currentLine;
    }
    consoleRefresh();
    goToLine(b);
    setCursorPos(top + cursorRow, left + cursorCol);
    placeHardwareCursor();
    setCursorPos(kParkRow, kParkCol);
}

// Moves without a range check, as stepForward does: lineUp and lineDown make sure first that there
// is a line to go to.
bool TextViewer::stepBack() {
    if (!writeBack()) {
        reportTextError(kTextErrorWriteBack);
        discardLines();
        return false;
    }
    lines.toPrevious();
    --currentLine;
    loadEditLine();
    return true;
}

bool TextViewer::stepForward() {
    if (!writeBack()) {
        reportTextError(kTextErrorWriteBack);
        discardLines();
        return false;
    }
    lines.toNext();
    ++currentLine;
    loadEditLine();
    return true;
}

// Puts the new line on the top row. The cursor column is the wanted one, limited to the line's
// length: from column 30, steps over lines of length 10 and 50 give columns 10 and 30.
void TextViewer::lineStep(bool forward) {
    cursorRow = 0;
    if (!(forward ? stepForward() : stepBack())) return;
    cursorCol = static_cast<std::int16_t>(smaller(wantedCol, editLength()));
    {
        MouseHidden hidden;
        redrawFrom(0);
        placeHardwareCursor(); // redrawFrom left the console cursor at the parking cell
    }
    // Tells handleViewerEvent not to overwrite wantedCol at the next event, whatever its kind;
    // after that one event the flag is used up.
    keepWantedCol = 1;
}

void TextViewer::lineUp() {
    if (failed || currentLine < 2) return;
    lineStep(false);
}

void TextViewer::lineDown() {
    if (failed || currentLine >= lineCount) return;
    lineStep(true);
}

void TextViewer::pageDown() {
    if (failed) return;
    const int a = currentLine + height - 1;
    if (a >= lineCount) {
        goToEnd();
        return;
    }
    goToLine(a);
    cursorCol = 0;
    redrawFrom(0);
}

void TextViewer::pageUp() {
    if (failed) return;
    if (height - 1 >= currentLine) {
        goToStart();
        return;
    }
    const int d = currentLine - height;
    if (d < cursorRow) cursorRow = static_cast<std::int16_t>(d);
    goToLine(currentLine - height + 1);
    cursorCol = 0;
    redrawFrom(0);
}

void TextViewer::goToStart() {
    if (failed) return;
    if (!writeBack()) {
        reportTextError(kTextErrorWriteBack);
        discardLines();
        return;
    }
    lines.toFirst();
    loadEditLine();
    currentLine = 1;
    cursorCol = 0;
    cursorRow = 0;
    redrawFrom(0);
}

void TextViewer::goToEnd() {
    if (failed) return;
    if (!writeBack()) {
        reportTextError(kTextErrorWriteBack);
        discardLines();
        return;
    }
    lines.toLast();
    loadEditLine();
    cursorCol = static_cast<std::int16_t>(editLength());
    cursorRow = 1;
    currentLine = lineCount;
    redrawFrom(0);
}

// ---------------------------------------------------------------- scroll bar coupling

void TextViewer::showPosition(ScrollBar& bar) {
    if (failed) return;
    const long cl = currentLine, maxl = lineCount;
    if (!((cl * 100 / maxl >= 0) && (cl * 100 / maxl <= 100)))
        assertionFailed("((long)cl*100/(long)maxl>=0)&&((long)cl*100/(long)maxl<=100)", __LINE__);
    bar.setPercent(static_cast<int>(cl * 100 / maxl));
}

void TextViewer::jumpToPercent(int q) {
    if (failed) return;
    const long maxl = lineCount;
    long u = static_cast<long>(q) * maxl / 100;
    if (u == 0) u = 1;
    if (!((u >= 0) && (u <= maxl))) assertionFailed("(u>=0)&&(u<=maxl)", __LINE__);
    if (maxl >= u + height - 1) {
        goToLine(static_cast<int>(u));
        redrawFrom(0);
    } else {
        goToEnd();
    }
}

ViewerAnswer handleViewerEvent(ScrollBar& bar, Event& event, TextViewer& viewer) {
    setConsoleAttr(viewer.attr);
    setCursorPos(viewer.top + viewer.cursorRow, viewer.left + viewer.cursorCol);
    if (viewer.keepWantedCol)
        viewer.keepWantedCol = 0;
    else
        viewer.wantedCol = viewer.cursorCol;

    int key = 0;
    switch (event.kind) {
    case kMouseEvent: {
        // Read before the bar sees the event, because a press on the track already moves the
        // thumb; the old position is needed to tell the direction of the page.
        const int p = bar.getPercent();
        std::uint16_t buttons = eventQueue().lastButtons;
        // The bar may replace event with a later one it took from the queue, and the caller sees
        // that change.
        const Reply result = bar.handleEvent(event, buttons);
        if (result.is(Reply::Kind::FirstArrow)) {
            key = kKeyUp;
        } else if (result.is(Reply::Kind::SecondArrow)) {
            key = kKeyDown;
        } else if (result.is(Reply::Kind::Position) && bar.dragMoved) {
            // The thumb was dragged: jump to where it was let go.
            bar.dragStarted = 0;
            // The bar does not clear this flag when a drag ends normally; left set, it would make
            // the next click on the track count as a drag.
            bar.dragMoved = 0;
            const int q = bar.getPercent();
            bar.setPercent(q);
            viewer.jumpToPercent(q);
            return ViewerAnswer::Handled;
        } else if (result.is(Reply::Kind::Position)) {
            // A click on the track: a page towards the clicked cell.
            const int q = result.number;
            if (q > p) {
                key = kKeyPageDown;
            } else if (q < p) {
                key = kKeyPageUp;
            } else {
                bar.moveThumb(0, 2);
                return ViewerAnswer::Handled;
            }
        } else {
            bar.moveThumb(0, 2);
            return ViewerAnswer::Ignored;
        }
        break;
    }
    case kKeyEvent:
        // The cast keeps codes with the top bit set, such as 0x8400, positive, so they match the
        // key constants.
        key = static_cast<std::uint16_t>(event.code);
        if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
        if (key == kKeyEscape) return ViewerAnswer::Escape;
        break;
    case kBreakEvent:
        return ViewerAnswer::Ignored;
    default:
        return ViewerAnswer::Handled;
    }

    // Tested before the failed flag, so that a failed viewer can still be switched away from.
    if (key == 'D' || key == 'R') return ViewerAnswer::Switch;
    const bool navigation = key == kKeyUp || key == kKeyDown || key == kKeyPageUp ||
                            key == kKeyPageDown || key == kKeyCtrlPageUp || key == kKeyCtrlPageDown;
    if (!navigation) return ViewerAnswer::Ignored;
    // A failed viewer has no lines to move over; its thumb stays where it is.
    if (viewer.failed) return ViewerAnswer::Handled;
    switch (key) {
    case kKeyUp:
        viewer.lineUp();
        viewer.showPosition(bar);
        return ViewerAnswer::Handled;
    case kKeyDown:
        viewer.lineDown();
        viewer.showPosition(bar);
        return ViewerAnswer::Handled;
    case kKeyPageUp:
        viewer.pageUp();
        viewer.showPosition(bar);
        return ViewerAnswer::Handled;
    case kKeyPageDown:
        viewer.pageDown();
        viewer.showPosition(bar);
        return ViewerAnswer::Handled;
    case kKeyCtrlPageUp:
        viewer.goToStart();
        bar.setPercent(0);
        return ViewerAnswer::Handled;
    case kKeyCtrlPageDown:
        viewer.goToEnd();
        bar.setPercent(100);
        return ViewerAnswer::Handled;
    default:
        return ViewerAnswer::Ignored;
    }
}

} // namespace vlm
