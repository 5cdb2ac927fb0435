// The record of the user's choices, filled by the option dialogue and read by the
// installation loop and the configuration steps after it: everything they use of what the
// user chose comes through it.
#pragma once

#include "containers/bitset.h"

#include <cstdint>

namespace vlm {

// Room of the texts below, their terminators included.
constexpr int kWindowsDirectoryBytes = 31;
constexpr int kEditorPathBytes = 72;

struct InstallConfig {
    char sourceDrive;               // lower-case letter of the drive with the master disks
    char destinationPath[35];       // "c:\velmora": destination letter, colon, base directory
    std::uint32_t selection;        // SEL_ and OPT_ bits
    std::int32_t requiredKb;        // running estimate of the space needed, in Kb
    std::uint16_t destinationDepth; // number of backslashes in destinationPath

    // The Windows directory without a trailing backslash; archives whose option mask has
    // bit 0 set install there, and the settings files are written there.
    char windowsDirectory[kWindowsDirectoryBytes];
    // Bytes per cluster of the destination drive (never 0 once the dialogue measured it).
    std::uint16_t clusterBytes;
    // Highlighted lines of the option summary list (bit i - 1 for line i).
    BitSet16 summarySet{0};
    // The editors for bitmaps, icons and cursors that the prototyper is told of; an empty
    // text leaves its entry as it is.
    char editorPaths[3][kEditorPathBytes];
    // 0: the prototyper is told not to reopen its last file.
    std::uint16_t autoOpen;
    // 1: the product's group is registered with the Program Manager.
    std::uint16_t updateProgramManager;
};

} // namespace vlm
