// The terminal host's own signal handling: input (SIGIO), resizes (SIGWINCH) and stops
// from outside (SIGTSTP). The handlers only set flags and write bytes; the host takes the
// flags at its looks and waits. The requests to stop, the crashes and the other ends of
// the process are handled for the whole process (process_signals), which gives the
// terminal back through restoreInHandler.
#pragma once

#include <csignal>
#include <string_view>
#include <termios.h>

namespace vlm::terminal_signals {

// What every way out writes and sets to give the terminal on `in` and `out` back.
void armRestore(int in, int out, const termios& saved, std::string_view restoreText);
// Gives the terminal back as armRestore said, with only calls a signal handler may make;
// nothing when no terminal is armed.
void restoreInHandler();
// Catches input (SIGIO) and resizes.
void install();
// A stop from outside (SIGTSTP) gives the terminal back while stopped; on continuing the
// terminal gets `raw` and `setupText` again and the host redraws everything.
void installStop(const termios& raw, std::string_view setupText);
// Puts back the handlers found and forgets the terminal.
void remove();

// While one lives, a stop from outside waits (the terminal is half taken or half given
// back); it is handled, as installed by then, as soon as the hold goes.
class StopHold {
  public:
    StopHold();
    ~StopHold();
    StopHold(const StopHold&) = delete;
    StopHold& operator=(const StopHold&) = delete;

  private:
    sigset_t previous_;
};

// The pipe a handler writes to so that a wait in poll() wakes up.
bool openWakePipe();
int wakeFd();
void wakeInHandler();
void drainWake();
void closeWakePipe();

// Input bytes may have arrived (SIGIO): returns the flag and clears it.
bool takeInput();
// More input may be waiting without a new signal.
void noteInput();
// The terminal's size changed or it was taken again after a stop: returns and clears.
bool resized();
void clearResized();

} // namespace vlm::terminal_signals
