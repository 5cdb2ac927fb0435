/*
 * Keeps the flags, saved settings and wake pipe through which signal handlers and the terminal
 * host work together. Handlers set a flag or write a byte, and the host acts on it later in its
 * normal flow. The host calls armRestore before it installs handlers, so that whatever interrupts
 * it can already give the terminal back; remove undoes both.
 */
#include "platform/terminal/terminal_signals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace vlm::terminal_signals {

namespace {

// ---- state shared with the handlers (they only set flags and write bytes) ----
volatile std::sig_atomic_t inputFlag = 1;
volatile std::sig_atomic_t resizeFlag = 0;
int wakeRead = -1, wakeWrite = -1;
// What a way out that the program does not see needs to give the terminal back.
int emergencyIn = -1, emergencyOut = -1;
termios savedTermios;
bool termiosSaved = false;
// Fixed buffers, because a handler may not allocate; armRestore cuts a longer text to fit.
char emergencyText[512];
std::size_t emergencyLength = 0;
// What taking the terminal again after a stop (SIGTSTP, then SIGCONT) needs.
termios rawTermios;
char setupText[256];
std::size_t setupLength = 0;
struct sigaction stopAction, previousStop;

constexpr int kCatchSignals[] = {SIGIO, SIGWINCH};
struct sigaction previousCatch[std::size(kCatchSignals)];

void onSignal(int sig) {
    // The handler may run between a failed call and the test of its errno, so the value is put
    // back.
    const int saved = errno;
    if (sig == SIGIO) {
        inputFlag = 1;
    } else {
        // SIGIO needs no wake byte because the host's poll watches the input itself. A resize has
        // only this byte to end a poll that starts just after the flag was tested.
        resizeFlag = 1;
        wakeInHandler();
    }
    errno = saved;
}

// Stopped from outside: the terminal goes back to the shell while the program sleeps,
// and is taken again (alternate screen, raw input, a full redraw) when it continues.
void onStop(int) {
    const int saved = errno;
    restoreInHandler();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    // With onStop still installed, the raise below would call it again instead of stopping the
    // process.
    sigaction(SIGTSTP, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    // SIGTSTP is blocked while its own handler runs; without this the raise would stay pending and
    // the process would not stop here.
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    // Continued.
    sigaction(SIGTSTP, &stopAction, nullptr);
    if (emergencyIn >= 0) tcsetattr(emergencyIn, TCSAFLUSH, &rawTermios);
    if (emergencyOut >= 0 && setupLength > 0) {
        [[maybe_unused]] ssize_t r = write(emergencyOut, setupText, setupLength);
    }
    resizeFlag = 1; // redraw everything
    wakeInHandler();
    errno = saved;
}

} // namespace

void armRestore(int in, int out, const termios& saved, std::string_view restoreText) {
    savedTermios = saved;
    termiosSaved = true;
    emergencyLength = std::min(restoreText.size(), sizeof emergencyText);
    std::memcpy(emergencyText, restoreText.data(), emergencyLength);
    // The descriptors come last, since restoreInHandler does nothing while they are -1.
    emergencyIn = in;
    emergencyOut = out;
}

void restoreInHandler() {
    if (emergencyOut >= 0 && emergencyLength > 0) {
        [[maybe_unused]] ssize_t r = write(emergencyOut, emergencyText, emergencyLength);
    }
    // The text goes out before the settings change; TCSAFLUSH waits for it to be sent and drops
    // unread input.
    if (emergencyIn >= 0 && termiosSaved) tcsetattr(emergencyIn, TCSAFLUSH, &savedTermios);
}

void install() {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // Interrupted reads and writes resume, but poll still returns with EINTR.
    sa.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kCatchSignals); ++i)
        sigaction(kCatchSignals[i], &sa, &previousCatch[i]);
}

void installStop(const termios& raw, std::string_view text) {
    rawTermios = raw;
    setupLength = std::min(text.size(), sizeof setupText);
    std::memcpy(setupText, text.data(), setupLength);
    stopAction = {};
    stopAction.sa_handler = onStop;
    sigemptyset(&stopAction.sa_mask);
    stopAction.sa_flags = SA_RESTART;
    // Installed after the data it uses is stored: a stop held back by StopHold runs onStop as soon
    // as the hold ends.
    sigaction(SIGTSTP, &stopAction, &previousStop);
}

void remove() {
    // Forgetting the descriptors first turns a late restoreInHandler into a no-op.
    emergencyIn = emergencyOut = -1;
    emergencyLength = 0;
    for (std::size_t i = 0; i < std::size(kCatchSignals); ++i)
        sigaction(kCatchSignals[i], &previousCatch[i], nullptr);
    sigaction(SIGTSTP, &previousStop, nullptr);
    setupLength = 0;
}

StopHold::StopHold() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_BLOCK, &stop, &previous_);
}

StopHold::~StopHold() {
    // Restoring the whole earlier mask, rather than unblocking SIGTSTP, lets holds nest.
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

bool openWakePipe() {
    int fds[2];
    // Non-blocking at both ends: a handler must not hang on a full pipe, and drainWake must stop
    // at an empty one. On failure wakeFd stays -1.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    wakeRead = fds[0];
    wakeWrite = fds[1];
    return true;
}

int wakeFd() {
    return wakeRead;
}

void wakeInHandler() {
    if (wakeWrite >= 0) {
        const char b = 1;
        // A write that fails on a full pipe loses nothing, as the bytes already there wake the
        // poll.
        [[maybe_unused]] ssize_t r = write(wakeWrite, &b, 1);
    }
}

void drainWake() {
    char buf[64];
    // With 100 bytes waiting, the reads give 64, 36 and then -1, which ends the loop.
    while (wakeRead >= 0 && read(wakeRead, buf, sizeof buf) > 0) {
    }
}

void closeWakePipe() {
    if (wakeRead >= 0) close(wakeRead);
    if (wakeWrite >= 0) close(wakeWrite);
    wakeRead = wakeWrite = -1;
}

bool takeInput() {
    const bool arrived = inputFlag != 0;
    // The caller reads after this returns, so bytes whose SIGIO lands just before the clear are
    // still picked up.
    inputFlag = 0;
    return arrived;
}

void noteInput() {
    inputFlag = 1;
}

bool resized() {
    // Leaves the flag set; the host calls clearResized before measuring, so a resize during the
    // measuring is noticed again.
    return resizeFlag != 0;
}

void clearResized() {
    resizeFlag = 0;
}

} // namespace vlm::terminal_signals
