// vlmsetup-stages: the installer with the test stages, for the end-to-end and terminal
// tests. VLMSETUP_TEST_STAGE=NAME runs stage NAME in place of the option dialogue and the
// installation (on the terminal or on the script driver); without it the program is the
// installer. The stages are built into this test program only: vlmsetup holds none of them.
#include "dialog_test_stage.h"
#include "test_stage.h"

#include "app/entry.h"
#include "app/title.h"
#include "install/installloop.h"
#include "platform/host.h"
#include "ui/console.h"
#include "ui/exits.h"

#include <cstdlib>

namespace {

// The stage that VLMSETUP_TEST_STAGE names. A name that none has ends the run with the
// names there are, for a name mistyped.
vlm::InstallOutcome runNamedStage(vlm::InstallConfig&) {
    const char* stage = std::getenv("VLMSETUP_TEST_STAGE");
    if (!vlm::runTestStage(stage) && !vlm::runDialogTestStage(stage)) {
        vlm::restoreScreen(0);
        vlm::consolePrintf("Unknown test stage %s\nThe stages:", stage);
        for (int i = 0; vlm::testStageName(i); ++i)
            vlm::consolePrintf(" %s", vlm::testStageName(i));
        for (int i = 0; vlm::dialogTestStageName(i); ++i)
            vlm::consolePrintf(" %s", vlm::dialogTestStageName(i));
        vlm::consolePrintf("\n");
        vlm::placeHardwareCursor();
        vlm::consoleClose();
        vlm::exitProgram(1);
    }
    vlm::releaseInstallerTitle();
    return {};
}

} // namespace

int main(int argc, char** argv) {
    const char* stage = std::getenv("VLMSETUP_TEST_STAGE");
    if (!stage || !*stage) return vlm::runInstaller(argc, argv);
    // A stage uses no drive: it runs whatever the drives are.
    return vlm::runInstaller(argc, argv, {.run = runNamedStage, .usesDrives = false});
}
