#include "options/dialogue_results.h"

namespace vlm {

BitSet16 summarySet(3);
char windowsDirectory[kDirectoryTextLength + 1] = "c:\\windows                    ";
std::uint16_t clusterBytes = 0;
char* editorPaths[kEditorCount] = {nullptr, nullptr, nullptr};
std::uint16_t autoOpen = 0;
std::uint16_t updateProgramManager = 0;

} // namespace vlm
