// Chooses and installs the machine of this run: the script driver when VLMSETUP_SCRIPT
// names a script, otherwise the user's terminal.
#pragma once

#include "platform/host.h"

namespace vlm {

// Builds the host once, installs it with setHost and returns it. A script that cannot be
// read ends the run with status 2 and the reason on standard error. From then on a write
// past the file size limit or into a closed pipe fails instead of ending the process.
Host& startHost();

} // namespace vlm
