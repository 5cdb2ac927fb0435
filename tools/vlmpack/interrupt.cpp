#include "interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace vlm::pack {

namespace {

// Written by the handler only, read by the main thread and the workers of a build: a
// lock-free atomic, which a handler may store to.
std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free);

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
