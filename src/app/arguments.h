// The command line: one optional switch argument.
#pragma once

namespace vlm {

struct CommandLine {
    bool showConfiguration = false; // print the configuration table and exit with status 1
    bool useBios = false;           // screen output through the video BIOS
    bool monochrome = false;        // monochrome attributes throughout
};

// Reads the arguments after the program name. `?` as the first or second character of
// the first argument, or two or more arguments, ask for the configuration table; `b` and
// `m` as the second or third character choose BIOS output and monochrome. Letters are
// case-sensitive and the first character is never tested for `b` or `m`.
CommandLine parseArguments(int argc, const char* const* argv);

} // namespace vlm
