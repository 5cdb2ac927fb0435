// The conventions of a Unix command around the installer: --help and --version, read before
// the DOS switches.
#pragma once

#include <cstdio>

namespace vlm {

enum class HostOption { None, Help, Version };

// --help or --version as the first argument; anything else is left to the DOS switches.
HostOption hostOption(int argc, const char* const* argv);

// How to run the installer: the switches, the environment, the keys and the exit statuses.
void printUsage(std::FILE* out);
void printVersion(std::FILE* out);

} // namespace vlm
