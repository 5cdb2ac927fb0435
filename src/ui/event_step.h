// The event step behind every plain wait: the next event, as the code the wait reports.
#pragma once

#include "ui/event.h"

#include <optional>

namespace vlm {

// Code that a wait reports for Escape and for the break event.
constexpr int kWaitEscape = 3;
// Code that a press elsewhere than on screen row 1 reports.
constexpr int kPressElsewhere = -100;
// The screen row whose presses report their column (the title row of the screens).
constexpr int kColumnPressRow = 1;

// Mouse movement and the releases: a wait passes over them.
bool isMotionOrRelease(int code);

// The code a plain wait reports for an event, in `code`: Escape and the break event give
// kWaitEscape (3), any other key its code (the key word read unsigned, so every key is 0
// or more); a press on screen row 1 gives minus its column, a press on any other row
// kPressElsewhere. False for movement, releases and events of other kinds, which the wait
// passes over.
bool waitCode(const Event& event, int& code);

// One event of a plain wait: its wait code, or nothing when the wait passes over it.
std::optional<int> plainEventTurn(const Event& event);
// Waits for the next event that has a wait code and returns that code.
int plainEventStep();

} // namespace vlm
