// Chooses and installs the machine of this run: the script driver when VLMSETUP_SCRIPT
// names a script, otherwise the user's terminal.
#pragma once

#include "platform/host.h"

namespace vlm {

// Builds the host once, installs it with setHost and returns it. A script that cannot be
// read ends the run with status 2 and the reason on standard error. The signal handling
// (process_signals) is installed if the program has not done so already.
Host& startHost();

} // namespace vlm
