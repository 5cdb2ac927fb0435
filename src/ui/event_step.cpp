#include "ui/event_step.h"

#include "ui/interactor.h"

namespace vlm {

bool isMotionOrRelease(int code) {
    return code == kMouseMoved || code == kLeftReleased || code == kRightReleased || code == -7;
}

bool waitCode(const Event& event, int& code) {
    switch (event.kind) {
    case kMouseEvent:
        if (isMotionOrRelease(event.code)) return false;
        code = event.row == kColumnPressRow ? -int(event.col) : kPressElsewhere;
        return true;
    case kKeyEvent:
        code = event.code == kKeyEscape ? kAnswerEscape : event.code;
        return true;
    case kBreakEvent:
        code = kAnswerEscape;
        return true;
    default:
        return false;
    }
}

int plainEventStep() {
    EventQueue& queue = eventQueue();
    for (;;) {
        const Event event = queue.getEvent(kAllEvents, 1);
        int code = 0;
        if (waitCode(event, code)) return code;
    }
}

} // namespace vlm
