// vlmpack: builds, lists, tests and extracts the master disks of the installer.
#include "command_line.h"
#include "commands.h"
#include "host_files.h"
#include "images.h"
#include "interrupt.h"
#include "ordered_jobs.h"
#include "report.h"

#include "platform/jobs.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

using namespace vlm::pack;

// Members expanded at once by test and extract: -j, or by default the cores the process may
// run on, as many as the installer takes by default.
unsigned expansionJobs(const Invocation& in) {
    return in.jobs ? in.jobs : std::min(vlm::usableCores(), vlm::kDefaultJobsCap);
}

int run(const Invocation& in, Report& report) {
    const std::vector<std::string>& args = in.operands;
    switch (in.command) {
    case Command::Build: {
        BuildOptions options;
        options.manifestPath = args[0];
        options.outDir = args[1];
        options.parse = in.parse;
        options.imageKb = in.imageKb;
        options.allowIncomplete = in.allowIncomplete;
        options.replace = in.force;
        // By default as many jobs as the CPUs the process may run on.
        options.jobs = in.jobs ? in.jobs : std::min(vlm::usableCores(), kMaxJobs);
        return buildCommand(options, report);
    }
    case Command::List:
        return listCommand(args[0], report);
    case Command::Test:
        // One archive is tested alone; directories and images make a disk set.
        if (args.size() == 1 && !isDirectory(args[0]) && !isDiskImage(args[0]))
            return testCommand(args[0], report, expansionJobs(in));
        return testDiskSetCommand(args, report, expansionJobs(in));
    case Command::Extract:
        return extractCommand(args[0], args[1], in.force, report, expansionJobs(in));
    case Command::None:
        break;
    }
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    catchInterrupts();
    Invocation invocation;
    std::string error;
    switch (parseCommandLine(argc, argv, invocation, error)) {
    case Parsed::Help:
        printUsage(stdout);
        return 0;
    case Parsed::Version:
        std::printf("vlmpack %s\n", VLM_PROGRAM_VERSION);
        return 0;
    case Parsed::UsageError:
        printUsageError(stderr, error);
        return 2;
    case Parsed::Run:
        break;
    }
    int status = 0;
    {
        Report report(invocation.verbosity);
        status = run(invocation, report);
    }
    std::fflush(stdout);
    if (interruptSignal()) endByInterrupt();
    return status;
}
