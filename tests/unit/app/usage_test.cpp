#include "app/usage.h"

#include <gtest/gtest.h>

#include <vector>

namespace vlm {
namespace {

struct OptionCase {
    std::vector<const char*> args; // after the program name
    HostOption expected;
};

// Only the first argument, spelled exactly, is a host option; anything else is left to
// the DOS switches.
TEST(HostOptions, ReadBeforeTheDosSwitches) {
    const OptionCase cases[] = {
        {{}, HostOption::None},
        {{"--help"}, HostOption::Help},
        {{"--help", "x"}, HostOption::Help},
        {{"--version"}, HostOption::Version},
        {{"/b", "--help"}, HostOption::None},
        {{"--HELP"}, HostOption::None},
        {{"-help"}, HostOption::None},
        {{"--helpme"}, HostOption::None},
        {{"/?"}, HostOption::None},
        {{"-m"}, HostOption::None},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv{"vlmsetup"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(hostOption(static_cast<int>(argv.size()), argv.data()), c.expected)
            << (c.args.empty() ? "(none)" : c.args[0]);
    }
}

} // namespace
} // namespace vlm
