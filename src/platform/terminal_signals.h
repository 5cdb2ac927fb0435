// The terminal host's signal handling. The handlers only set flags, write to a wake-up pipe
// and, on every way out that the program does not see (crashes, a second request to stop),
// write the bytes that give the terminal back; the host takes the flags at its looks and
// waits.
#pragma once

#include <string_view>
#include <termios.h>

namespace vlm::terminal_signals {

// What every way out writes and sets to give the terminal on `in` and `out` back.
void armRestore(int in, int out, const termios& saved, std::string_view restoreText);
// Catches input (SIGIO), resizes, the requests to stop, the crashes and every other
// signal whose default action ends the process (the terminal is given back, then the
// signal does what it would have done).
void install();
// A stop from outside (SIGTSTP) gives the terminal back while stopped; on continuing the
// terminal gets `raw` and `setupText` again and the host redraws everything.
void installStop(const termios& raw, std::string_view setupText);
// Puts back the handlers found and forgets the terminal.
void remove();

// The pipe a handler writes to so that a wait in poll() wakes up.
bool openWakePipe();
int wakeFd();
void drainWake();
void closeWakePipe();

// Input bytes may have arrived (SIGIO): returns the flag and clears it.
bool takeInput();
// More input may be waiting without a new signal.
void noteInput();
// The terminal's size changed or it was taken again after a stop: returns and clears.
bool resized();
void clearResized();
// SIGTERM, SIGHUP or SIGINT came, or the terminal hung up; never cleared.
bool terminateAsked();
void askTerminate();

} // namespace vlm::terminal_signals
