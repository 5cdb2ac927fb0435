/*
 * Draws the pop-up boxes, their shadows and buttons, and turns keys and mouse presses into
 * replies. The constructors do the drawing, so a box is on screen once it is built, and the
 * destructors of boxes with a shadow put back the cells it covered. An event goes to a box's
 * handleEvent, whose Reply says what it meant; QuestionBox passes mouse events on to its two
 * Buttons, and runQuestion repeats this until there is a yes or no. Shadows, text and titles are
 * placed from the window's region, so code that narrows or shifts it must restore it before
 * anything relies on the outer edges again.
 */
#include "ui/boxes.h"

#include "platform/memory.h"
#include "ui/event.h"
#include "ui/event_step.h"
#include "ui/exits.h"
#include "ui/modal.h"
#include "ui/program.h"

#include <cstring>
#include <optional>

namespace vlm {

namespace {

// Hides the mouse pointer for the lifetime of the guard.
struct MouseHidden {
    MouseHidden() { EventQueue::hideMouse(); }
    ~MouseHidden() { EventQueue::showMouse(); }
};

int shadowAttr() {
    return monochromeDisplay ? kMonoShadowAttr : kShadowAttr;
}

// The length is an int because setTitle compares it with a width that can be negative, which an
// unsigned length would turn into a huge number.
int textLength(const char* text) {
    return static_cast<int>(std::strlen(text));
}

// The MessageWindow constructor needs the height and the width as separate arguments for its base
// class, before its own body runs, so each wrapper measures the text and keeps one result.
int measuredHeight(const char* text) {
    int height = 0, width = 0;
    measureMessage(text, height, width);
    return height;
}

int measuredWidth(const char* text) {
    int height = 0, width = 0;
    measureMessage(text, height, width);
    return width;
}

} // namespace

// ---------------------------------------------------------------- shadow

void castShadow(const Region& box, Cell*& shadowRow, Cell*& shadowCol) {
    MouseHidden hidden;
    const int attr = shadowAttr();
    // The shadow lies one cell down and to the right, and its corner belongs to the row. For a box
    // on rows 5 to 10 and columns 20 to 40, the row is 21 cells at row 11, columns 21 to 41, and
    // the column is 5 cells at column 41, rows 6 to 10. No cell is saved twice, so the order of
    // restoring doesn't matter.
    const int rowCells = box.right - box.left + 1;
    const int colCells = box.bottom - box.top;
    const int below = box.bottom + 1, beside = box.right + 1;
    shadowRow = static_cast<Cell*>(allocate(std::size_t(rowCells) * sizeof(Cell)));
    // If the allocation gives null, this strip is not darkened either, since its old cells could
    // not be put back; removeShadow then skips it.
    if (shadowRow) {
        for (int i = 0; i < rowCells; ++i) {
            Cell cell = readCellAt(below, box.left + 1 + i);
            shadowRow[i] = cell;
            // The low byte, the character, stays readable in the shadow; only the attribute
            // changes.
            putCellAt(below, box.left + 1 + i, makeCell(cell & 0xFF, attr));
        }
    }
    shadowCol =
        colCells > 0 ? static_cast<Cell*>(allocate(std::size_t(colCells) * sizeof(Cell))) : nullptr;
    if (shadowCol) {
        for (int i = 0; i < colCells; ++i) {
            Cell cell = readCellAt(box.top + 1 + i, beside);
            shadowCol[i] = cell;
            putCellAt(box.top + 1 + i, beside, makeCell(cell & 0xFF, attr));
        }
    }
}

// The box must have the same edges as in castShadow, because the cell counts are worked out again
// from them and not stored. Clearing the pointers makes a second call harmless.
void removeShadow(const Region& box, Cell*& shadowRow, Cell*& shadowCol) {
    MouseHidden hidden;
    const int below = box.bottom + 1, beside = box.right + 1;
    if (shadowRow) {
        const int rowCells = box.right - box.left + 1;
        for (int i = 0; i < rowCells; ++i) putCellAt(below, box.left + 1 + i, shadowRow[i]);
        release(shadowRow);
        shadowRow = nullptr;
    }
    if (shadowCol) {
        const int colCells = box.bottom - box.top;
        for (int i = 0; i < colCells; ++i) putCellAt(box.top + 1 + i, beside, shadowCol[i]);
        release(shadowCol);
        shadowCol = nullptr;
    }
}

// ---------------------------------------------------------------- button

Button::Button(Region* given, int row, int col, const char* text, const ColourScheme& scheme,
               bool highlighted, bool saveUnderOn)
    : Window(given, row, col, 3, textLength(text) + 4, scheme, saveUnderOn),
      Interactor(Window::region), text_(text) {
    if (status) return;
    if (monochromeDisplay) highlight = kMonoButtonHighlight;
    if (!saveUnder) {
        moveTo(0, 0);
        clearToEnd();
    }
    useNormal();
    // The window is the label plus 4 columns wide: "YES" gives 7, with the frame in columns 0 and
    // 6 and the label in columns 2 to 4.
    drawBox(scheme.boxStyle, 0, 0, 3, region.lastCol + 1);
    moveTo(1, 2);
    if (highlighted) useHighlight();
    puts(text_);
    clicks = 0;
}

// A right press cancels wherever it lands, while a left press counts only inside the button's
// area. The reply carries the running number of presses, starting at 1.
Reply Button::handleEvent(const Event& event, std::uint16_t&) {
    switch (event.kind) {
    case kTimerEvent:
    case kBreakEvent:
        return Reply::noInput();
    case kMouseEvent:
        if (event.code == kRightPressed) return Reply::cancelled();
        if (event.code == kLeftPressed && area.contains(event.row, event.col))
            return Reply::pressed(++clicks);
        return Reply::ignored();
    case kKeyEvent:
        return event.code == kKeyEscape ? Reply::answered(Answer::Escape) : Reply::ignored();
    default:
        return Reply::ignored();
    }
}

// Rewrites only the label, at the same place as the constructor, so the frame keeps its colours
// when the highlight moves.
void Button::redrawLabel(int attribute) {
    setAttr(attribute);
    moveTo(1, 2);
    puts(text_);
}

// ---------------------------------------------------------------- question box

QuestionBox::QuestionBox(Region* given, int top, int left, const char* text,
                         const ColourScheme& scheme)
    : Window(given, top, left, kHeight, kWidth, scheme, true), Interactor(Window::region) {
    if (status) {
        // The box reports the shortage itself and draws nothing.
        status = 0;
        boxStatus = kStatusOutOfMemory;
        return;
    }
    EventQueue::hideMouse();
    moveTo(1, 2);
    puts(text);
    useNormal();
    drawBox(scheme.boxStyle, 0, 0, region.lastRow + 1, region.lastCol + 1);
    castShadow(region, shadowRow, shadowCol);
    EventQueue::showMouse();
    yesButton =
        create<Button>(nullptr, region.top + 3, region.left + 8, "YES", scheme, true, false);
    noButton =
        create<Button>(nullptr, region.top + 3, region.left + 18, "NO", scheme, false, false);
    // A button that could not be created and one that reports a failed window both count as a
    // shortage, so boxStatus alone tells the caller whether the box is complete.
    const bool built = yesButton && noButton && !yesButton->status && !noButton->status;
    boxStatus = built ? 0 : kStatusOutOfMemory;
    // Zero stands for YES and 1 for NO; this must agree with the button built as highlighted
    // above.
    choice = 0;
}

QuestionBox::~QuestionBox() {
    // The shadow goes first, while region is still valid; the Window base is destroyed only after
    // this body.
    MouseHidden hidden;
    removeShadow(region, shadowRow, shadowCol);
    destroy(yesButton);
    destroy(noButton);
    yesButton = noButton = nullptr;
}

Reply QuestionBox::handleEvent(const Event& given, std::uint16_t& givenContext) {
    Event event = given;
    std::uint16_t context = givenContext;
    for (;;) {
        switch (event.kind) {
        case kTimerEvent:
        case kBreakEvent:
            return Reply::handled();
        case kKeyEvent:
            switch (event.code) {
            case kKeyEnter:
                return Reply::answered(choice == 0 ? Answer::Yes : Answer::No);
            case 'Y':
            case 'y':
                return Reply::answered(Answer::Yes);
            case 'N':
            case 'n':
                return Reply::answered(Answer::No);
            case kKeyRight:
                // The choice doesn't wrap round: Right on NO and Left on YES change nothing. With
                // a button missing the choice stays put too, so the highlight and the answer to
                // Enter cannot part.
                if (choice == 0 && yesButton && noButton) {
                    yesButton->redrawLabel(yesButton->normal);
                    noButton->redrawLabel(noButton->highlight);
                    choice = 1;
                }
                return Reply::handled();
            case kKeyLeft:
                if (choice == 1 && yesButton && noButton) {
                    noButton->redrawLabel(noButton->normal);
                    yesButton->redrawLabel(yesButton->highlight);
                    choice = 0;
                }
                return Reply::handled();
            case kKeyEscape:
                return Reply::answered(Answer::Escape);
            default:
                return Reply::handled();
            }
        case kMouseEvent: {
            // This has to come before the buttons are asked. A Button answers a right press with a
            // cancelled reply, and the test for NO below takes every reply but an ignored one as a
            // No.
            if (event.code == kRightPressed) return Reply::handled();
            if (yesButton && yesButton->handleEvent(event, context).is(Reply::Kind::Pressed))
                return Reply::answered(Answer::Yes);
            if (noButton && !noButton->handleEvent(event, context).is(Reply::Kind::Ignored))
                return Reply::answered(Answer::No);
            // A mouse event that hit neither button: wait here for the next key or press
            // (motion and releases are passed over) and answer that one.
            event = runModal([](Event& next, std::uint16_t&) -> std::optional<Event> {
                // An empty result keeps the inner loop waiting; whatever is returned goes through
                // the switch above again, so a key pressed after a missed click works as usual.
                if (next.kind == kMouseEvent && isMotionOrRelease(next.code)) return std::nullopt;
                return next;
            });
            context = eventQueue().lastButtons;
            continue;
        }
        default:
            return Reply::handled();
        }
    }
}

// Escape never reaches the caller: it offers the exit question if that is allowed, and if the
// program goes on, so does this question.
Answer runQuestion(QuestionBox& box) {
    return runModal([&box](Event& event, std::uint16_t& context) -> std::optional<Answer> {
        const Reply reply = box.handleEvent(event, context);
        if (!reply.is(Reply::Kind::Answered)) return std::nullopt;
        if (reply.answer == Answer::Escape) {
            if (exitQuestionAllowed) confirmExit();
            return std::nullopt;
        }
        return reply.answer;
    });
}

// ---------------------------------------------------------------- message window

void measureMessage(const char* text, int& height, int& width) {
    int newlines = 0, line = 0, widest = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '\t') {
            line += 8;
        } else if (*p == '\n') {
            line += 1;
            if (line > widest) widest = line;
            line = 0;
            ++newlines;
        } else {
            line += 1;
        }
    }
    if (line > widest) widest = line;
    height = newlines + 3;
    width = widest + 4;
}

