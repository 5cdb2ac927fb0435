// The conventions of a Unix command around the installer: the long options --help and
// --version, read before the DOS switches, and a usage error for any other long option.
#pragma once

#include <cstdio>

namespace vlm {

enum class HostOption { None, Help, Version, Unknown };

// Every argument before a lone "--" that begins with "--" is a long option, wherever it
// stands; the first one decides: --help, --version, or Unknown for any other (a usage
// error). Without one, all the arguments ("--" included) are left to the DOS switches.
HostOption hostOption(int argc, const char* const* argv);

// The usage error of an unknown long option: its name, and where to read the usage.
void printUnknownOption(std::FILE* out, int argc, const char* const* argv);

// How to run the installer: the switches, the environment, the keys and the exit statuses.
void printUsage(std::FILE* out);
void printVersion(std::FILE* out);

} // namespace vlm
