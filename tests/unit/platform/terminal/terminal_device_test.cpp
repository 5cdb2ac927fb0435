// Finding the terminal: the controlling terminal, or the terminal that standard input and
// output are in a session that has none; what was tried when there is none.
#include "platform/terminal/terminal_device.h"
#include "support/pty_child.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vlm {
namespace {

using test::PtyChild;

// What the child's standard input and output are when it looks for its terminal; all but
// `Controlling` run in a session of their own, which has no controlling terminal.
enum class Setting { Controlling, Stdio, InputNull, OutputNull, OutputOtherTerminal };

// Finds the terminal as `setting` says and describes the outcome: "found controlling" or
// "found stdio" (with "other-device" added where another terminal was opened, "blocking-in"
// or "stdin-changed" where the opened files' flags are wrong), else "none: " and what was
// tried.
std::string findAs(Setting setting) {
    if (setting != Setting::Controlling) {
        if (setsid() < 0) return "setsid failed";
        if (setting == Setting::InputNull) dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
        if (setting == Setting::OutputNull) dup2(::open("/dev/null", O_WRONLY), STDOUT_FILENO);
        if (setting == Setting::OutputOtherTerminal) {
            int master = -1, slave = -1;
            if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "no pty";
            dup2(slave, STDOUT_FILENO);
        }
    }
    TerminalDevice device;
    std::string tried;
    if (!openTerminalDevice(device, tried)) return "none: " + tried;
    std::string text = device.controlling ? "found controlling" : "found stdio";
    struct stat in, opened; // /dev/tty is a device of its own that stands for the terminal
    if (!device.controlling && (fstat(STDIN_FILENO, &in) != 0 || fstat(device.in, &opened) != 0 ||
                                in.st_rdev != opened.st_rdev))
        text += " other-device";
    if (!(fcntl(device.in, F_GETFL) & O_NONBLOCK) || (fcntl(device.out, F_GETFL) & O_NONBLOCK))
        text += " blocking-in";
    if (fcntl(STDIN_FILENO, F_GETFL) & O_NONBLOCK) text += " stdin-changed";
    return text;
}

TEST(TerminalDevice, FoundWithoutAControllingTerminalAndWhatWasTriedWithout) {
    const struct {
        Setting setting;
        const char* expected;
    } cases[] = {
        {Setting::Controlling, "found controlling"},
        {Setting::Stdio, "found stdio"},
        {Setting::InputNull, "none: /dev/tty: No such device or address; standard input is "
                             "not a terminal"},
        {Setting::OutputNull, "none: /dev/tty: No such device or address; standard output "
                              "is not a terminal"},
        {Setting::OutputOtherTerminal, "none: /dev/tty: No such device or address; standard "
                                       "input and output are different terminals"},
    };
    for (const auto& c : cases) {
        // The pty's child leads its session: a child of its own may start a new one.
        PtyChild child(80, 25, [&](std::string& result) {
            int out[2];
            if (pipe(out) != 0) return 3;
            const pid_t pid = fork();
            if (pid == 0) {
                close(out[0]);
                const std::string text = findAs(c.setting);
                [[maybe_unused]] ssize_t n = write(out[1], text.data(), text.size());
                _exit(0);
            }
            close(out[1]);
            char buf[512];
            ssize_t n;
            while ((n = read(out[0], buf, sizeof buf)) > 0)
                result.append(buf, static_cast<std::size_t>(n));
            int status = 0;
            waitpid(pid, &status, 0);
            return 0;
        });
        ASSERT_TRUE(child.started());
        int status = 0;
        ASSERT_TRUE(child.wait(status));
        EXPECT_EQ(child.result(), c.expected) << static_cast<int>(c.setting);
    }
}

} // namespace
} // namespace vlm
