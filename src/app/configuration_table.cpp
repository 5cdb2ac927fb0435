#include "app/configuration_table.h"

#include "options/option_table.h"

namespace vlm {

void printConfigurationTable(std::FILE* out) {
    std::fprintf(out, "VLMSETUP Version 3.00r5\nConfiguration:\n");
    for (int row = 0; row < kTableRows; ++row) {
        std::fprintf(out, "\nLine %d ", row);
        for (int col = 0; col < kTableColumns; ++col)
            std::fprintf(out, "%-d:%d\t", kbTable[row][col], archiveTable[row][col]);
    }
    // The table ends with a line break, so that the shell's prompt starts on a line of its own.
    std::fputc('\n', out);
    std::fflush(out);
}

} // namespace vlm
