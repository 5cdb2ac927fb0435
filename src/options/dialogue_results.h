// The option dialogue's results that the installation loop and the settings steps after it
// read: the dialogue hands them over as it returns (OptionDialogue::handOverResults), and
// nothing else in the dialogue writes them.
#pragma once

#include "containers/bitset.h"
#include "options/drives.h"
#include "options/windows_settings.h"

#include <cstdint>

namespace vlm {

// Highlighted lines of the option summary list (bit i - 1 for line i); the installation loop
// shows the list again with it.
extern BitSet16 summarySet;
// The Windows directory, without a trailing backslash.
extern char windowsDirectory[kDirectoryTextLength + 1];
// Bytes per cluster of the destination drive.
extern std::uint16_t clusterBytes;
// The editors for bitmaps, icons and cursors (texts from vlm::allocate that their user
// releases), or nullptr.
extern char* editorPaths[kEditorCount];
// 1: the prototyper reopens the last file; 0: it does not.
extern std::uint16_t autoOpen;
// 1: register the product's group with the Program Manager.
extern std::uint16_t updateProgramManager;

} // namespace vlm
