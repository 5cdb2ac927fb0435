// The start of a run on a terminal too small for the page: the program waits for a resize,
// and what comes during that wait (Ctrl-C, a request to stop) is handled as at any other
// wait.
#include "app/arguments.h"
#include "app/entry.h"
#include "install/installloop.h"
#include "options/install_config.h"
#include "platform/terminal_host.h"
#include "support/pty_child.h"
#include "ui/console.h"
#include "ui/event.h"
#include "ui/program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace vlm {
namespace {

using test::PtyChild;

int keyCode = -1;

// A stage that reads one key event.
InstallOutcome readOneKey(InstallConfig&) {
    for (;;) {
        const Event& e = eventQueue().getEvent(kAllEvents, 1);
        if (e.kind == kKeyEvent) {
            keyCode = e.code;
            return InstallOutcome{};
        }
    }
}

// The run sequence on this child's terminal, as a fresh process starts it.
int runOnTerminal(std::string& result) {
    TerminalHost terminal;
    setHost(&terminal);
    consoleReset();
    closeEventQueue();
    savedVideoMode = 0;
    monochromeDisplay = 0;
    const int status = runSequence(terminal, CommandLine{}, readOneKey);
    char text[32];
    std::snprintf(text, sizeof text, "key %X", keyCode);
    result = text;
    return status;
}

void pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

constexpr const char* kEnlarge = "Enlarge the terminal to 80 x 25 (now 60 x 20)";

TEST(StartOnASmallTerminal, CtrlCDuringTheWaitForTheSizeIsABreakAndKeysStillCome) {
    PtyChild child(60, 20, runOnTerminal);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitFor(kEnlarge));
    child.send("\x03");
    pause(300);
    child.resize(80, 25);
    pause(300);
    child.send("x");
    int status = 0;
    ASSERT_TRUE(child.wait(status)) << "the key was never read";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(child.result(), "key 78");
}

TEST(StartOnASmallTerminal, StopRequestedDuringTheWaitEndsIn80Columns) {
    const int signals[] = {SIGTERM, SIGHUP};
    for (const int sig : signals) {
        PtyChild child(60, 20, runOnTerminal);
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.waitFor(kEnlarge));
        child.signal(sig);
        int status = 0;
        ASSERT_TRUE(child.wait(status)) << sig;
        ASSERT_TRUE(WIFEXITED(status)) << sig;
        EXPECT_EQ(WEXITSTATUS(status), 1) << sig;
        const std::string& out = child.output();
        EXPECT_NE(out.find("Thank you for supporting our products."), std::string::npos) << sig;
        EXPECT_NE(out.find("NB VLMSETUP may have created some unwanted subdirectories "
                           "and\\or files"),
                  std::string::npos)
            << sig << ": " << out;
        EXPECT_NE(out.find("Installation aborted at user request"), std::string::npos) << sig;
    }
}

} // namespace
} // namespace vlm
