// Program entry and run sequence.
#pragma once

namespace vlm {

class Host;
struct CommandLine;

// Runs the installer with the program's arguments and returns its exit status.
int runInstaller(int argc, char** argv);

// The run from the opening of the console to the completion screen, on the given machine
// (the title is built and the command line read before). Returns exit status 0.
int runSequence(Host& machine, const CommandLine& line);

} // namespace vlm
