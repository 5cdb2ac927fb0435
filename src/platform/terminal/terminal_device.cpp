#include "platform/terminal/terminal_device.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace vlm {

namespace {

// Opens `path` for input (non-blocking) and again for output, both terminals whose
// settings can be read; false with the reason in `why`.
bool openTwice(const char* path, TerminalDevice& device, std::string& why) {
    const int in = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) {
        why = std::strerror(errno);
        return false;
    }
    termios settings;
    if (tcgetattr(in, &settings) != 0) {
        why = std::strerror(errno);
        close(in);
        return false;
    }
    const int out = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (out < 0) {
        why = std::strerror(errno);
        close(in);
        return false;
    }
    device.in = in;
    device.out = out;
    return true;
}

// The path by which the terminal of standard input and output is opened anew (its own
// open file, not a copy of the caller's); "" with the reason when they are not one terminal.
std::string standardTerminalPath(std::string& why) {
    struct stat in, out;
    if (!isatty(STDIN_FILENO) || fstat(STDIN_FILENO, &in) != 0) {
        why = "standard input is not a terminal";
        return "";
    }
    if (!isatty(STDOUT_FILENO) || fstat(STDOUT_FILENO, &out) != 0) {
        why = "standard output is not a terminal";
        return "";
    }
    if (in.st_rdev != out.st_rdev) {
        why = "standard input and output are different terminals";
        return "";
    }
    // Where the terminal's name cannot be found (a /dev of another mount namespace), the
    // descriptor's own entry under /proc opens it too.
    const char* name = ttyname(STDIN_FILENO);
    return name ? name : "/proc/self/fd/0";
}

// The device opened is the terminal of standard input.
bool isStandardTerminal(int fd) {
    struct stat opened, in;
    return fstat(fd, &opened) == 0 && fstat(STDIN_FILENO, &in) == 0 && S_ISCHR(opened.st_mode) &&
           opened.st_rdev == in.st_rdev;
}

} // namespace

bool openTerminalDevice(TerminalDevice& device, std::string& tried) {
    std::string why;
    if (openTwice("/dev/tty", device, why)) {
        device.controlling = true;
        return true;
    }
    tried = "/dev/tty: " + why;
    const std::string path = standardTerminalPath(why);
    if (path.empty()) {
        tried += "; " + why;
        return false;
    }
    if (!openTwice(path.c_str(), device, why)) {
        tried += "; " + path + ": " + why;
        return false;
    }
    if (!isStandardTerminal(device.in)) {
        close(device.in);
        close(device.out);
        device.in = device.out = -1;
        tried += "; " + path + " is not the terminal of standard input";
        return false;
    }
    device.controlling = false;
    return true;
}

} // namespace vlm
