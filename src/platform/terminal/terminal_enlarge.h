// The request to enlarge a terminal too small for the page, fitted to that terminal: one
// line, the whole sentence where it fits, else the longest shorter form that does, so that
// the sizes it names are never cut off.
#pragma once

#include <string>
#include <vector>

namespace vlm {

// The request's lines for a terminal of `columns` x `rows` cells that must show
// `needColumns` x `needRows`: one line of at most `columns` - 1 characters (the last column
// stays free); only a terminal too narrow for "80 x 25" gets that size over several lines
// (at most `rows`).
std::vector<std::string> enlargeRequest(int columns, int rows, int needColumns, int needRows);

} // namespace vlm
