// The program-wide values that the boxes and the ends of the program read, back at their
// start values: the exit question allowed, a colour screen, the video mode and attribute
// the end gives back, and no clean-ups registered.
#pragma once

#include "ui/exits.h"
#include "ui/program.h"

namespace vlm::test {

inline void resetExitValues() {
    exitQuestionAllowed = 1;
    monochromeDisplay = 0;
    savedVideoMode = 3;
    savedAttribute = 0x07;
    setRestoreCleanUp(nullptr);
    setAbortCleanUp(nullptr);
}

} // namespace vlm::test
