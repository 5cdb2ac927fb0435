// Stages that show the toolkit's boxes in vlmsetup-stages, the installer with the test
// stages, so that end-to-end scripts can drive them (VLMSETUP_TEST_STAGE=NAME):
//   question  a question box; the answer is written after the completion screen
//   menu      a menu with a dim title line and a separator; the chosen item is written
//   message   a message window and the plain wait; the code that ended it is written
//   warning   a warning window; after it is dismissed the run completes
//   fatal     fatalError("Test fatal error - ", "detail")
// A known stage ends the program itself (status 0 after the completion screen, or the
// status of the exit or fatal path it was driven into).
#pragma once

namespace vlm {

// Runs the named stage; false for an unknown name (nothing has been shown then).
bool runDialogTestStage(const char* name);

// The name of stage `index` (from 0) that runDialogTestStage knows; nullptr past the last.
const char* dialogTestStageName(int index);

} // namespace vlm
