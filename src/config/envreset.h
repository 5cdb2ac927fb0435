// Removes the development environment's stale settings file "vde.cfg" from the INIT
// directory and from the destination's "bin" directory. Missing files are passed over.
#pragma once

#include "options/install_config.h"

namespace vlm {

void resetEnvironmentConfig(const InstallConfig& config);

} // namespace vlm
