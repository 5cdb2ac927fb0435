/*
 * Each event passes through displayEventTurn, which offers it to the current viewer and scroll
 * bar, then checks for a press on the title, and leaves the rest to plainEventTurn. Both the modal
 * step and the input wait run on that one function, so they treat events alike.
 */
#include "display/display_event.h"

#include "display/installdisplay.h"
#include "display/text.h"
#include "ui/event.h"
#include "ui/exits.h"
#include "ui/modal.h"

namespace vlm {

namespace {

// Adapts displayEventTurn to the untyped context pointer that waitForInput takes along with its
// step.
std::optional<int> turnOfDisplay(void* display, Event& event) {
    return displayEventTurn(static_cast<InstallDisplay*>(display), event);
}

} // namespace

std::optional<int> displayEventTurn(InstallDisplay* display, Event& event) {
    if (!display) return plainEventTurn(event);
    // The viewer's scroll bar may replace the event by a later one.
    const ViewerAnswer r = handleViewerEvent(*display->scrollBar, event, *display->currentViewer);
    if (r == ViewerAnswer::Switch) {
        switchView(*display);
        return 0;
    }
    if (r == ViewerAnswer::Handled) return 0;
    if (r == ViewerAnswer::Escape) return kWaitEscape;
    // This has to come before plainEventTurn, which would answer a press on this row with minus
    // its column.
    if (event.kind == kMouseEvent && !isMotionOrRelease(event.code) && event.row == kTitleRow &&
        event.col >= kTitleFirstCol && event.col <= kTitleLastCol) {
        switchView(*display);
        return 0;
    }
    return plainEventTurn(event);
}

int displayEventStep(InstallDisplay* display) {
    return runModal(
        [display](Event& event, std::uint16_t&) { return displayEventTurn(display, event); });
}

int waitForInput(InstallDisplay* display, int flushAndBeep) {
    if (!display) return waitForInput(flushAndBeep);
    return waitForInput(flushAndBeep, turnOfDisplay, display);
}

} // namespace vlm
