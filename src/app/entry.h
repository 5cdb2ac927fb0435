// Program entry and run sequence.
#pragma once

namespace vlm {

// Runs the installer with the program's arguments and returns its exit status.
int runInstaller(int argc, char** argv);

} // namespace vlm
