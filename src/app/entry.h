// Program entry and run sequence.
#pragma once

namespace vlm {

class Host;
struct CommandLine;
struct InstallConfig;
struct InstallOutcome;

// The stages between the opening of the console and the completion: the option dialogue
// and the installation loop. Answers what the user is to be told after the installation.
InstallOutcome runStages(InstallConfig& config);

// What runs between the opening of the console and the completion, and whether it uses the
// drives (then a drive that cannot be used as it is set up stops the run before the screen
// opens). The installer's are runStages; a test program may put others in their place.
struct Stages {
    InstallOutcome (*run)(InstallConfig&) = runStages;
    bool usesDrives = true;
};

// Runs the installer with the program's arguments and returns its exit status.
int runInstaller(int argc, char** argv, const Stages& stages = Stages{});

// The run from the opening of the console to the completion screen, on the given machine
// and with the given stages (the title is built and the command line read before).
// Returns exit status 0.
int runSequence(Host& machine, const CommandLine& line, InstallOutcome (*stages)(InstallConfig&));

} // namespace vlm
