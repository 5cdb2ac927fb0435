#include "display/display_event.h"

#include "display/installdisplay.h"
#include "display/text.h"
#include "ui/event.h"

namespace vlm {

namespace {

bool isMotionOrRelease(int code) {
    return code == kMouseMoved || code == kLeftReleased || code == kRightReleased || code == -7;
}

} // namespace

int displayEventStep(InstallDisplay* display) {
    EventQueue& queue = eventQueue();
    for (;;) {
        // The viewer's scroll bar may replace the event by a later one.
        Event event = queue.getEvent(kAllEvents, 1);
        if (display) {
            const int r = handleViewerEvent(*display->scrollBar, event, *display->currentViewer);
            if (r == kViewerSwitch) {
                switchView(*display);
                return 0;
            }
            if (r == 0) return 0;
            if (r == kViewerEscape) return 3;
        }
        switch (event.kind) {
        case kMouseEvent:
            if (isMotionOrRelease(event.code)) continue;
            if (event.row == kTitleRow) {
                if (display && event.col >= kTitleFirstCol && event.col <= kTitleLastCol) {
                    switchView(*display);
                    return 0;
                }
                return -int(event.col);
            }
            return kPressElsewhere;
        case kKeyEvent:
            return event.code == kKeyEscape ? 3 : event.code;
        case kBreakEvent:
            return 3;
        default:
            continue;
        }
    }
}

} // namespace vlm
