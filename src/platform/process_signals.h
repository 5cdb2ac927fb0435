// The program's signal handling, for the whole process and both machines (the terminal and
// the script driver). Installed first thing in main, before any drive, image, script or
// terminal is touched, so that no signal finds the program unprepared:
// - SIGTERM, SIGHUP and SIGINT are requests to stop: the handler only notes them, and the
//   machine ends the run at its next look or wait as a yes to the exit question does; a
//   second request while the first is being handled ends the process at once.
// - Crashes and every other signal whose default action ends the process remove the work
//   copies of the disk images being written (images/work_copy.h: the images stay as they
//   were) and give the terminal back, then the signal does what it would have done (one
//   that the process was started with ignored stays ignored). So does a second request to
//   stop, which ends the process at once.
// - SIGXFSZ and SIGPIPE are ignored: a write past the file size limit or into a closed pipe
//   fails, and the program reports it as it reports a full disk.
#pragma once

#include <csignal>

namespace vlm::process_signals {

// Installs the handling; a second call does nothing.
void install();

// A request to stop came (or the terminal hung up); never cleared.
bool stopRequested();
void requestStop();

// For a worker thread, which never looks at the input: the signals sent to the process
// (requests to stop, the terminal's) go to the main thread, which handles them at its next
// look or wait. Those that a fault of the thread itself raises still reach it.
void keepFromThisThread();

} // namespace vlm::process_signals
