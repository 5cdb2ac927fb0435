// Signals that end vlmpack while it writes: the first SIGINT, SIGTERM, SIGHUP or SIGPIPE is
// noted, so that the command stops at its next piece of work and removes what it has half
// made; a second one ends the program at once. SIGXFSZ is ignored, so that a file-size limit
// is a write that fails with its reason instead of an end without a word.
#pragma once

namespace vlm::pack {

// Sets the handling up; called once, first thing.
void catchInterrupts();
// The signal that came, 0 when none did.
int interruptSignal();
// Ends the program by the signal that came, as if it had not been caught.
[[noreturn]] void endByInterrupt();

} // namespace vlm::pack
