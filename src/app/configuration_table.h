// The configuration table that the command line asks for with `?`.
#pragma once

#include <cstdio>

namespace vlm {

// Prints the banner and both size tables, a "\nLine %d " row per table row with a
// "%-d:%d\t" pair (Kb and archives) per column; no line break after the last row.
void printConfigurationTable(std::FILE* out);

} // namespace vlm
