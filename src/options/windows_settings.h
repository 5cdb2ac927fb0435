// The Windows tool settings: finds or asks for the Windows directory and proves it
// writable, asks for the icon editors when sdkpaint.exe is not on PATH, and asks the
// prototyper's reopen question and the Program Manager question. Nothing is written here;
// the answers wait in the stage's object for the steps after installation.
#pragma once

#include "options/drives.h"
#include "options/selection_state.h"

#include <cstdint>

namespace vlm {

// Characters of an editor path text (one more for the terminator).
constexpr int kEditorPathLength = 71;
inline constexpr const char* kDefaultEditorPath = "c:\\windev\\sdkpaint.exe";

// Editors for bitmaps, icons and cursors, by index of editorPaths.
constexpr int kEditorBitmap = 0;
constexpr int kEditorIcon = 1;
constexpr int kEditorCursor = 2;
constexpr int kEditorCount = 3;

// The stage and the answers it keeps for the dialogue that owns it. They survive a pass in
// which the Windows option is declined; a new run of the stage replaces them.
class WindowsSettings {
  public:
    WindowsSettings() = default;
    // Releases the editor paths still held.
    ~WindowsSettings();
    WindowsSettings(const WindowsSettings&) = delete;
    WindowsSettings& operator=(const WindowsSettings&) = delete;

    // The stage: sets SEL_WINDOWS_DIR in the pass's working selection, clears its
    // windowsPending, and sets windowsDirectory, editorPaths, autoOpen and
    // updateProgramManager.
    void askWindowsSettings(SelectionState& pass);

    // The Windows directory without a trailing backslash; initially "c:\windows" padded with
    // blanks to 30. It keeps the last text typed across selection passes.
    char windowsDirectory[kDirectoryTextLength + 1] = "c:\\windows                    ";
    // Texts from vlm::allocate, or nullptr; all nullptr when sdkpaint.exe was found on PATH.
    // Whoever takes one over releases it with vlm::release and leaves nullptr here.
    char* editorPaths[kEditorCount] = {nullptr, nullptr, nullptr};
    // 1: the prototyper reopens the last file; 0: it does not.
    std::uint16_t autoOpen = 0;
    // 1: register the product's group with the Program Manager.
    std::uint16_t updateProgramManager = 0;

  private:
    bool windowsDirectoryFromPath();
    void askWindowsDirectory();
    void askEditorPath(int k, char* text);
    void askEditorPaths();
};

} // namespace vlm
