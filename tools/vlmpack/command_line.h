// vlmpack's command line, read by the GNU conventions: the command and its operands in any
// order with the options, long options as --name or --name=value, short ones clustered
// (-qv), and everything after a lone "--" an operand.
#pragma once

#include "archive/lzhuf_encoder.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vlm::pack {

enum class Command { None, Build, List, Test, Extract };

enum class Verbosity { Quiet, Normal, Verbose };

struct Invocation {
    Command command = Command::None;
    std::vector<std::string> operands; // after the command word
    Verbosity verbosity = Verbosity::Normal;
    LzhufParse parse = kDefaultParse;
    unsigned imageKb = 0;         // build --images SIZE; 0 for none
    bool allowIncomplete = false; // build: a set the installer cannot finish is kept
    bool force = false;           // build: replace OUTDIR; extract: replace files
    unsigned jobs = 0;            // build -j: members compressed at once; 0 when not given
};

// The most jobs -j takes.
constexpr unsigned kMaxJobs = 256;

enum class Parsed {
    Run,        // the command in the invocation
    Help,       // print the usage on standard output, status 0
    Version,    // print the version, status 0
    UsageError, // `error` says in one line what was wrong, status 2
};

// Reads argv[1..argc-1]. A usage error is the first thing found wrong.
Parsed parseCommandLine(int argc, const char* const* argv, Invocation& invocation,
                        std::string& error);

void printUsage(std::FILE* out);
// "vlmpack: ERROR" and the line that says where to read the usage.
void printUsageError(std::FILE* out, const std::string& error);

} // namespace vlm::pack
