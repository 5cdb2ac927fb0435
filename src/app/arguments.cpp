#include "app/arguments.h"

#include <cstring>

namespace vlm {

namespace {
// True when the argument has character c at one of the (0-based) positions from..to.
bool hasAt(const char* arg, char c, std::size_t from, std::size_t to) {
    std::size_t len = std::strlen(arg);
    for (std::size_t i = from; i <= to && i < len; ++i)
        if (arg[i] == c) return true;
    return false;
}
} // namespace

CommandLine parseArguments(int argc, const char* const* argv) {
    CommandLine line;
    if (argc < 2) return line;
    const char* first = argv[1];
    line.showConfiguration = argc > 2 || hasAt(first, '?', 0, 1);
    line.useBios = hasAt(first, 'b', 1, 2);
    line.monochrome = hasAt(first, 'm', 1, 2);
    return line;
}

} // namespace vlm
