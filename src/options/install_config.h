// The record of the user's choices, filled by the option dialogue and read by the
// installation loop and the configuration steps after it.
#pragma once

#include <cstdint>

namespace vlm {

struct InstallConfig {
    char sourceDrive;               // lower-case letter of the drive with the master disks
    char destinationPath[35];       // "c:\velmora": destination letter, colon, base directory
    std::uint32_t selection;        // SEL_ and OPT_ bits
    std::int32_t requiredKb;        // running estimate of the space needed, in Kb
    std::uint16_t destinationDepth; // number of backslashes in destinationPath
};

} // namespace vlm
