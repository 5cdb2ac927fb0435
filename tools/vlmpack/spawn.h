// Host programs that vlmpack runs (mkfs.fat and mcopy), started with an argument vector and
// no shell, so that no path or name in a manifest is ever read as a command.
#pragma once

#include <string>
#include <vector>

namespace vlm::pack {

// The full path of a program on PATH or in the system directories Debian puts mkfs.fat in;
// "" when it is not installed.
std::string findProgram(const std::string& name);

// Runs args[0] (found by findProgram) with its standard output dropped and its standard
// error passed on, and waits for it. True when it ran and exited with status 0; otherwise
// `error` says why.
bool runProgram(const std::vector<std::string>& args, std::string& error);

} // namespace vlm::pack
