// The local copy of the archive being installed: a temporary file on the hard disk that
// the installation loop may read instead of the floppy. Every abort and fatal end deletes
// it, so that no temporary file is left behind.
#pragma once

#include "platform/stream.h"

namespace vlm {

// DOS path of the local copy, from vlm::allocate (given back with vlm::release), or
// nullptr when there is no copy.
extern char* localCopyPath;
// The open stream of the local copy (made by dos::openFile, closed with vlm::destroy), or
// nullptr whenever no stream of it is open.
extern Stream* localCopyStream;

} // namespace vlm
