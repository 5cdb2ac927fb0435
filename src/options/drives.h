// Where to install from and to: the drive menus, the directory entry with its path check,
// the destination path with its creation, the destination's free space and cluster size,
// and the search of PATH for a file.
#pragma once

#include "containers/bitset.h"
#include "options/install_config.h"
#include "ui/menu.h"

#include <cstdint>
#include <optional>

namespace vlm {

// Characters of the base and Windows directory texts (each has one more for the terminator).
constexpr int kDirectoryTextLength = 30;
// Room of availableText.
constexpr int kAvailableTextBytes = 24;
// Tone given before a drive question and when the directory entry opens.
constexpr int kPromptBeepDivisor = 0x533;

// "A:", "B:", "C:", "D:", "E:- Z: ..." and the 22 entries "E:" to "Z:".
extern const MenuItems driveMenu;
extern const MenuItems extraDriveMenu;

// Prompts by index, for selectDrive and editDirectory.
constexpr int kSourcePrompt = 0;
constexpr int kDestinationPrompt = 1;
constexpr int kBaseDirectoryPrompt = 2;
constexpr int kWindowsDirectoryPrompt = 3;
extern const char* const promptTexts[4];

// The editing help shown beside every path entry.
inline constexpr const char* kEditingHelp =
    "INS Toggles insert/overtype mode\nHOME Moves to start of text\nEND  Moves to end of "
    "text\nCTRL/HOME Deletes to the left\nCTRL/END  Deletes to the right\nDEL Deletes current "
    "character";

// Edits a 30-character directory text in place under prompt promptIndex until the path
// check accepts it; startOffset is where the cursor starts. The text is edited without
// the blanks that pad it; leading blanks are removed.
void editDirectory(char* text, int promptIndex, int startOffset);

// The directory of the first PATH element holding fileName, without a trailing backslash
// (a drive root gives "C:"), as a text from vlm::allocate that the caller releases; nullptr
// when PATH is unset or no element holds the file. Out of memory ends the program.
char* findOnPath(const char* fileName);

// Removes leading white space in place.
void trimLeading(char* text);

// Creates each missing directory of the path, from the drive's root down. true when the
// last is there: created, or codes 5 and 80 for a name that is a directory; false after the
// warning "Unable to create directory " and the directory that could not be made (a file
// of that name included).
bool createDestinationDirectory(const char* destinationPath);

// Where to install from and to, as the option dialogue keeps it across its selection passes:
// the choosable entries of the two drive menus, the base directory typed, and the
// destination's cluster size and free-space text.
class DriveChoice {
  public:
    // Makes every entry of both drive menus choosable again (start of a selection pass).
    void enableDriveMenus();

    // Asks for a drive with the drive menu at (row, col): answers 1 to 26 for A: to Z:, or
    // nothing to ask again (Escape; in the first menu only after the exit question was
    // declined). The chosen entry is made unchoosable for the next question.
    std::optional<std::int16_t> selectDrive(const char* prompt, int row, int col);

    // The whole question for one drive as the dialogue asks it: a beep, then selectDrive
    // with promptTexts[promptIndex] at row 7 and column (prompt length / 2) - 3 until a
    // drive is chosen; then A: and B: are made unchoosable. Answers the drive number (1 = A).
    std::int16_t askDrive(int promptIndex);

    // destinationPath = letter, ':', a '\' unless baseDirectory starts with one,
    // baseDirectory; config.destinationDepth = its number of backslashes.
    void buildDestinationPath(InstallConfig& config, char letter) const;
    // Free bytes of the drive (1 = A), with clusterBytes and availableText set from it; an
    // inaccessible drive ends the program with "Drive access Error".
    std::uint32_t readDestinationSpace(int drive);
    // The three steps for the destination letter after the base directory was edited: the
    // path, its directories, the space. false when a directory could not be created (the
    // pass restarts), otherwise true with freeBytes set.
    bool prepareDestination(InstallConfig& config, char letter, std::uint32_t& freeBytes);

    // The base directory typed by the user; initially "\velmora" padded with blanks to 30.
    // It keeps the last text typed across selection passes.
    char baseDirectory[kDirectoryTextLength + 1] = "\\velmora                      ";
    // Bytes per cluster of the destination drive.
    std::uint16_t clusterBytes = 0;
    // The destination's free space as formatKb writes it.
    char availableText[kAvailableTextBytes] = {};
    // Choosable entries of the drive menu (bit i - 1 for entry i) and of the E: to Z:
    // menu; empty until enableDriveMenus fills them at each pass.
    BitSet32 driveMenuSet{0};
    BitSet32 extraDriveMenuSet{0};
};

} // namespace vlm
