// Stages that drive the machine directly, before the installer's own screens take over:
// the terminal and script tests run the real binary on them (VLMSETUP_TEST_STAGE=NAME).
#pragma once

namespace vlm {

// Runs the named stage: "keys" draws a known screen and echoes every key word and mouse
// report until 'q'; "peek" measures the non-blocking key look. False for an unknown name.
bool runTestStage(const char* name);

// The name of stage `index` (from 0) that runTestStage knows; nullptr past the last.
const char* testStageName(int index);

} // namespace vlm
