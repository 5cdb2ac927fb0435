/*
 * Picks the wording of a request for a larger terminal by trying ready-made forms from longest to
 * shortest, and splits the bare size over several lines when none of them fits.
 */
#include "platform/terminal/terminal_enlarge.h"

#include <algorithm>
#include <cstddef>

namespace vlm {

namespace {

std::string size(int columns, int rows) {
    return std::to_string(columns) + " x " + std::to_string(rows);
}

} // namespace

std::vector<std::string> enlargeRequest(int columns, int rows, int needColumns, int needRows) {
    // At least 1, so that the splitting loop below always advances.
    const std::size_t width = static_cast<std::size_t>(std::max(1, columns - 1));
    const std::string need = size(needColumns, needRows);
    const std::string now = size(columns, rows);
    const std::string forms[] = {
        "Please enlarge the terminal to at least " + need + " (it is " + now + " now)",
        "Enlarge the terminal to " + need + " (now " + now + ")",
        "Enlarge to " + need + " (now " + now + ")",
        need + " (now " + now + ")",
        "Enlarge to " + need,
        need,
    };
    // At 40 x 10 with 80 x 25 needed, width is 39: the second form takes 45 characters, the third
    // 32, so the third is returned.
    for (const std::string& form : forms)
        if (form.size() <= width) return {form};
    // Not even the size fits on one line: as much of it as the terminal shows.
    const std::string tight = std::to_string(needColumns) + "x" + std::to_string(needRows);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < tight.size() && static_cast<int>(lines.size()) < rows;
         at += width)
        lines.push_back(tight.substr(at, width));
    return lines;
}

} // namespace vlm
