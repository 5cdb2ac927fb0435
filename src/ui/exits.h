// Every way out of the installer, and every plain wait for the user: the final screen
// restore, the wait for one key or click with its Escape handling, the exit question, the
// fatal-error and warning windows, and the stop for exhausted memory. The layers above add
// what only they know through clean-ups: one at every screen restore (the entry's
// critical-error handler is removed there) and those of an abort or a fatal end (the
// installation deletes its local copy of the archive and the member it was expanding).
#pragma once

#include <cstdint>
#include <optional>

namespace vlm {

class Stream;
struct Event;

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

// A step that one of the clean-ups runs; nullptr runs nothing.
using CleanUp = void (*)();
// The step of every screen restore, run after the start-up mode is back and before a
// many-line screen is; it replaces the one set before.
void setRestoreCleanUp(CleanUp step);
// The steps of an abort at the user's request (between the two abort texts) and of a
// fatal end (after the screen restore). set makes `step` the only one; add puts it after
// those there (a step that is there already is not added again; there is room for four),
// so that each kind of temporary file of the installation has its own.
void setAbortCleanUp(CleanUp step);
void addAbortCleanUp(CleanUp step);
// A step that works on an object of its own (the installation's objects register themselves
// so): added as the others are, the same step with the same object only once, and taken off
// again when the object goes.
using ObjectCleanUp = void (*)(void* object);
void addAbortCleanUp(ObjectCleanUp step, void* object);
void removeAbortCleanUp(ObjectCleanUp step, void* object);
// Runs the abort clean-up, for an abort ended outside this file (the critical-error
// handler's Abort), after the screen restore.
void runAbortCleanUp();

// Gives the screen back for the final texts: clears it in savedAttribute, writes the
// completion texts (complete != 0) or the thanks alone, puts back a 40-column start-up mode,
// runs the restore clean-up, puts back a many-line screen and shows the cursor.
void restoreScreen(int complete);
// "FATAL ERROR :\n\nOut of memory", exit status 1, after the abort clean-up (which deletes
// and names the local copy), as at every other end.
[[noreturn]] void fatalOutOfMemory();
// Opens a file as dos::openFile does; an open that fails for want of memory for the
// stream itself is the out-of-memory stop, not a file that cannot be opened.
Stream* openFileOrStop(const char* dosPath, const char* mode);
// One event of a wait as another layer sees it: turn(context, event) gives the event's code,
// or nothing when the wait goes on (the event may be changed, or replaced by a later one).
using EventTurn = std::optional<int> (*)(void* context, Event& event);
// Waits for one key or press (with flushAndBeep: pending input is dropped and the speaker
// beeps first) and returns its code as plainEventStep reports it, or as `turn` does. Escape
// (code 3) opens the exit question; after a no, input that is already waiting is read by
// this same wait, otherwise 3 is returned.
int waitForInput(int flushAndBeep);
int waitForInput(int flushAndBeep, EventTurn turn, void* context);
// The exit question. Returns after a no; a yes ends the program (abortAtUserRequest).
void confirmExit();
// The end after a yes to the exit question, also used when the host is told to stop:
// restores the screen, writes the abort texts, runs the abort clean-up, exit status 1.
[[noreturn]] void abortAtUserRequest();
// Shows the two texts in the fatal-error window, waits for Escape (nothing else), then
// restores the screen, runs the abort clean-up, writes "FATAL ERROR :\n\n" and the two
// texts again on the restored screen (the final text, which outlasts the program) and ends
// with exit status 1.
[[noreturn]] void fatalError(const char* first, const char* second);
// Shows a formatted warning (at most 79 characters; a longer text is cut) and waits for a
// key or press.
void showWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace vlm
