// The option dialogue: the installer's screen, the welcome pages, and the selection passes
// that ask for the drives, the base directory, the memory models and every installable
// option while keeping a running space estimate, until the user confirms a selection.
#pragma once

#include "containers/bitset.h"
#include "options/install_config.h"
#include "ui/menu.h"

#include <cstdint>

namespace vlm {

// Highlighted lines of the option summary list: bit i - 1 for line i. Starts as {0, 1};
// emptied at the start of every selection pass. The installation loop shows the list again.
extern BitSet16 summarySet;
// The summary list as a display-only menu description (summaryLines, no key letters).
extern const MenuItems summaryMenu;

// Answers of askOption.
constexpr int kOptionNo = 0;
constexpr int kOptionYes = 1;
constexpr int kOptionYesCommon = 2; // Yes to option rows 1 and 3, which bring in SEL_COMMON

// Fills config with the drives, the destination path, the confirmed selection and the
// estimate. Returns only after a confirmed selection; every other way out ends the program.
void runOptionDialogue(InstallConfig& config);

// Shows question k of questionList (1 to 10 the option rows, 11 the final question) with its
// help text, and for option rows the figure in Kb, and answers kOptionNo, kOptionYes or, for
// rows 1 and 3, kOptionYesCommon.
int askOption(int k, std::int32_t figure);

} // namespace vlm
