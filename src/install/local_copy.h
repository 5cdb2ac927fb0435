// The local copy of the archive being installed: a temporary file on the hard disk that
// the installation loop may read instead of the floppy. Every abort (the exit question's
// yes, the checksum questions' yes, the critical-error handler's Abort, a stop from the
// host), every fatal error and the out-of-memory stop delete it and name it on the
// console, also when it cannot be deleted (the abort clean-up of ui/exits.h).
#pragma once

#include "platform/stream.h"

namespace vlm {

// DOS path of the local copy, from vlm::allocate (given back with vlm::release), or
// nullptr when there is no copy.
extern char* localCopyPath;
// The open stream of the local copy (made by dos::openFile, closed with vlm::destroy), or
// nullptr whenever no stream of it is open.
extern Stream* localCopyStream;

// The lines that name a temporary file at an abort, each followed by its path.
inline constexpr const char* kDeletedTemporaryText = "\nDeleted temporary file ";
inline constexpr const char* kNotDeletedTemporaryText = "\nUnable to delete temporary file ";

// Takes path and stream as the local copy and adds deleteLocalCopy to the abort clean-up.
void adoptLocalCopy(char* path, Stream* stream);
// Closes and deletes the local copy, naming it on the console ("Deleted temporary file"
// and the path, or "Unable to delete temporary file" and the path, which is then kept).
void deleteLocalCopy();

} // namespace vlm
