// The scroll bar: a one-cell-wide (vertical) or one-row-high (horizontal) widget with an
// arrow at each end and a track between them on which a thumb marks a position from 0 to
// 100 percent. It reports presses on the arrows (repeated while the button stays down),
// lets the user drag the thumb, and reports where a drag or a click on the track ended.
#pragma once

#include "ui/colours.h"
#include "ui/event.h"
#include "ui/interactor.h"
#include "ui/window.h"

#include <cstdint>

namespace vlm {

// Cell characters of the bar.
constexpr int kArrowUp = 0x18;
constexpr int kArrowDown = 0x19;
constexpr int kArrowRight = 0x1A;
constexpr int kArrowLeft = 0x1B;
constexpr int kTrackChar = 0xB0;

// Looks at the queue that make up the arrow repeat delay; the delay is realised as one
// timed wait of this many looks at about five looks a millisecond.
constexpr int kRepeatPolls = 300;
constexpr int kRepeatLooksPerMs = 5;

// The scheme of the install display's bar: box style 0, normal 0x70, highlight 0x07.
inline constexpr ColourScheme scrollBarScheme{0, 0x70, 0x07, 0, 0};

// Where a creator puts a bar: screen cell of the first arrow, number of cells, colours.
struct ScrollBarLayout {
    std::int16_t row = 0;
    std::int16_t col = 0;
    std::int16_t length = 0;
    const ColourScheme* scheme = &scrollBarScheme;
};

class ScrollBar : public Window, public Interactor {
  public:
    // With region nullptr the bar builds its own: length rows by 1 column at (row, col)
    // when vertical, 1 row by length columns otherwise. When the window's status is 0 it
    // draws the arrows and the track with the thumb on the first position.
    ScrollBar(Region* region, const ScrollBarLayout& layout, bool vertical, bool saveUnder);

    // Answers one event: FirstArrow or SecondArrow for a left press on an arrow (repeated
    // while the button stays down), Position with the thumb's percent when a press on the
    // track was released or a drag ended, Cancelled for Escape or a right press, NoInput for
    // a timer or break event (these three cancel a drag), Ignored for what is not for the
    // bar. The event may be replaced by a later one taken from the queue while the bar
    // waited (arrow repeat, drag); buttons receives the queue's lastButtons whenever the
    // repeat delay is cut short by an event. The mouse pointer is hidden throughout.
    Reply handleEvent(Event& event, std::uint16_t& buttons);
    // The widget interface: as above on a copy of the event.
    Reply handleEvent(const Event& event, std::uint16_t& buttons) override;

    // Mode 2 redraws the thumb where it is (pos ignored). Otherwise the thumb's cell is
    // repainted as plain track, the thumb moves to pos (limited to the track), and with
    // mode 1 it is drawn there; mode 0 moves it without showing it.
    void moveThumb(int pos, int mode);
    // Thumb to p percent of the track (truncating).
    void setPercent(int p);
    // The thumb's position in percent (truncating).
    int getPercent() const;

    std::int16_t dragging = 0;
    std::int16_t trackLength = 0;
    std::int16_t vertical = 0;
    std::int16_t firstArrowRow = 0, firstArrowCol = 0;
    std::int16_t secondArrowRow = 0, secondArrowCol = 0;
    std::int16_t thumbPos = 0;
    std::int16_t savedThumbPos = 0;
    std::int16_t repeatArmed = 0;
    std::int16_t repeatPolls = 0;
    // The drag state the text viewer shares: a drag has begun and its result has not been
    // used yet, and the pointer moved while it was under way. The viewer clears both once
    // it has used a drag's result.
    std::uint16_t dragStarted = 0;
    std::uint16_t dragMoved = 0;

  private:
    // Classifies the pointer event: 1 or 2 an arrow press (queued again for the repeat),
    // 0 the thumb followed the pointer, 4 the pointer left the bar during a drag, -1
    // anything else. May replace e after the repeat delay.
    int trackPointer(Event& e, std::uint16_t& buttons);
    // Ends a drag without a result: the thumb goes back to where the drag began.
    void cancelDrag();
    // Waits out the repeat delay: the first event that arrives within it, or nullptr.
    const Event* waitRepeatDelay(const Event& current);
    // One look at the queue, passing over reports of the pointer standing on current's cell.
    const Event* lookPastStill(const Event& current);
    // The next event, waiting for it, passing over the same reports.
    Event nextEvent(const Event& current);
    static bool standsStill(const Event& next, const Event& current);
    void paintThumbCell(int attribute);
};

} // namespace vlm
