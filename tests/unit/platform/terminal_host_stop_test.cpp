// A stop from outside (SIGTSTP) under a shell with job control: wherever it arrives, the
// program stops within a moment, the terminal is the shell's while it is stopped, and on
// continuing the program takes the terminal again and draws the whole page.
#include "platform/terminal_host.h"
#include "support/pty_child.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace vlm {
namespace {

using test::PtyChild;
using test::say;

// What the program does while the stop comes.
enum class Doing { Waiting, Busy, Drawing };

constexpr const char* kPageText = "PAGE BEFORE THE STOP";

// The program: draws a page, then waits for keys or looks at the keyboard between pieces
// of work (as expansion does), until q.
int program(Doing doing) {
    TerminalHost h;
    if (!h.open()) return 3;
    VideoMemory& v = h.video();
    for (int i = 0; kPageText[i]; ++i)
        v.cells[5][10 + i] = static_cast<std::uint16_t>(0x1F00 | kPageText[i]);
    h.refresh();
    h.timedWait(1); // draws
    say("<ready>");
    unsigned long looks = 0;
    for (;;) {
        if (doing == Doing::Waiting) h.waitForInput();
        const std::uint16_t key = h.peekKey();
        if ((key & 0xFF) == 'q') break;
        if (key != 0) h.readKey();
        if (doing == Doing::Busy && (++looks & 4095) == 0) {
            v.cells[6][10] = static_cast<std::uint16_t>(0x1F00 | ('0' + looks / 4096 % 10));
            h.refresh();
        }
        if (doing == Doing::Drawing) {
            // Every cell but the page text changes: each draw is a long write.
            ++looks;
            for (int row = 8; row < 25; ++row)
                for (int col = 0; col < 80; ++col)
                    v.cells[row][col] = static_cast<std::uint16_t>(
                        ((looks + row + col) % 7 + 1) << 8 | ('A' + (looks + col) % 26));
            h.refresh();
        }
    }
    h.shutdown();
    return 0;
}

// A small shell with job control in the child's session: the program runs as a job in the
// foreground; when it stops, the shell takes the terminal, writes how it found it, and
// after a moment continues the job in the foreground, as `fg` does.
int jobShell(Doing doing) {
    signal(SIGTTOU, SIG_IGN);
    const pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        _exit(program(doing));
    }
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    char text[64];
    std::snprintf(text, sizeof text, "<job %d>", static_cast<int>(job));
    say(text);
    for (;;) {
        int status = 0;
        if (waitpid(job, &status, WUNTRACED) != job) return 5;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        if (!WIFSTOPPED(status)) return 6;
        tcsetpgrp(STDIN_FILENO, getpgrp());
        termios t{};
        tcgetattr(STDIN_FILENO, &t);
        std::snprintf(text, sizeof text, "<stopped canonical=%d echo=%d>",
                      (t.c_lflag & ICANON) ? 1 : 0, (t.c_lflag & ECHO) ? 1 : 0);
        say(text);
        usleep(300 * 1000);
        tcsetpgrp(STDIN_FILENO, job);
        say("<continued>");
        kill(-job, SIGCONT);
    }
}

pid_t jobPid(const std::string& output) {
    const std::size_t at = output.find("<job ");
    return at == std::string::npos ? -1 : static_cast<pid_t>(std::stoi(output.substr(at + 5)));
}

TEST(TerminalHostStop, AStopFromOutsideStopsAtOnceAndTheTerminalIsRedrawnOnContinuing) {
    const struct {
        const char* what;
        Doing doing;
    } cases[] = {{"waiting for a key", Doing::Waiting},
                 {"busy, looking now and then", Doing::Busy},
                 {"drawing all the time", Doing::Drawing}};
    for (const auto& c : cases) {
        const Doing doing = c.doing;
        PtyChild child(80, 25, [doing](std::string&) { return jobShell(doing); });
        ASSERT_TRUE(child.started()) << c.what;
        ASSERT_TRUE(child.waitFor("<ready>")) << c.what;
        const pid_t job = jobPid(child.output());
        ASSERT_GT(job, 0) << c.what;
        for (int stop = 1; stop <= 3; ++stop) {
            const std::size_t mark = child.output().size();
            kill(job, SIGTSTP);
            ASSERT_TRUE(child.waitFor("<stopped", 2000, mark))
                << c.what << ", stop " << stop << ": never stopped";
            EXPECT_TRUE(child.waitFor("<stopped canonical=1 echo=1>", 100, mark))
                << c.what << ", stop " << stop << ": the terminal is not the shell's";
            const std::size_t stopped = child.output().find("<stopped", mark);
            EXPECT_NE(child.output().substr(mark, stopped - mark).find("\x1b[?1049l"),
                      std::string::npos)
                << c.what << ", stop " << stop << ": the normal screen is not back";
            ASSERT_TRUE(child.waitFor("<continued>", 2000, mark)) << c.what;
            const std::size_t continued = child.output().find("<continued>", mark);
            EXPECT_TRUE(child.waitFor("\x1b[?1049h", 2000, continued))
                << c.what << ", stop " << stop << ": the alternate screen is not taken again";
            EXPECT_TRUE(child.waitFor(kPageText, 2000, continued))
                << c.what << ", stop " << stop << ": not redrawn";
        }
        child.send("q");
        int status = 0;
        ASSERT_TRUE(child.wait(status)) << c.what;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what << ": " << status;
    }
}

} // namespace
} // namespace vlm
