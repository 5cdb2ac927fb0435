#include "app/entry.h"

#include "app/arguments.h"
#include "app/configuration_table.h"
#include "app/critical_error.h"
#include "app/title.h"
#include "app/usage.h"
#include "app/version.h"
#include "archive/version_text.h"
#include "config/envreset.h"
#include "install/installloop.h"
#include "options/dialogue.h"
#include "options/dialogue_screen.h"
#include "options/install_config.h"
#include "platform/dos/dos.h"
#include "platform/host.h"
#include "platform/jobs.h"
#include "platform/memory.h"
#include "platform/process_signals.h"
#include "platform/run_host.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/console.h"
#include "ui/event.h"
#include "ui/exits.h"
#include "ui/program.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vlm {

namespace {

constexpr std::size_t kTitleSize = 45;

const char* const kChecksumNotice =
    "There were CRC errors found during installation. This is\n"
    "generally caused by faulty or damaged media. Please report to\n"
    "Velmora requesting a new disk. We apologize for the\n"
    "inconvenience caused. Press any key or mouse click to continue.";

// The notice after an installation in which files were passed over for what stood in
// their place, and the line that says so after the completion texts.
const char* const kNotInstalledNotice =
    "Some files were not installed: a link, a directory, or a file\n"
    "that is read-only or in use stood in their place (each was\n"
    "named in a warning), and was left as it was. Press any key or\n"
    "mouse click to continue.";
// The end of a run whose disk image could not take its changes (the image is as it was).
const char* const kImageNotUpdated = "Unable to update disk image ";
const char* const kNotInstalledText =
    "NB Some files were not installed: a link, a directory, or a file that\n"
    "is read-only or in use stood in their place.\n";

} // namespace

void buildInstallerTitle(const char* argv0) {
    installerTitle = static_cast<char*>(allocate(kTitleSize));
    char* versionText = static_cast<char*>(allocate(kVersionTextSize));
    if (!installerTitle || !versionText) fatalOutOfMemory();
    const std::int32_t version = readProductVersion(argv0);
    if (version > 0)
        formatVersionText(static_cast<std::uint16_t>(version & 0xFFFF), versionText);
    else
        std::snprintf(versionText, kVersionTextSize, "3.0x");
    std::snprintf(installerTitle, kTitleSize, "Velmora C++ V%s Installation Program", versionText);
    release(versionText);
}

void releaseInstallerTitle() {
    release(installerTitle);
    installerTitle = nullptr;
}

namespace {

// Opens the console in 25 lines, remembering a many-line start-up screen.
void openConsole(const CommandLine& line) {
    if (consoleOpen() > 26) {
        savedVideoMode = static_cast<std::uint8_t>(savedVideoMode + 0x80);
        consoleClose();
        fewerLines();
        consoleOpen();
    }
    cursorHide();
    if (line.useBios) consoleUseBios();
    if (getVideoMode() == 7 || line.monochrome) monochromeDisplay = 1;
}

// A notice after the installation, waiting for a key or click.
void showNotice(const char* text) {
    MessageWindow box(nullptr, 2, 5, messageScheme, text);
    if (box.status != 0) fatalOutOfMemory();
    waitForInput(0);
}

} // namespace

InstallOutcome runStages(InstallConfig& config) {
    runOptionDialogue(config);
    releaseInstallerTitle();
    return runInstallation(config);
}

int runInstaller(int argc, char** argv, const Stages& stages) {
    // Before anything is touched: a request to stop, a crash or a file-size limit in the
    // first moments (while the first disk of the current drive is read) is then handled as
    // at any later moment.
    process_signals::install();
    // The long options come before the DOS switches and touch nothing else.
    switch (hostOption(argc, argv)) {
    case HostOption::Help:
        printUsage(stdout);
        return 0;
    case HostOption::Version:
        printVersion(stdout);
        return 0;
    case HostOption::Unknown:
        printUnknownOption(stderr, argc, argv);
        return 2;
    case HostOption::None:
        break;
    }
    failAllocationsAsConfigured();
    dos::initDrives();
    const CommandLine line = parseArguments(argc, argv);
    buildInstallerTitle(argc > 0 ? argv[0] : nullptr);

    // The table is printed before the machine is touched: the terminal stays as it was.
    if (line.showConfiguration) {
        printConfigurationTable(stdout);
        std::exit(1);
    }
    // Drives that cannot be used as they are set up are named before the screen opens
    // (stages that use no drive pass over them).
    std::vector<std::string> problems =
        stages.usesDrives ? dos::driveSetupProblems() : std::vector<std::string>{};
    std::string jobsProblem;
    expansionJobs(&jobsProblem);
    if (!jobsProblem.empty()) problems.push_back(jobsProblem);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "vlmsetup: %s\n", problem.c_str());
    if (!problems.empty()) return 1;

    return runSequence(startHost(), line, stages.run);
}

int runSequence(Host& machine, const CommandLine& line, InstallOutcome (*stages)(InstallConfig&)) {
    // The handler asks its question on the screen, so it goes in once there is one; the
    // version read before passes over a failure silently, as the default answer does.
    installCriticalErrorHandler();
    machine.setTerminateHandler(abortAtUserRequest);
    savedVideoMode = static_cast<std::uint8_t>(getVideoMode());
    if (savedVideoMode < 2) setVideoMode(savedVideoMode + 2);
    eventQueue();
    openConsole(line);

    InstallConfig config{};
    const InstallOutcome outcome = stages(config);

    if (outcome.crcErrorSeen) showNotice(kChecksumNotice);
    if (outcome.filesNotInstalled) showNotice(kNotInstalledNotice);
    // The option dialogue always fills the record; stages put in its place may leave it
    // empty, and then there is no destination to clean up.
    if (config.destinationPath[0]) resetEnvironmentConfig(config);
    // The end of a completed run: the changes made to disks that are image files take their
    // images' places, each image in one step. Every end before this one leaves the images as
    // they were.
    std::string failure;
    if (!dos::commitDisks(failure)) fatalError(kImageNotUpdated, failure.c_str());
    restoreScreen(1);
    if (outcome.filesNotInstalled) consolePuts(kNotInstalledText);
    placeHardwareCursor();
    consoleClose();
    closeEventQueue();
    machine.shutdown();
    return 0;
}

} // namespace vlm
