/*
 * Defines the two video globals, both zero until something sets them.
 */
#include "ui/program.h"

namespace vlm {

std::uint8_t savedVideoMode = 0;
std::uint16_t monochromeDisplay = 0;

} // namespace vlm
