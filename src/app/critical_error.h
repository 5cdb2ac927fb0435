// The answer to DOS critical errors: instead of DOS's own abort-retry-ignore line, the
// question is asked on the second screen row in the installer's colours and answered by
// key or by a press on one of its three words.
#pragma once

#include "platform/dos/dos.h"

namespace vlm {

// Asks the question for a disk error (no disk, write-protected disk) and answers Retry or
// Ignore; an Abort ends the program here with status 1 after the abort texts, deleting the
// local copy of an archive between them. An error on a character device goes to the
// fatal-error window. Escape during the question opens the exit question.
dos::CriticalAction criticalErrorHandler(const dos::CriticalError& error);

// Makes criticalErrorHandler the answer to every critical error, keeping the handler it
// replaces; the screen restore at the end of the program removes it again.
void installCriticalErrorHandler();
// Gives the replaced handler back; nothing changes while another handler is in place.
void removeCriticalErrorHandler();

} // namespace vlm
