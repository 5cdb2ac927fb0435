/*
 * Holds the storage and start values of the run's shared state.
 */
#include "app/program.h"

namespace vlm {

char* installerTitle = nullptr;
std::uint8_t savedVideoMode = 0;
std::uint16_t monochromeDisplay = 0;
std::uint16_t crcErrorSeen = 0;

} // namespace vlm
