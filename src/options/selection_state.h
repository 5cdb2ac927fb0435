// The state of one selection pass that the dialogue shares with its stages: the selection
// being built and the flag that says the Windows settings are still to be asked. The
// memory-model menu sets and clears the model bits, and the Windows settings stage sets
// SEL_WINDOWS_DIR and clears windowsPending. The dialogue clears both at the start of a
// pass and copies workingSelection into InstallConfig::selection at its end.
#pragma once

#include <cstdint>

namespace vlm {

struct SelectionState {
    // The selection being built in the current pass (SEL_ and OPT_ bits).
    std::uint32_t workingSelection = 0;
    // 1 until the Windows settings stage has run in this pass.
    std::uint16_t windowsPending = 0;
};

} // namespace vlm
