// The program-wide values that the boxes and the ends of the program read, back at their
// start values: the exit question allowed, a colour screen, the video mode and attribute
// the end gives back, no local copy of an archive and no clean-ups registered.
#pragma once

#include "install/local_copy.h"
#include "ui/exits.h"
#include "ui/program.h"

namespace vlm::test {

inline void resetExitValues() {
    exitQuestionAllowed = 1;
    monochromeDisplay = 0;
    savedVideoMode = 3;
    savedAttribute = 0x07;
    localCopyPath = nullptr;
    localCopyStream = nullptr;
    setRestoreCleanUp(nullptr);
    setAbortCleanUp(nullptr);
}

} // namespace vlm::test
