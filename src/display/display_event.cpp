#include "display/display_event.h"

#include "display/installdisplay.h"
#include "display/text.h"
#include "ui/event.h"
#include "ui/exits.h"
#include "ui/interactor.h"

namespace vlm {

namespace {

int stepOfDisplay(void* display) {
    return displayEventStep(static_cast<InstallDisplay*>(display));
}

} // namespace

int displayEventStep(InstallDisplay* display) {
    if (!display) return plainEventStep();
    EventQueue& queue = eventQueue();
    for (;;) {
        // The viewer's scroll bar may replace the event by a later one.
        Event event = queue.getEvent(kAllEvents, 1);
        const int r = handleViewerEvent(*display->scrollBar, event, *display->currentViewer);
        if (r == kViewerSwitch) {
            switchView(*display);
            return 0;
        }
        if (r == 0) return 0;
        if (r == kViewerEscape) return kAnswerEscape;
        if (event.kind == kMouseEvent && !isMotionOrRelease(event.code) && event.row == kTitleRow &&
            event.col >= kTitleFirstCol && event.col <= kTitleLastCol) {
            switchView(*display);
            return 0;
        }
        int code = 0;
        if (waitCode(event, code)) return code;
    }
}

int waitForInput(InstallDisplay* display, int flushAndBeep) {
    if (!display) return waitForInput(flushAndBeep);
    return waitForInput(flushAndBeep, stepOfDisplay, display);
}

} // namespace vlm
