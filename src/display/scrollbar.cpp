#include "display/scrollbar.h"

#include "platform/host.h"
#include "ui/modal.h"

#include <optional>

namespace vlm {

namespace {

// Hides the mouse pointer for the lifetime of the guard.
struct MouseHidden {
    MouseHidden() { EventQueue::hideMouse(); }
    ~MouseHidden() { EventQueue::showMouse(); }
};

// Answers of trackPointer.
constexpr int kTrackNone = -1;
constexpr int kTrackThumb = 0;
constexpr int kTrackFirstArrow = 1;
constexpr int kTrackSecondArrow = 2;
constexpr int kTrackLeftBar = 4;

int regionHeight(bool vertical, int length) {
    return vertical ? length : 1;
}
int regionWidth(bool vertical, int length) {
    return vertical ? 1 : length;
}

} // namespace

ScrollBar::ScrollBar(Region* given, const ScrollBarLayout& layout, bool isVertical,
                     bool saveUnderOn)
    : Window(given, layout.row, layout.col, regionHeight(isVertical, layout.length),
             regionWidth(isVertical, layout.length), *layout.scheme, saveUnderOn),
      Interactor(Window::region) {
    if (status) return;
    const int length = layout.length;
    vertical = isVertical ? 1 : 0;
    trackLength = static_cast<std::int16_t>(length - 2);
    repeatPolls = kRepeatPolls;
    firstArrowRow = layout.row;
    firstArrowCol = layout.col;
    secondArrowRow = static_cast<std::int16_t>(vertical ? layout.row + length - 1 : layout.row);
    secondArrowCol = static_cast<std::int16_t>(vertical ? layout.col : layout.col + length - 1);
    {
        MouseHidden hidden;
        // Cell by cell, so that writing the last cell never scrolls the bar's window.
        for (int i = 0; i < length; ++i) {
            int ch = kTrackChar;
            if (i == 0) ch = vertical ? kArrowUp : kArrowLeft;
            if (i == length - 1) ch = vertical ? kArrowDown : kArrowRight;
            putCell(vertical ? i : 0, vertical ? 0 : i, makeCell(ch, normal));
        }
    }
    thumbPos = savedThumbPos = 1;
    moveThumb(0, 1);
    repeatArmed = 0;
    dragging = 0;
}

void ScrollBar::paintThumbCell(int attribute) {
    if (thumbPos < 0 || thumbPos >= trackLength) return;
    const int cell = thumbPos + 1;
    putCell(vertical ? cell : 0, vertical ? 0 : cell, makeCell(kTrackChar, attribute));
}

void ScrollBar::moveThumb(int pos, int mode) {
    MouseHidden hidden;
    if (mode == 2) {
        paintThumbCell(highlight);
        return;
    }
    paintThumbCell(attr);
    // A position off the track would paint over whatever lies beyond the bar.
    if (pos > trackLength - 1) pos = trackLength - 1;
    if (pos < 0) pos = 0;
    thumbPos = static_cast<std::int16_t>(pos);
    useHighlight();
    if (mode == 1) paintThumbCell(attr);
    useNormal();
}

void ScrollBar::setPercent(int p) {
    if (trackLength < 2) {
        moveThumb(0, 1);
        return;
    }
    moveThumb((p * (trackLength - 1)) / 100, 1);
}

int ScrollBar::getPercent() const {
    // A track of one position has nothing to divide: it always stands at 0.
    if (trackLength < 2) return 0;
    return (thumbPos * 100) / (trackLength - 1);
}

void ScrollBar::cancelDrag() {
    if (!dragging) return;
    dragging = 0;
    // The drag's result will never be used: forget it, so that a later click on the track
    // is not taken for the end of a drag.
    dragStarted = 0;
    dragMoved = 0;
    moveThumb(savedThumbPos, 1);
}

// The queue reports a pointer motion after a button change whenever the press came with a
// new position; such a report names the cell the pointer is already on and is no movement.
bool ScrollBar::standsStill(const Event& next, const Event& current) {
    return next.kind == kMouseEvent && next.code == kMouseMoved && next.row == current.row &&
           next.col == current.col;
}

const Event* ScrollBar::lookPastStill(const Event& current) {
    EventQueue& queue = eventQueue();
    const Event* next = &queue.getEvent(kAllEvents, 0);
    while (standsStill(*next, current)) {
        queue.getEvent(kAllEvents, 1);
        next = &queue.getEvent(kAllEvents, 0);
    }
    return next->kind ? next : nullptr;
}

const Event* ScrollBar::waitRepeatDelay(const Event& current) {
    if (const Event* next = lookPastStill(current)) return next;
    host().timedWait(repeatPolls / kRepeatLooksPerMs);
    return lookPastStill(current);
}

Event ScrollBar::nextEvent(const Event& current) {
    return runModal([&current](Event& next, std::uint16_t&) -> std::optional<Event> {
        if (standsStill(next, current)) return std::nullopt;
        return next;
    });
}

int ScrollBar::trackPointer(Event& e, std::uint16_t& buttons) {
    EventQueue& queue = eventQueue();
    if (repeatArmed) {
        if (dragStarted) dragMoved = 1;
        repeatArmed = 0;
        if (waitRepeatDelay(e)) {
            buttons = queue.lastButtons;
            if (buttons != 0) {
                e = queue.getEvent(kAllEvents, 1);
            } else if (!dragging) {
                e.code = kRightPressed; // no button held: the repeat stops
            }
            // During a drag the release stays queued and ends the drag as the next event,
            // after e has moved the thumb.
        }
        // Looks ran out: e stays as it was, which repeats the last press.
    }
    const int r = e.row, k = e.col;
    if (e.code == kLeftPressed) {
        if (r == firstArrowRow && k == firstArrowCol) {
            queue.pushBack(e);
            repeatArmed = 1;
            return kTrackFirstArrow;
        }
        if (r == secondArrowRow && k == secondArrowCol) {
            queue.pushBack(e);
            repeatArmed = 1;
            return kTrackSecondArrow;
        }
        if (!region.contains(r, k)) return kTrackNone;
        savedThumbPos = thumbPos;
        dragStarted = 1;
        dragging = 1;
    } else {
        if (e.code != kMouseMoved || !dragging) return kTrackNone;
        if (dragStarted) repeatArmed = 1;
        if (!region.contains(r, firstArrowCol)) return kTrackLeftBar;
    }
    int pos = vertical ? r - firstArrowRow - 1 : k - firstArrowCol - 1;
    if (pos < 0) pos = 0;
    if (pos > trackLength - 1) pos = trackLength - 1;
    moveThumb(pos, dragMoved ? 1 : 0);
    return kTrackThumb;
}

Reply ScrollBar::handleEvent(const Event& event, std::uint16_t& buttons) {
    Event copy = event;
    return handleEvent(copy, buttons);
}

Reply ScrollBar::handleEvent(Event& event, std::uint16_t& buttons) {
    MouseHidden hidden;
    Event e = event;
    Reply result = Reply::ignored();
    for (;;) {
        if (e.kind == kTimerEvent || e.kind == kBreakEvent) {
            result = Reply::noInput();
            cancelDrag();
            break;
        }
        if (e.kind == kKeyEvent) {
            if (e.code == kKeyEscape) {
                result = Reply::cancelled();
                cancelDrag();
                break;
            }
            if (!dragging) {
                result = Reply::ignored();
                break;
            }
            // Other keys during a drag are passed over: the drag goes on.
            e = nextEvent(e);
            continue;
        }
        if (e.code == kRightPressed) {
            result = Reply::cancelled();
            cancelDrag();
            break;
        }
        const int t = trackPointer(e, buttons);
        if (t == kTrackFirstArrow || t == kTrackSecondArrow) {
            result = t == kTrackFirstArrow ? Reply::firstArrow() : Reply::secondArrow();
            break;
        }
        if (t == kTrackThumb) {
            e = nextEvent(e);
            continue;
        }
        if (dragging && (t == kTrackLeftBar || e.code == kLeftReleased)) {
            dragStarted = 0;
            dragging = 0;
            result = Reply::position(getPercent());
            break;
        }
        if (e.kind == kMouseEvent) {
            result = Reply::ignored();
            cancelDrag();
            break;
        }
        // A key handed over by the repeat delay is answered from the top; anything else
        // carries no input: wait for the next event rather than look at it again.
        if (e.kind != kKeyEvent) e = nextEvent(e);
    }
    event = e;
    return result;
}

} // namespace vlm
