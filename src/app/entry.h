// Program entry and run sequence.
#pragma once

namespace vlm {

class Host;
struct CommandLine;
struct InstallConfig;
struct InstallOutcome;

// Runs the installer with the program's arguments and returns its exit status.
int runInstaller(int argc, char** argv);

// The stages between the opening of the console and the completion: the option dialogue
// and the installation loop (or a test stage named by VLMSETUP_TEST_STAGE). Answers what
// the user is to be told after the installation.
InstallOutcome runStages(InstallConfig& config);

// The run from the opening of the console to the completion screen, on the given machine
// and with the given stages (the title is built and the command line read before).
// Returns exit status 0.
int runSequence(Host& machine, const CommandLine& line, InstallOutcome (*stages)(InstallConfig&));

} // namespace vlm
