#include "ui/event_step.h"

#include "ui/modal.h"

#include <cstdint>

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
        // The key word as the keyboard gave it: one from 0x8000 up is a key like any
        // other, and only mouse presses report negative codes.
        code = event.code == kKeyEscape ? kWaitEscape : static_cast<std::uint16_t>(event.code);
        return true;
    case kBreakEvent:
        code = kWaitEscape;
        return true;
    default:
        return false;
    }
}

std::optional<int> plainEventTurn(const Event& event) {
    int code = 0;
    if (waitCode(event, code)) return code;
    return std::nullopt;
}

int plainEventStep() {
    return runModal([](Event& event, std::uint16_t&) { return plainEventTurn(event); });
}

} // namespace vlm
