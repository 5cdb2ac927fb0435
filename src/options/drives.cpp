/*
 * Asks for drives and directories and turns the answers into a destination that exists and has
 * been measured. A drive question yields a number and narrows the menus for the next question; the
 * directory editor changes the caller's text in place. prepareDestination then joins letter and
 * base directory, creates the path and reads its free space, in that order. The menu sets carry
 * over from one question to the next, so enableDriveMenus has to run before the first question of
 * a pass.
 */
#include "options/drives.h"

#include "options/format_kb.h"
#include "options/pathname.h"
#include "platform/dos/dos.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/console.h"
#include "ui/event.h"
#include "ui/exits.h"
#include "ui/lineedit.h"

#include <cstring>
#include <string>

namespace vlm {

// The order must match the prompt index constants from kSourcePrompt to kWindowsDirectoryPrompt.
const char* const promptTexts[4] = {
    "Select Source Drive",
    "Select Destination Drive",
    "Enter Base Directory name to install into :",
    "Unable to locate the MS WINDOWS sub-directory.\nEnter the DRIVE and PATH of a directory to "
    "use:",
};

namespace {

constexpr const char* kPressEnterText = "Press enter or click with mouse";
constexpr const char* kCreateFailedText = "Unable to create directory ";
constexpr int kAccessDenied = 5, kFileExists = 80;

// True when a directory search finds the path as a directory.
bool isDirectory(const char* path) {
    // These attributes widen the search to hidden, system and directory entries but do not exclude
    // ordinary files, so the attribute found is tested as well.
    constexpr unsigned kEveryEntry = dos::kAttrDirectory | dos::kAttrHidden | dos::kAttrSystem;
    dos::FindData found;
    return dos::findFirst(path, kEveryEntry, found) == 0 && (found.attrib & dos::kAttrDirectory);
}

// Creates one directory; true when it is there afterwards. "Access denied" and "file
// exists" mean the directory is already there only when the name is a directory; a file of
// that name is nothing to install into.
bool directoryMade(const char* path) {
    const int code = dos::makeDirectory(path);
    return code == 0 || ((code == kAccessDenied || code == kFileExists) && isDirectory(path));
}

constexpr const char* kDriveAccessText = "Drive access Error";
constexpr int kMoreDrivesEntry = 5;
constexpr int kExtraDriveCount = 22; // E: to Z:

const char* const driveTexts[5] = {"A:", "B:", "C:", "D:", "E:- Z: ..."};
// Keys and texts run in parallel: entry i of one belongs to entry i of the other, here and in the
// second menu.
const std::uint16_t driveKeys[5] = {menuKey('A', 0), menuKey('B', 0), menuKey('C', 0),
                                    menuKey('D', 0), menuKey('E', 0)};

const char* const extraDriveTexts[kExtraDriveCount] = {
    "E:", "F:", "G:", "H:", "I:", "J:", "K:", "L:", "M:", "N:", "O:",
    "P:", "Q:", "R:", "S:", "T:", "U:", "V:", "W:", "X:", "Y:", "Z:"};
const std::uint16_t extraDriveKeys[kExtraDriveCount] = {
    menuKey('E', 0), menuKey('F', 0), menuKey('G', 0), menuKey('H', 0), menuKey('I', 0),
    menuKey('J', 0), menuKey('K', 0), menuKey('L', 0), menuKey('M', 0), menuKey('N', 0),
    menuKey('O', 0), menuKey('P', 0), menuKey('Q', 0), menuKey('R', 0), menuKey('S', 0),
    menuKey('T', 0), menuKey('U', 0), menuKey('V', 0), menuKey('W', 0), menuKey('X', 0),
    menuKey('Y', 0), menuKey('Z', 0)};

// The field of the directory entry and its frame.
constexpr int kFieldRow = 13, kFieldCol = 17;
// One row and one column outside the field, so that the edited text lands just within the frame's
// border.
constexpr int kFrameRow = 12, kFrameCol = 16;
constexpr int kHelpRow = 15, kHelpCol = 3;
constexpr int kPromptRow = 8, kPromptCol = 3;

void checkWidget(int status) {
    if (status) fatalOutOfMemory();
}

// A text of blanks alone becomes empty.
void dropTrailingBlanks(char* text) {
    std::size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') --length;
    text[length] = '\0';
}

} // namespace

const MenuItems driveMenu{5, driveTexts, driveKeys};
const MenuItems extraDriveMenu{kExtraDriveCount, extraDriveTexts, extraDriveKeys};

// All 32 bits are set, which covers the 5 entries of one menu and the 22 of the other.
void DriveChoice::enableDriveMenus() {
    driveMenuSet = BitSet32(0xFFFFFFFFu);
    extraDriveMenuSet = BitSet32(0xFFFFFFFFu);
}

// Works in up to two stages: the first menu answers A: to D: directly, and its fifth entry leads
// to a second menu for the rest. The inner scope ends the first menu and its prompt before the
// second pair is built, while the hint box stays for both.
std::optional<std::int16_t> DriveChoice::selectDrive(const char* prompt, int row, int col) {
    MessageWindow pressBox(nullptr, 3, 43, noticeScheme, kPressEnterText);
    checkWidget(pressBox.status);
    MenuResult entry;
    {
        MessageWindow promptBox(nullptr, 7, 25, noticeScheme, prompt);
        checkWidget(promptBox.status);
        Menu menu(nullptr, row, col, menuScheme, driveMenuSet, driveMenu);
        checkWidget(menu.status);
        entry = menu.run();
        // Asked while the menu still exists. Control comes back only when the user declines to
        // leave, and the test after the scope then reports that no drive was chosen.
        if (entry.isCancelled()) confirmExit();
    }
    if (entry.isCancelled()) return std::nullopt;
    if (entry.item == kMoreDrivesEntry) {
        MessageWindow promptBox(nullptr, 8, 16, noticeScheme, prompt);
        checkWidget(promptBox.status);
        Menu menu(nullptr, 0, col + 4, menuScheme, extraDriveMenuSet, extraDriveMenu);
        checkWidget(menu.status);
        const MenuResult extra = menu.run();
        // Escape here skips the exit question; the caller simply starts again from the first menu.
        if (extra.isCancelled()) return std::nullopt;
        // Entry 1 is E:, so it clears bit 0 and answers 1 + 4 = 5; entry 22, Z:, answers 26.
        extraDriveMenuSet.remove(static_cast<std::uint16_t>(extra.item - 1));
        return static_cast<std::int16_t>(extra.item + 4);
    }
    // Only the single drives are struck out. The fifth entry stays choosable, so that another
    // drive from E: on can still be reached.
    if (entry.item >= 1 && entry.item <= 4)
        driveMenuSet.remove(static_cast<std::uint16_t>(entry.item - 1));
    return static_cast<std::int16_t>(entry.item);
}

std::int16_t DriveChoice::askDrive(int promptIndex) {
    const char* prompt = promptTexts[promptIndex];
    // Places the menu near the middle of the prompt: "Select Source Drive" has 19 characters,
    // giving 9 - 3 = column 6.
    const int col = static_cast<int>(std::strlen(prompt)) / 2 - 3;
    beep(kPromptBeepDivisor);
    std::optional<std::int16_t> drive;
    do drive = selectDrive(prompt, 7, col);
    while (!drive);
    // Done after the choice, so A: and B: can be picked in the first question of a pass but not in
    // a later one.
    driveMenuSet.remove(0);
    driveMenuSet.remove(1);
    return *drive;
}

// The buffer must hold kDirectoryTextLength characters and the terminator, since the editor may
// fill it to that length. The console attribute is switched for the editing and put back once a
// path is accepted.
void editDirectory(char* text, int promptIndex, int startOffset) {
    const int savedAttr = getConsoleAttr();
    setConsoleAttr(noticeScheme.normal);
    {
        char blanks[kDirectoryTextLength + 1];
        std::memset(blanks, ' ', kDirectoryTextLength);
        blanks[kDirectoryTextLength] = '\0';
        MessageWindow help(nullptr, kHelpRow, kHelpCol, messageScheme, kEditingHelp);
        checkWidget(help.status);
        // The message is 30 blanks, which makes the frame exactly as wide as the field.
        MessageWindow frame(nullptr, kFrameRow, kFrameCol, noticeScheme, blanks);
        checkWidget(frame.status);
        MessageWindow promptBox(nullptr, kPromptRow, kPromptCol, noticeScheme,
                                promptTexts[promptIndex]);
        checkWidget(promptBox.status);
        PathName path;
        beep(kPromptBeepDivisor);
        cursorShow();
        LineEditor editor(kDirectoryTextLength, 0);
        // The editor takes the text without the blanks that pad it to the field's width, so
        // that insert mode has room; the field shows them all the same.
        dropTrailingBlanks(text);
        // A rejected text is kept as typed, so the user corrects it instead of starting over.
        // Leading blanks go before the check, so the accepted text is the one the caller keeps.
        do {
            EventQueue::hideMouse();
            setCursorPos(kFieldRow, kFieldCol + startOffset);
            placeHardwareCursor();
            EventQueue::showMouse();
            editor.edit(kFieldRow, kFieldCol, text, 1, startOffset);
            trimLeading(text);
        } while (path.parse(text) != kPathAccepted);
        cursorHide();
        setConsoleAttr(savedAttr);
        path.releaseTexts();
    }
}

// With letter 'c', "\velmora" gives "c:\velmora" and depth 1, while "tools\velmora" gets a
// backslash put in front and gives "c:\tools\velmora" and depth 2.
void DriveChoice::buildDestinationPath(InstallConfig& config, char letter) const {
    char* out = config.destinationPath;
    std::size_t at = 0;
    out[at++] = letter;
    out[at++] = ':';
    if (baseDirectory[0] != '\\') out[at++] = '\\';
    // Leaves a place for the terminator: 35 - 1 - 2 = 32 characters, or 31 after an added
    // backslash, enough for the 30 of a base directory.
    const std::size_t room = sizeof config.destinationPath - 1 - at;
    const std::size_t length = strnlen(baseDirectory, room);
    std::memcpy(out + at, baseDirectory, length);
    out[at + length] = '\0';
    std::uint16_t depth = 0;
    for (const char* p = out; *p; ++p)
        if (*p == '\\') ++depth;
    config.destinationDepth = depth;
}

bool createDestinationDirectory(const char* destinationPath) {
    // Each directory along the path, from the drive's root down, so that a base directory
    // below a new parent (\tools\velmora) can be made.
    std::string path(destinationPath);
    // Skips the drive prefix, which is not a directory to create.
    std::size_t from = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    while (from < path.size()) {
        // For "c:\tools\velmora" the passes try "c:\tools" and then the whole path. A doubled or
        // trailing backslash leaves an empty part, which the end > from test passes over.
        if (path[from] == '\\') ++from;
        std::size_t end = path.find('\\', from);
        if (end == std::string::npos) end = path.size();
        if (end > from) {
            const std::string directory = path.substr(0, end);
            if (!directoryMade(directory.c_str())) {
                showWarning("%s%s", kCreateFailedText, directory.c_str());
                // Directories already made higher up the path are left in place.
                return false;
            }
        }
        from = end;
    }
    return true;
}

std::uint32_t DriveChoice::readDestinationSpace(int drive) {
    const std::uint32_t free = dos::freeBytes(drive);
    const long cluster = dos::clusterSize(drive);
    // The check comes before anything is stored, so clusterBytes and availableText are set only
    // for a drive that answered.
    if (cluster == -1) fatalError(kDriveAccessText, "");
    clusterBytes = static_cast<std::uint16_t>(cluster);
    formatKb(free, availableText);
    return free;
}

// The order matters: the directories are made from the built path, and the space is read only once
// they exist. On failure freeBytes keeps its old value.
bool DriveChoice::prepareDestination(InstallConfig& config, char letter, std::uint32_t& freeBytes) {
    buildDestinationPath(config, letter);
    if (!createDestinationDirectory(config.destinationPath)) return false;
    // Needs a lower-case letter: 'c' is 0x63, which gives drive 3.
    freeBytes = readDestinationSpace(letter - 0x60);
    return true;
}

} // namespace vlm
