/*
 * Deletes one settings file at two paths, built from the INIT variable and the configuration,
 * ignoring the results.
 */
#include "config/envreset.h"

#include "platform/dos/dos.h"

#include <cstring>
#include <string>

namespace vlm {

void resetEnvironmentConfig(const InstallConfig& config) {
    std::string init;
    if (dos::getEnv("INIT", init) && !init.empty()) {
        // "C:\VDE\" becomes "C:\VDE", since the appended name brings its own backslash.
        if (init.back() == '\\') init.pop_back();
        dos::removeFile(init + "\\vde.cfg");
    }
    const char* base = config.destinationPath;
    // Bounded by the field's size, so a path filling it needs no terminator.
    std::string destination(base, strnlen(base, sizeof config.destinationPath));
    dos::removeFile(destination + "\\bin\\vde.cfg");
}

} // namespace vlm
