// The installer's screen title.
#pragma once

namespace vlm {

// Allocates installerTitle and fills it with "Velmora C++ V%s Installation Program" and the
// version text of the first archive on the start-up drive ("3.0x" when there is none or
// its version field is 0 or less). A failed allocation ends the run (out of memory).
void buildInstallerTitle(const char* argv0);

// Frees installerTitle once the screens that show it are over.
void releaseInstallerTitle();

} // namespace vlm
