#include "app/usage.h"

#include <gtest/gtest.h>

#include <vector>

namespace vlm {
namespace {

struct OptionCase {
    std::vector<const char*> args; // after the program name
    HostOption expected;
};

// Every word beginning with "--" before a lone "--" is a long option wherever it stands, and
// the first decides; one that is not --help or --version is a usage error. Words of one
// hyphen, slashes and everything from "--" on are left to the DOS switches.
TEST(HostOptions, ReadBeforeTheDosSwitches) {
    const OptionCase cases[] = {
        {{}, HostOption::None},
        {{"--help"}, HostOption::Help},
        {{"--help", "x"}, HostOption::Help},
        {{"--version"}, HostOption::Version},
        {{"/b", "--help"}, HostOption::Help},
        {{"/b", "--version"}, HostOption::Version},
        {{"--HELP"}, HostOption::Unknown},
        {{"--helpme"}, HostOption::Unknown},
        {{"--help=yes"}, HostOption::Unknown},
        {{"--frob"}, HostOption::Unknown},
        {{"/m", "--frob"}, HostOption::Unknown},
        {{"--frob", "--help"}, HostOption::Unknown},
        {{"--help", "--frob"}, HostOption::Help},
        {{"--"}, HostOption::None},
        {{"--", "--frob"}, HostOption::None},
        {{"--", "--help"}, HostOption::None},
        {{"-help"}, HostOption::None},
        {{"-"}, HostOption::None},
        {{"/?"}, HostOption::None},
        {{"-m"}, HostOption::None},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv{"vlmsetup"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(hostOption(static_cast<int>(argv.size()), argv.data()), c.expected)
            << (c.args.empty() ? "(none)" : c.args[0]) << (c.args.size() > 1 ? " ..." : "");
    }
}

} // namespace
} // namespace vlm
