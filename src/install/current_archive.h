// The archive being read: set by the installation loop (and by the tools), read by
// extraction and by the decoder's byte source.
#pragma once

#include "platform/stream.h"

namespace vlm {

extern Stream* currentArchive;

} // namespace vlm
