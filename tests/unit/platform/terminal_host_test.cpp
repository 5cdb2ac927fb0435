// The terminal host on a pseudo-terminal: mouse reports as the program's looks and waits
// see them.
#include "platform/terminal_host.h"
#include "support/pty_child.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace vlm {
namespace {

using test::PtyChild;
using test::say;

std::string state(TerminalHost& h) {
    int b = 0, x = 0, y = 0;
    h.mouseState(b, x, y);
    char text[48];
    std::snprintf(text, sizeof text, "b=%d x=%d y=%d", b, x, y);
    return text;
}

// SGR mouse report of a cell counted from 0.
std::string sgr(int code, int row, int col, bool release = false) {
    return "\x1b[<" + std::to_string(code) + ";" + std::to_string(col + 1) + ";" +
           std::to_string(row + 1) + (release ? "m" : "M");
}

TEST(TerminalHostMouse, AReportQueuedBehindOneThatChangesNothingIsHandedOutBeforeTheWait) {
    PtyChild child(80, 25, [](std::string& result) {
        TerminalHost h;
        if (!h.open()) return 3;
        say("<open>");
        h.waitForInput();
        result = state(h) + "; ";
        say("<pressed>");
        h.waitForInput();
        result += state(h) + "; "; // the drag to the cell already known
        const auto start = std::chrono::steady_clock::now();
        h.waitForInput();
        const bool blocked = std::chrono::steady_clock::now() - start > std::chrono::seconds(1);
        result += state(h) + (blocked ? " after blocking" : "");
        h.shutdown();
        return 0;
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitFor("<open>"));
    child.send(sgr(0, 3, 10));
    ASSERT_TRUE(child.waitFor("<pressed>"));
    child.send(sgr(32, 3, 10) + sgr(0, 3, 10, true)); // one write, one read
    const std::size_t mark = child.output().size();
    if (!child.waitFor("\x1b[?1049l", 2000, mark)) child.send("x"); // wakes a blocked wait
    int status = 0;
    ASSERT_TRUE(child.wait(status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(child.result(), "b=1 x=80 y=24; b=1 x=80 y=24; b=0 x=80 y=24");
}

// In a terminal larger than the page, what the program's looks see of reports sent in one
// write: `looks` mouse states, each after a wait.
struct OutsideCase {
    const char* what;
    std::string reports;
    int looks;
    const char* expected;
};

TEST(TerminalHostMouse, PressesOutsideThePageAreIgnored) {
    const OutsideCase cases[] = {
        {"click below the page under the Esc label",
         sgr(0, 30, 5) + sgr(0, 30, 5, true) + sgr(0, 3, 10), 1, "b=1 x=80 y=24"},
        {"click right of the page", sgr(0, 3, 90) + sgr(0, 3, 90, true) + sgr(0, 3, 10), 1,
         "b=1 x=80 y=24"},
        {"right click below and right of the page",
         sgr(2, 35, 95) + sgr(2, 35, 95, true) + sgr(0, 3, 10), 1, "b=1 x=80 y=24"},
        {"a press inside ends outside: the release still comes",
         sgr(0, 3, 10) + sgr(0, 30, 5, true), 2, "b=1 x=80 y=24; b=0 x=40 y=192"},
        {"a drag out of the page stops at its edge", sgr(0, 3, 10) + sgr(32, 30, 5), 2,
         "b=1 x=80 y=24; b=1 x=40 y=192"},
    };
    for (const OutsideCase& c : cases) {
        const int looks = c.looks;
        PtyChild child(100, 40, [looks](std::string& result) {
            TerminalHost h;
            if (!h.open()) return 3;
            say("<open>");
            for (int i = 0; i < looks; ++i) {
                h.waitForInput();
                result += (i ? "; " : "") + state(h);
            }
            h.shutdown();
            return 0;
        });
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.waitFor("<open>")) << c.what;
        child.send(c.reports);
        int status = 0;
        ASSERT_TRUE(child.wait(status)) << c.what;
        EXPECT_EQ(status, 0) << c.what;
        EXPECT_EQ(child.result(), c.expected) << c.what;
    }
}

// Signals whose default action ends the process: the terminal is given back first (raw
// input off, the normal screen, mouse reporting off), then the signal ends the process as
// it would have.
TEST(TerminalHostSignals, EverySignalThatEndsTheProcessGivesTheTerminalBack) {
    const int signals[] = {SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM,
                           SIGPROF, SIGSYS,  SIGPWR,  SIGTRAP, SIGRTMIN + 2};
    for (const int sig : signals) {
        PtyChild child(80, 25, [](std::string&) {
            TerminalHost h;
            if (!h.open()) return 3;
            h.refresh();
            say("<open>");
            for (;;) h.waitForInput();
        });
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.waitFor("<open>")) << sig;
        const termios raw = child.settings();
        ASSERT_FALSE(raw.c_lflag & ICANON) << sig;
        const std::size_t mark = child.output().size();
        child.signal(sig);
        int status = 0;
        ASSERT_TRUE(child.wait(status)) << sig;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << ": " << status;
        const std::string after = child.output().substr(mark);
        EXPECT_NE(after.find("\x1b[?1049l"), std::string::npos) << sig << ": the normal screen";
        EXPECT_NE(after.find("\x1b[?1002l"), std::string::npos) << sig << ": mouse reports off";
        const termios given = child.settings();
        EXPECT_TRUE((given.c_lflag & ICANON) && (given.c_lflag & ECHO)) << sig;
    }
}

} // namespace
} // namespace vlm
