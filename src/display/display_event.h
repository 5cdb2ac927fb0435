// The event step of the waits during the installation: it takes the next event and, when
// the install display is given, lets the display answer it first.
#pragma once

#include "ui/event_step.h"

#include <optional>

namespace vlm {

class InstallDisplay;

// The display's title row, and the columns of the title that switch views.
constexpr int kTitleRow = kColumnPressRow;
constexpr int kTitleFirstCol = 9;
constexpr int kTitleLastCol = 34;

// Waits for the next event and reports it:
// - with a display, its viewer and scroll bar see the event first: what they handle
//   (scrolling) gives 0, the letters D and R switch between tree and readme and give 0,
//   Escape gives 3;
// - mouse movement and releases are passed over (the step waits again);
// - a press on the title (screen row 1, columns 9 to 34) switches the view and gives 0
//   when there is a display; any other press on row 1 gives minus its column, a press on
//   any other row -100;
// - Escape and the break event give 3, any other key its code.
// Without a display it is plainEventStep.
int displayEventStep(InstallDisplay* display);
// One event of that step: its code, or nothing when the step waits on.
std::optional<int> displayEventTurn(InstallDisplay* display, Event& event);

// waitForInput with displayEventStep as its step: the display scrolls and switches views
// while the wait goes on. A null display is the plain wait.
int waitForInput(InstallDisplay* display, int flushAndBeep);

} // namespace vlm
