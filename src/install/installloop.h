// The installation loop: builds the installation screen, installs the readme archive,
// asks for the master disks in any order and installs every needed archive found on them
// (through a local copy on the hard disk when there is room), then runs the Windows
// finishing steps and waits for Escape.
#pragma once

#include "archive/lzhuf.h"
#include "display/readme_registry.h"
#include "display/tree.h"
#include "install/archive_in_hand.h"
#include "install/extract.h"
#include "install/seen_archives.h"
#include "platform/dos/dos.h"

#include <cstdint>

namespace vlm {

struct InstallConfig;
class FrameWindow;
class InstallDisplay;
class Menu;
class MessageWindow;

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

// What the run sequence tells the user after the installation.
struct InstallOutcome {
    std::uint16_t crcErrorSeen = 0;      // a checksum failure was passed over
    std::uint16_t filesNotInstalled = 0; // members were passed over for what was in their way
};

// One run of the installation loop for the user's choices: the screen, the archives met,
// the archive in hand with its local copy, the decoder and the extraction, all for the
// length of the run.
class InstallationLoop {
  public:
    explicit InstallationLoop(InstallConfig& config);
    ~InstallationLoop();
    InstallationLoop(const InstallationLoop&) = delete;
    InstallationLoop& operator=(const InstallationLoop&) = delete;

    // Set-up, the readme archive, the disks, completion. Returns after the user pressed
    // Escape on the completion message; every other way out ends the program.
    void run();
    InstallOutcome outcome() const {
        return InstallOutcome{extraction.crcErrorSeen, extraction.filesNotInstalled};
    }

    // Room of the path of the disk being worked on (pattern, notice, archive).
    static constexpr int kPathBytes = 128;

    // The archive numbers met in this run.
    SeenArchives seenArchives;
    // The open archive (currentArchive, currentArchiveSize, archiveOptionMask) and its local
    // copy (localCopyPath, localCopyStream, localCopyInUse).
    ArchiveInHand archive;
    // The run's decoder; its storage lives from the set-up to the completion.
    LzhufDecoder decoder;
    // The members' extraction: installedBytes, overwriteAll, crcErrorSeen and the rest.
    Extraction extraction;

  private:
    enum class State { Prompt, PromptDirect, Scan, Archive, Next, Done };

    void setUp();
    void readmeStep();
    void diskLoop();
    void completion();

    State scan();
    State archiveStep();
    State next();
    State noArchives();
    bool installReadme(bool quietly);
    void lateReadme();
    void showDiskNotice();
    void releaseDiskNotice();
    void makeLocalCopy();
    void copyArchive(char* path, Stream* copy);
    void extractArchive(const char* directory);
    void backToFloppy();

    InstallConfig& config_;
    std::int16_t archivesRemaining_ = 0;
    std::uint16_t diskNotNeeded_ = 0;
    // Of the disk being scanned: an archive met before in this run, one met for the first
    // time.
    std::uint16_t metAgain_ = 0;
    std::uint16_t metNew_ = 0;
    std::uint16_t readmePresent_ = 0;
    char* notice_ = nullptr;
    MessageWindow* noticeWindow_ = nullptr;
    char path_[kPathBytes] = {};
    dos::FindData match_;

    // The readme files the readme archive brought, and the directories filled so far; the
    // display shows both.
    ReadmeRegistry readmes_;
    DirectoryTree dirTree_;
    Menu* summary_ = nullptr;
    InstallDisplay* display_ = nullptr;
    FrameWindow* status_ = nullptr;
    FrameWindow* installed_ = nullptr;
};

// Runs the installation for the user's choices (one InstallationLoop) and answers what the
// user is told after it.
InstallOutcome runInstallation(InstallConfig& config);

} // namespace vlm