MessageWindow::MessageWindow(Region* given, int top, int left, const ColourScheme& scheme,
                             const char* text)
    : Window(given, top, left, measuredHeight(text), measuredWidth(text), scheme, true),
      Interactor(Window::region) {
    if (status) return;
    EventQueue::hideMouse();
    useNormal();
    drawBox(scheme.boxStyle, 0, 0, region.lastRow + 1, region.lastCol + 1);
    castShadow(region, shadowRow, shadowCol);
    // The limits keep the byte arithmetic below from wrapping: a lastCol of 3 leaves an inner
    // lastCol of 0, but 2 would give -1, stored as 255.
    if (region.lastCol >= 3 && region.lastRow >= 1) {
        // The text goes inside the frame: one row down, two columns in, and up to one
        // column before the right frame.
        const std::uint8_t top0 = region.top, left0 = region.left, right0 = region.right;
        const std::uint8_t lastRow0 = region.lastRow, lastCol0 = region.lastCol;
        region.top = static_cast<std::uint8_t>(top0 + 1);
        region.left = static_cast<std::uint8_t>(left0 + 2);
        region.right = static_cast<std::uint8_t>(right0 - 1);
        region.lastRow = static_cast<std::uint8_t>(region.bottom - region.top);
        region.lastCol = static_cast<std::uint8_t>(region.right - region.left);
        moveTo(0, 0);
        puts(text);
        // The outer edges must be back before the destructor runs, because removeShadow finds the
        // shadow from them.
        region.top = top0;
        region.left = left0;
        region.right = right0;
        region.lastRow = lastRow0;
        region.lastCol = lastCol0;
    }
    active = 1;
    EventQueue::showMouse();
}

