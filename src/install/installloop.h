// The installation loop: builds the installation screen, installs the readme archive,
// asks for the master disks in any order and installs every needed archive found on them
// (through a local copy on the hard disk when there is room), then runs the Windows
// finishing steps and waits for Escape.
#pragma once

#include <cstdint>

namespace vlm {

struct InstallConfig;

// Length in bytes of the archive being read (of the floppy's file, also while a local copy
// is read).
extern std::uint32_t currentArchiveSize;
// Option mask of the archive being installed; bit 0: it installs into the Windows directory.
extern std::uint32_t archiveOptionMask;
// 1 while currentArchive is the local copy.
extern std::uint16_t localCopyInUse;

// Buffer of the archive streams and of the copy.
constexpr int kArchiveBufferBytes = 16384;
// The disk notice: shown only when its file has 1 to 199 bytes and it wraps into at most
// seven lines of 33 characters.
constexpr int kNoticeLimit = 200;
constexpr int kNoticeWidth = 33;
constexpr int kNoticeBreakLimit = 7;

inline constexpr const char* kHelpText =
    " This window is used to display the\n directory tree created by VLMSETUP.\n\n It can "
    "also be used to examine\n available readme files while the\n system is installing.\n "
    "Clicking on the title of this window\n or typing 'r' will switch between\n "
    "displays.\n\n You may insert your disks in any\n order when requested.\n\n Installing "
    "readme files ...\n";
inline constexpr const char* kNoArchivesText =
    " No Velmora archives (*.vlm)\n found on this disk.\n Press any key";

// Wraps a disk notice in place: line feeds become spaces, and a line feed replaces the last
// space at or before the 34th character of each line. False when the text cannot be
// wrapped (no such space, or a seventh line break would be needed).
bool wrapNoticeText(char* text);

// Runs the installation for the user's choices. Returns after the user pressed Escape on
// the completion message; every other way out ends the program.
void runInstallation(InstallConfig& config);

} // namespace vlm
