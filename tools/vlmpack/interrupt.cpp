#include "interrupt.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace vlm::pack {

namespace {

// Written by the handler only.
volatile std::sig_atomic_t caught = 0;

void note(int signal) {
    caught = signal;
}

constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

} // namespace

void catchInterrupts() {
    struct sigaction action {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    // The first signal is noted; the handler then goes, so that a second one ends the
    // program by its default action.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (int s : kCaught) ::sigaction(s, &action, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
}

int interruptSignal() {
    return caught;
}

void endByInterrupt() {
    const int signal = caught;
    std::signal(signal, SIG_DFL);
    ::raise(signal);
    std::_Exit(128 + signal);
}

} // namespace vlm::pack
