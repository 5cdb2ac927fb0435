#include "platform/terminal_signals.h"

#include "platform/dos.h"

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
volatile std::sig_atomic_t terminateFlag = 0;
int wakeRead = -1, wakeWrite = -1;
// What a crash or a second terminate signal needs to give the terminal back.
int emergencyIn = -1, emergencyOut = -1;
termios savedTermios;
bool termiosSaved = false;
char emergencyText[512];
std::size_t emergencyLength = 0;
// What taking the terminal again after a stop (SIGTSTP, then SIGCONT) needs.
termios rawTermios;
char setupText[256];
std::size_t setupLength = 0;
struct sigaction stopAction, previousStop;

constexpr int kCatchSignals[] = {SIGIO, SIGWINCH, SIGTERM, SIGHUP, SIGINT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT};
struct sigaction previousCatch[std::size(kCatchSignals)];
struct sigaction previousCrash[std::size(kCrashSignals)];
// The other signals whose default action ends the process (the real-time ones too): the
// terminal is given back and the signal then does what it would have done. One that the
// process was started with ignored stays ignored.
constexpr int kEndSignals[] = {SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2,   SIGVTALRM,
                               SIGPROF, SIGSYS,  SIGPWR,  SIGSTKFLT, SIGTRAP};
struct sigaction previousEnd[NSIG];
bool endCaught[NSIG];

void wake() {
    if (wakeWrite >= 0) {
        const char b = 1;
        [[maybe_unused]] ssize_t r = write(wakeWrite, &b, 1);
    }
}

void emergencyRestore() {
    if (emergencyOut >= 0 && emergencyLength > 0) {
        [[maybe_unused]] ssize_t r = write(emergencyOut, emergencyText, emergencyLength);
    }
    if (emergencyIn >= 0 && termiosSaved) tcsetattr(emergencyIn, TCSAFLUSH, &savedTermios);
}

void onSignal(int sig) {
    const int saved = errno;
    switch (sig) {
    case SIGIO:
        inputFlag = 1;
        break;
    case SIGWINCH:
        resizeFlag = 1;
        wake();
        break;
    default:
        // A second request while the first is being handled ends the run at once.
        if (terminateFlag) {
            emergencyRestore();
            dos::releaseDiskImagesInHandler();
            _exit(1);
        }
        terminateFlag = 1;
        wake();
        break;
    }
    errno = saved;
}

void onCrash(int sig, siginfo_t* info, void*) {
    emergencyRestore();
    dos::releaseDiskImagesInHandler();
    // The handler that was there before (the default, or a sanitizer's report) takes over.
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
        if (kCrashSignals[i] == sig) sigaction(sig, &previousCrash[i], nullptr);
    // A fault of the processor repeats when the handler returns; anything else is raised.
    if (info && info->si_code > 0 && sig != SIGABRT && sig != SIGQUIT) return;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void onEnd(int sig) {
    emergencyRestore();
    dos::releaseDiskImagesInHandler();
    if (sig > 0 && sig < NSIG) sigaction(sig, &previousEnd[sig], nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void catchEnd(int sig, const struct sigaction& action) {
    struct sigaction found {};
    if (sigaction(sig, nullptr, &found) != 0 || found.sa_handler == SIG_IGN) return;
    previousEnd[sig] = found;
    endCaught[sig] = sigaction(sig, &action, nullptr) == 0;
}

// Stopped from outside: the terminal goes back to the shell while the program sleeps,
// and is taken again (alternate screen, raw input, a full redraw) when it continues.
void onStop(int) {
    const int saved = errno;
    emergencyRestore();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    // Continued.
    sigaction(SIGTSTP, &stopAction, nullptr);
    if (emergencyIn >= 0) tcsetattr(emergencyIn, TCSAFLUSH, &rawTermios);
    if (emergencyOut >= 0 && setupLength > 0) {
        [[maybe_unused]] ssize_t r = write(emergencyOut, setupText, setupLength);
    }
    resizeFlag = 1; // redraw everything
    wake();
    errno = saved;
}

} // namespace

void armRestore(int in, int out, const termios& saved, std::string_view restoreText) {
    savedTermios = saved;
    termiosSaved = true;
    emergencyLength = std::min(restoreText.size(), sizeof emergencyText);
    std::memcpy(emergencyText, restoreText.data(), emergencyLength);
    emergencyIn = in;
    emergencyOut = out;
}

void install() {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kCatchSignals); ++i)
        sigaction(kCatchSignals[i], &sa, &previousCatch[i]);
    struct sigaction crash {};
    crash.sa_sigaction = onCrash;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = SA_SIGINFO;
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
        sigaction(kCrashSignals[i], &crash, &previousCrash[i]);
    struct sigaction end {};
    end.sa_handler = onEnd;
    sigemptyset(&end.sa_mask);
    for (const int sig : kEndSignals) catchEnd(sig, end);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) catchEnd(sig, end);
}

void installStop(const termios& raw, std::string_view text) {
    rawTermios = raw;
    setupLength = std::min(text.size(), sizeof setupText);
    std::memcpy(setupText, text.data(), setupLength);
    stopAction = {};
    stopAction.sa_handler = onStop;
    sigemptyset(&stopAction.sa_mask);
    stopAction.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &stopAction, &previousStop);
}

void remove() {
    emergencyIn = emergencyOut = -1;
    emergencyLength = 0;
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
        sigaction(kCrashSignals[i], &previousCrash[i], nullptr);
    for (std::size_t i = 0; i < std::size(kCatchSignals); ++i)
        sigaction(kCatchSignals[i], &previousCatch[i], nullptr);
    sigaction(SIGTSTP, &previousStop, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (endCaught[sig]) sigaction(sig, &previousEnd[sig], nullptr);
        endCaught[sig] = false;
    }
    setupLength = 0;
}

bool openWakePipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    wakeRead = fds[0];
    wakeWrite = fds[1];
    return true;
}

int wakeFd() {
    return wakeRead;
}

void drainWake() {
    char buf[64];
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
    inputFlag = 0;
    return arrived;
}

void noteInput() {
    inputFlag = 1;
}

bool resized() {
    return resizeFlag != 0;
}

void clearResized() {
    resizeFlag = 0;
}

bool terminateAsked() {
    return terminateFlag != 0;
}

void askTerminate() {
    terminateFlag = 1;
}

} // namespace vlm::terminal_signals
