// The disk set's size tables: for each option mask, the Kb its archives take and the number
// of archives it asks for. The counting rule that reads them is the option dialogue's
// (options/option_table.h).
#pragma once

#include <cstdint>

namespace vlm {

// The size tables: 12 rows by 6 columns, sizes in Kb and numbers of archives.
//  row 0: column 0 SEL_COMMON, column j the platform bit j + 1;
//  rows 1-5: add-on bit row + 6, column 0 its base amount, column j its extra with
//            platform bit j + 1;
//  row 6: OPT_DOS16 on a 286 and on a 386, OPT_DEBUGGER on a 286 and on a 386;
//  rows 7-11: one memory model (Small .. Virtual), column j for platform bit j + 1.
inline constexpr int kTableRows = 12;
inline constexpr int kTableColumns = 6;
using SizeTable = std::int16_t[kTableRows][kTableColumns];
extern const SizeTable kbTable;
extern const SizeTable archiveTable;

// Kb counted for every installation, whatever is chosen.
inline constexpr std::int32_t BASE_KB = 160;

} // namespace vlm
