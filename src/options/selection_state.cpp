/*
 * Defines two zero-initialised variables, separate objects from the members of SelectionState.
 */
#include "options/selection_state.h"

namespace vlm {

std::uint32_t workingSelection = 0;
std::uint16_t windowsPending = 0;

} // namespace vlm
