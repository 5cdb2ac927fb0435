#include "platform/process_signals.h"

#include "platform/images/work_copy.h"
#include "platform/terminal/terminal_signals.h"

#include <cerrno>
#include <csignal>
#include <iterator>
#include <pthread.h>
#include <unistd.h>

namespace vlm::process_signals {

namespace {

volatile std::sig_atomic_t stopFlag = 0;
bool installed = false;

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT};
// The other signals whose default action ends the process (the real-time ones too).
constexpr int kEndSignals[] = {SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2,   SIGVTALRM,
                               SIGPROF, SIGSYS,  SIGPWR,  SIGSTKFLT, SIGTRAP};
// What each caught signal had before: it takes over when the signal is raised again.
struct sigaction previous[NSIG];

// What every way out that the program does not see must undo: the terminal given back,
// and the work copies of disk images removed (the images stay as they were).
void giveBack() {
    images::removeWorkCopiesInHandler();
    terminal_signals::restoreInHandler();
}

// The signal again, with what was there before (the default action, or a sanitizer's
// report).
void raiseAgain(int sig) {
    sigaction(sig, &previous[sig], nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void onStopRequest(int) {
    const int saved = errno;
    // A second request while the first is being handled ends the run at once.
    if (stopFlag) {
        giveBack();
        _exit(1);
    }
    stopFlag = 1;
    terminal_signals::wakeInHandler();
    errno = saved;
}

void onCrash(int sig, siginfo_t* info, void*) {
    giveBack();
    // A fault of the processor repeats when the handler returns, now with the handler that
    // was there before; anything else is raised again.
    if (info && info->si_code > 0 && sig != SIGABRT && sig != SIGQUIT) {
        sigaction(sig, &previous[sig], nullptr);
        return;
    }
    raiseAgain(sig);
}

void onEnd(int sig) {
    giveBack();
    raiseAgain(sig);
}

void catchSignal(int sig, const struct sigaction& action) {
    sigaction(sig, &action, &previous[sig]);
}

// A signal the process was started with ignored stays ignored.
void catchUnlessIgnored(int sig, const struct sigaction& action) {
    struct sigaction found {};
    if (sigaction(sig, nullptr, &found) != 0 || found.sa_handler == SIG_IGN) return;
    catchSignal(sig, action);
}

} // namespace

void install() {
    if (installed) return;
    installed = true;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
    sigaction(SIGPIPE, &ignore, nullptr);

    struct sigaction stop {};
    stop.sa_handler = onStopRequest;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    for (const int sig : kStopSignals) catchSignal(sig, stop);

    struct sigaction crash {};
    crash.sa_sigaction = onCrash;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = SA_SIGINFO;
    for (const int sig : kCrashSignals) catchSignal(sig, crash);

    struct sigaction end {};
    end.sa_handler = onEnd;
    sigemptyset(&end.sa_mask);
    for (const int sig : kEndSignals) catchUnlessIgnored(sig, end);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) catchUnlessIgnored(sig, end);
}

bool stopRequested() {
    return stopFlag != 0;
}

void requestStop() {
    stopFlag = 1;
}

void keepFromThisThread() {
    sigset_t set;
    sigfillset(&set);
    for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
        sigdelset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

} // namespace vlm::process_signals
