// Every way out of the installer, and every plain wait for the user: the final screen
// restore, the wait for one key or click with its Escape handling, the exit question, the
// fatal-error and warning windows, and the stop for exhausted memory. An abort or a fatal
// end also deletes the local copy of the archive being installed.
#pragma once

#include <cstdint>

namespace vlm {

class InstallDisplay;

// 0 while the exit question is on the screen, so that it never opens on top of itself.
extern std::uint16_t exitQuestionAllowed;
// The console attribute found when the option dialogue started; the final texts use it.
extern std::uint8_t savedAttribute;

// The two abort texts: the exit question's yes and the checksum questions write them in
// this order, the critical-error handler's Abort in the other.
inline constexpr const char* kUnwantedText =
    "NB VLMSETUP may have created some unwanted subdirectories and\\or files\n";
inline constexpr const char* kAbortedText = "\nInstallation aborted at user request\n";

// The line restoreScreen writes after its thanks.
inline constexpr const char* kCreditLine = "VLMSETUP for text terminals.\n";

// Gives the screen back for the final texts: clears it in savedAttribute, writes the
// completion texts (complete != 0) or the thanks alone, puts back a 40-column start-up mode
// and a many-line screen, removes the critical-error handler and shows the cursor.
void restoreScreen(int complete);
// "FATAL ERROR :\n\nOut of memory", exit status 1. The local copy is left alone.
[[noreturn]] void fatalOutOfMemory();
// Waits for one key or press (with flushAndBeep: pending input is dropped and the speaker
// beeps first) and returns its code as displayEventStep reports it. Escape opens the exit
// question; after a no, input that is already waiting is read by this same wait, otherwise
// 3 is returned.
int waitForInput(InstallDisplay* display, int flushAndBeep);
// The exit question. Returns after a no; a yes ends the program (abortAtUserRequest).
void confirmExit();
// The end after a yes to the exit question, also used when the host is told to stop:
// restores the screen, writes the abort texts, deletes the local copy, exit status 1.
[[noreturn]] void abortAtUserRequest();
// Shows the two texts in the fatal-error window, waits for Escape (nothing else), then
// restores the screen, deletes the local copy and ends with exit status 1.
[[noreturn]] void fatalError(const char* first, const char* second);
// Shows a formatted warning (at most 79 characters; a longer text is cut) and waits for a
// key or press.
void showWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace vlm
