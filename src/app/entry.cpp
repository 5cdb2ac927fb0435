#include "app/entry.h"

// Test stages for the terminal and script tests.
#include "app/test_stage.h"
#include "platform/run_host.h"
#include "platform/dos.h"
#include "platform/host.h"

#include <cstdio>
#include <cstdlib>

namespace vlm {

int runInstaller(int, char**) {
    vlm::dos::initDrives();
    // VLMSETUP_TEST_STAGE=NAME runs a test stage of the machine instead of the installer.
    if (const char* stage = std::getenv("VLMSETUP_TEST_STAGE")) {
        startHost();
        const bool known = runTestStage(stage);
        host().shutdown();
        return known ? 0 : 1;
    }
    std::printf("VLMSETUP Version 3.00r5\n");
    return 0;
}

} // namespace vlm
