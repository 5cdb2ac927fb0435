// The option mask bits and the bit numbers of their groups, by which the installer picks
// the archives of a selection and vlmpack checks a disk set.
#pragma once

#include <cstdint>

namespace vlm {

// Bits of InstallConfig::selection. Archive option masks use the same layout; an archive
// is installed when every bit of its mask is in the selection. Bits 20 to 31 are unused.
inline constexpr std::uint32_t SEL_WINDOWS_DIR = 0x00000001;   // Windows directory known
inline constexpr std::uint32_t SEL_COMMON = 0x00000002;        // shared by option rows 1 and 3
inline constexpr std::uint32_t OPT_DOS16 = 0x00000004;         // option row 1
inline constexpr std::uint32_t OPT_DOS32 = 0x00000008;         // option row 2
inline constexpr std::uint32_t OPT_OS2 = 0x00000010;           // option row 3
inline constexpr std::uint32_t OPT_EXTENDER286 = 0x00000020;   // option row 4
inline constexpr std::uint32_t OPT_WINDOWS = 0x00000040;       // option row 5
inline constexpr std::uint32_t OPT_LIBSRC = 0x00000080;        // option row 6
inline constexpr std::uint32_t OPT_DEBUGGER = 0x00000100;      // option row 7
inline constexpr std::uint32_t OPT_TOOLKIT = 0x00000200;       // option row 8
inline constexpr std::uint32_t OPT_NUMERIC = 0x00000400;       // option row 9
inline constexpr std::uint32_t OPT_HELP = 0x00000800;          // option row 10
inline constexpr std::uint32_t SEL_CONFIRMED = 0x00001000;     // final question answered Yes
inline constexpr std::uint32_t SEL_CPU286 = 0x00002000;        // 80286 or later
inline constexpr std::uint32_t SEL_CPU386 = 0x00004000;        // 80386 or later (with SEL_CPU286)
inline constexpr std::uint32_t SEL_MODEL_SMALL = 0x00008000;   // memory-model libraries
inline constexpr std::uint32_t SEL_MODEL_MEDIUM = 0x00010000;  //
inline constexpr std::uint32_t SEL_MODEL_COMPACT = 0x00020000; //
inline constexpr std::uint32_t SEL_MODEL_LARGE = 0x00040000;   //
inline constexpr std::uint32_t SEL_MODEL_VIRTUAL = 0x00080000; //

// Bit numbers used by the counting rule.
inline constexpr int kFirstPlatformBit = 2; // OPT_DOS16 .. OPT_WINDOWS are bits 2 to 6
inline constexpr int kLastPlatformBit = 6;
inline constexpr int kFirstAddOnBit = 7; // OPT_LIBSRC .. OPT_HELP are bits 7 to 11
inline constexpr int kLastAddOnBit = 11;
inline constexpr int kFirstModelBit = 15; // SEL_MODEL_SMALL .. SEL_MODEL_VIRTUAL
inline constexpr int kModelCount = 5;

} // namespace vlm
