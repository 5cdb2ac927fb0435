// The event step behind every plain wait of the installer: it takes the next event and,
// when the install display is given, lets the display answer it first.
#pragma once

namespace vlm {

class InstallDisplay;

// Code that a press elsewhere than on the display's title line reports.
constexpr int kPressElsewhere = -100;

// Waits for the next event and reports it:
// - mouse movement and releases are passed over (the step waits again);
// - a press on screen row 1 gives minus its column, a press on any other row -100;
// - Escape and the break event give 3, any other key its code.
// Only the form without a display is built so far: a display passed here is treated as
// none; its branch (handing events to the display's viewer and scroll bar, and the title
// click that switches the view) comes with the install display.
int displayEventStep(InstallDisplay* display);

} // namespace vlm
