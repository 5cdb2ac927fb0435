#include "display/display_event.h"

#include "ui/event.h"

namespace vlm {

namespace {

constexpr int kTitleRow = 1;

bool isMotionOrRelease(int code) {
    return code == kMouseMoved || code == kLeftReleased || code == kRightReleased || code == -7;
}

} // namespace

int displayEventStep(InstallDisplay* display) {
    (void)display;
    EventQueue& queue = eventQueue();
    for (;;) {
        const Event event = queue.getEvent(kAllEvents, 1);
        switch (event.kind) {
        case kMouseEvent:
            if (isMotionOrRelease(event.code)) continue;
            if (event.row == kTitleRow) return -int(event.col);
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
