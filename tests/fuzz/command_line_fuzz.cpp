// libFuzzer target: the installer's command line. The input is its arguments after the
// program name, separated by NUL bytes (an empty input is no argument at all).
// Oracles, from the rules of the command line: two or more arguments, or "?" as the first
// or second character of the first, ask for the configuration table; "b" as the second or
// third character of the first argument sends the screen through the BIOS and "m" there
// makes it monochrome; letters count in lower case only and the first character is never
// looked at for them; only characters that are there count. The first argument beginning
// with "--" before a lone "--" is the host's option (--help, --version, or a usage error).
#include "app/arguments.h"
#include "app/usage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void finding(const char* what, const std::string& first) {
    std::fprintf(stderr, "command line oracle: %s (first argument \"%s\")\n", what, first.c_str());
    std::abort();
}

// The character at a position of an argument, or 0 when the argument is shorter.
char at(const std::string& arg, std::size_t i) {
    return i < arg.size() ? arg[i] : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    if (size > 0) {
        const std::string text(reinterpret_cast<const char*>(data), size);
        std::size_t i = 0;
        for (;;) {
            const std::size_t j = text.find('\0', i);
            args.push_back(text.substr(i, j - i));
            if (j == std::string::npos) break;
            i = j + 1;
        }
    }
    std::vector<const char*> argv = {"vlmsetup"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size()) - 1;

    const vlm::CommandLine line = vlm::parseArguments(argc, argv.data());
    const std::string first = args.empty() ? "" : args[0];
    const bool table =
        args.size() >= 2 || (!args.empty() && (at(first, 0) == '?' || at(first, 1) == '?'));
    const bool bios = !args.empty() && (at(first, 1) == 'b' || at(first, 2) == 'b');
    const bool mono = !args.empty() && (at(first, 1) == 'm' || at(first, 2) == 'm');
    if (line.showConfiguration != table) finding("the configuration table asked otherwise", first);
    if (line.useBios != bios) finding("the BIOS route chosen otherwise", first);
    if (line.monochrome != mono) finding("monochrome chosen otherwise", first);

    // The first argument before a lone "--" that begins with "--" is the host's option:
    // --help, --version, or a usage error for any other.
    vlm::HostOption expected = vlm::HostOption::None;
    for (const std::string& a : args) {
        if (a == "--") break;
        if (a.compare(0, 2, "--") != 0) continue;
        expected = a == "--help"      ? vlm::HostOption::Help
                   : a == "--version" ? vlm::HostOption::Version
                                      : vlm::HostOption::Unknown;
        break;
    }
    if (vlm::hostOption(argc, argv.data()) != expected)
        finding("the host option read otherwise", first);
    return 0;
}
