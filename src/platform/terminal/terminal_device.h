// Finding the terminal to run in: the process's controlling terminal (/dev/tty), or else
// the terminal that standard input and standard output both are. A process in a session
// of its own (setsid, su -c, some service managers) has no controlling terminal, yet may
// have been started with one on its standard input and output.
#pragma once

#include <string>

namespace vlm {

struct TerminalDevice {
    int in = -1;              // non-blocking, for input
    int out = -1;             // blocking, for output
    bool controlling = false; // /dev/tty: resizes are signalled (SIGWINCH)
};

// Opens the terminal twice (an open file of its own for input and one for output, so that
// non-blocking input changes nothing for other processes on the same terminal). False when
// there is none; `tried` then says what was tried and why each failed.
bool openTerminalDevice(TerminalDevice& device, std::string& tried);

} // namespace vlm
