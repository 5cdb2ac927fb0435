// The event step behind every plain wait of the installer: it takes the next event and,
// when the install display is given, lets the display answer it first.
#pragma once

namespace vlm {

class InstallDisplay;

// Code that a press elsewhere than on the display's title line reports.
constexpr int kPressElsewhere = -100;
// The screen row of the display's title, and the columns of the title that switch views.
constexpr int kTitleRow = 1;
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
int displayEventStep(InstallDisplay* display);

} // namespace vlm
