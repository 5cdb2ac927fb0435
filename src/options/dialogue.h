// The option dialogue: the installer's screen, the welcome pages, and the selection passes
// that ask for the drives, the base directory, the memory models and every installable
// option while keeping a running space estimate, until the user confirms a selection.
#pragma once

#include "containers/bitset.h"
#include "options/drives.h"
#include "options/install_config.h"
#include "options/models.h"
#include "options/option_estimate.h"
#include "options/selection_state.h"
#include "options/windows_settings.h"
#include "ui/menu.h"

#include <cstdint>

namespace vlm {

// The summary list as a display-only menu description (summaryLines, no key letters).
extern const MenuItems summaryMenu;

// The dialogue and everything it keeps while it runs: the drives and directories, the model
// menu, the Windows settings, the state of the current selection pass and the summary
// highlights. One object serves one run of the dialogue.
class OptionDialogue {
  public:
    // Fills config with the drives, the destination path, the confirmed selection and the
    // estimate. Returns only after a confirmed selection; every other way out ends the
    // program.
    void run(InstallConfig& config);
    // Hands over to config what the installation and the settings steps after it use of the
    // dialogue's results besides the fields that run fills: the summary highlights, the
    // Windows directory, the cluster size and the Windows tool settings (the editor texts
    // are copied into the record and released here). The one place the dialogue's results
    // leave it.
    void handOverResults(InstallConfig& config);

    DriveChoice drives;
    ModelMenu models;
    WindowsSettings windows;
    SelectionState pass;
    // Highlighted lines of the option summary list: bit i - 1 for line i. Starts as {0, 1};
    // emptied at the start of every selection pass.
    BitSet16 summarySet{3};
};

// A fresh OptionDialogue: run, then handOverResults into the same record.
void runOptionDialogue(InstallConfig& config);

// Shows question k of questionList (1 to 10 the option rows, 11 the final question) with its
// help text, and for option rows the figure in Kb, and answers No, Yes or, for rows 1 and 3,
// YesCommon.
OptionAnswer askOption(int k, std::int32_t figure);

} // namespace vlm