MessageWindow::~MessageWindow() {
    removeShadow(region, shadowRow, shadowCol);
}

// Any key, Escape included, or a press of either button anywhere on the screen closes the message;
// motion, releases and timer events leave it up.
Reply MessageWindow::handleEvent(const Event& event, std::uint16_t&) {
    if (event.kind == kKeyEvent) return Reply::dismissed();
    if (event.kind == kMouseEvent && (event.code == kLeftPressed || event.code == kRightPressed))
        return Reply::dismissed();
    return Reply::ignored();
}

// ---------------------------------------------------------------- frame window

FrameWindow::FrameWindow(Region* given, int top, int left, int height, int width,
                         const ColourScheme& scheme, bool saveUnderOn)
    : Window(given, top, left, height, width, scheme, saveUnderOn) {
    useNormal();
    drawBox(scheme.boxStyle, 0, 0, region.lastRow + 1, region.lastCol + 1);
    // Every later write stays inside the frame.
    ++region.top;
    ++region.left;
    --region.bottom;
    --region.right;
    region.lastRow = static_cast<std::uint8_t>(region.lastRow - 2);
    region.lastCol = static_cast<std::uint8_t>(region.lastCol - 2);
    moveTo(0, 0);
}

// Undoes the constructor's shrinking exactly, so that the Window destructor, which runs next,
// finds the full region.
FrameWindow::~FrameWindow() {
    --region.top;
    --region.left;
    ++region.bottom;
    ++region.right;
    region.lastRow = static_cast<std::uint8_t>(region.lastRow + 2);
    region.lastCol = static_cast<std::uint8_t>(region.lastCol + 2);
}

void FrameWindow::setTitle(const char* text) {
    const int inner = region.lastCol + 1;
    if (inner < 2) return; // no room even for the brackets
    // Two columns go to the brackets and one stays free. With 28 inner columns the room is 25, so
    // a 5-letter title starts at (25 - 5) / 2 = 10 with its bracket, and one of 25 letters or more
    // is cut to 25 and starts at 0.
    const int room = inner - 3;
    int n = textLength(text);
    if (n > room) n = room;
    // With just 2 inner columns the room is -1, and the title shrinks to the bare brackets.
    if (n < 0) n = 0;
    // Onto the frame's top line for the duration of the title.
    --region.top;
    ++region.lastRow;
    moveTo(0, n < room ? (room - n) / 2 : 0);
    putChar('[');
    // The cast keeps character codes above 127 from becoming negative where char is signed.
    for (int i = 0; i < n; ++i) putChar(static_cast<unsigned char>(text[i]));
    putChar(']');
    ++region.top;
    --region.lastRow;
    moveTo(0, 0);
}

} // namespace vlm
