// The Windows tool settings: finds or asks for the Windows directory and proves it
// writable, asks for the icon editors when sdkpaint.exe is not on PATH, and asks the
// prototyper's reopen question and the Program Manager question. Nothing is written here;
// the answers wait in the values below for the steps after installation.
#pragma once

#include <cstdint>

namespace vlm {

// Characters of an editor path text (one more for the terminator).
constexpr int kEditorPathLength = 71;
inline constexpr const char* kDefaultEditorPath = "c:\\windev\\sdkpaint.exe";

// Editors for bitmaps, icons and cursors: texts from vlm::allocate (released by their
// user with vlm::release), or nullptr. All nullptr when sdkpaint.exe was found on PATH.
constexpr int kEditorBitmap = 0;
constexpr int kEditorIcon = 1;
constexpr int kEditorCursor = 2;
extern char* editorPaths[3];
// 1: the prototyper reopens the last file; 0: it does not.
extern std::uint16_t autoOpen;
// 1: register the product's group with the Program Manager.
extern std::uint16_t updateProgramManager;

// The stage: sets SEL_WINDOWS_DIR in workingSelection, clears windowsPending, and sets
// windowsDirectory, editorPaths, autoOpen and updateProgramManager.
void askWindowsSettings();

} // namespace vlm
