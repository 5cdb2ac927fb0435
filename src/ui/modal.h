// The one modal loop of the toolkit. Question boxes, menus, the plain waits, the install
// display's wait and the widgets that wait inside their own reply all take their events
// through it, so that what a wait does between two events is written once.
#pragma once

#include "ui/event.h"

#include <cstdint>
#include <optional>

namespace vlm {

// Takes the next event of the program's queue, waiting for it (the host sleeps, nothing
// spins), and hands it to turn(event, context) with the queue's lastButtons as they were
// before the event was fetched; repeats until a turn gives a result, and returns that
// result. The event is the loop's own copy, which the turn may change. A turn is any
// callable taking (Event&, std::uint16_t&) and returning a std::optional.
template <typename Turn> auto runModal(Turn&& turn) {
    EventQueue& queue = eventQueue();
    for (;;) {
        std::uint16_t context = queue.lastButtons;
        Event event = queue.getEvent(kAllEvents, 1);
        if (auto result = turn(event, context)) return *result;
    }
}

} // namespace vlm
