// Stages that drive the machine directly, in place of the installer's own screens: the
// terminal and script tests run them in vlmsetup-stages (VLMSETUP_TEST_STAGE=NAME).
#pragma once

namespace vlm {

// Runs the named stage: "keys" draws a known screen and echoes every key word and mouse
// report until 'q'; "peek" measures the non-blocking key look. False for an unknown name.
bool runTestStage(const char* name);

// The name of stage `index` (from 0) that runTestStage knows; nullptr past the last.
const char* testStageName(int index);

} // namespace vlm
