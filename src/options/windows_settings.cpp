/*
 * Settles the Windows part of an installation in one run of askWindowsSettings. It derives what it
 * can from PATH and asks for the rest: the Windows directory when win.ini gives none that fits,
 * three editor locations when sdkpaint.exe is not found, then two yes/no choices. The answers stay
 * in the WindowsSettings object, which owns the editor paths; the shared pass state only receives
 * a selection bit and a cleared flag. Failing storage or windows end in fatalOutOfMemory, while
 * unsuitable typed answers are asked for again.
 */
#include "options/windows_settings.h"

#include "options/drives.h"
#include "options/option_table.h"
#include "options/pathname.h"
#include "platform/dos/dos.h"
#include "platform/memory.h"
#include "ui/boxes.h"
#include "ui/colours.h"
#include "ui/console.h"
#include "ui/event.h"
#include "ui/exits.h"
#include "ui/lineedit.h"

#include <cstring>
#include <string>

namespace vlm {

namespace {

constexpr const char* kWindowsIni = "win.ini";
constexpr const char* kPaintProgram = "sdkpaint.exe";
// Created in the chosen directory and removed again, just to learn whether it can be written to.
constexpr const char* kTestFileName = "$$";
constexpr const char* kNotWritableText = "Unable to write to Windows directory";

// Indexed by the editor number that askEditorPaths counts from kEditorBitmap to kEditorCursor, so
// the order must follow those constants.
constexpr const char* kEditorLabels[3] = {"bitmaps, (.bmp files)", "icons, (.ico files)",
                                          "cursors, (.cur files)"};
constexpr const char* kEditorTitleStart = "[ Location of editor to be used for ";
constexpr const char* kEditorTitleEnd = " :]";

constexpr const char* kEditorExplanation =
    " The WindowsMAKER Prototyper uses SDKPAINT.EXE by default as its editor\n"
    " for bitmaps (.bmp files), icons (.ico files) and cursors (.cur files).\n"
    " VLMSETUP did not find SDKPAINT.EXE on your search path.\n"
    " Please enter the location of SDKPAINT.EXE, or of another icon editor,\n"
    " for each of the three kinds of file below.\n"
    " If you accept or delete the default text, the Prototyper uses its\n"
    " default editor, and then reports that SDKPAINT cannot be found\n"
    " when it needs it.";

constexpr const char* kAutoOpenText =
    " WindowsMAKER Prototyper can load the last file saved automatically.\n"
    " Do you want this feature enabled ?";
constexpr const char* kAutoOpenQuestion = " Load last file automatically\n    when running "
                                          "WindowsMAKER ?";
constexpr const char* kProgramManagerText =
    " VLMSETUP can automatically update the Windows Program Manager with\n"
    " the Velmora C++ Program Group. Do you want VLMSETUP to do this ?";
constexpr const char* kProgramManagerQuestion = "Update Windows Program Manager\n"
                                                "   with Velmora Program Group ?";

constexpr int kHelpRow = 15, kHelpCol = 3;
constexpr int kExplanationRow = 2, kExplanationCol = 1;
constexpr int kTextRow = 2, kTextCol = 5;
constexpr int kQuestionRow = 16, kQuestionCol = 5;
constexpr int kEditorFrameRow = 12;

void checkWidget(int status) {
    if (status) fatalOutOfMemory();
}

// Writes text at a screen position in the attribute of the cell found there.
void writeOverFrame(int row, int col, const char* text) {
    // The mouse pointer is hidden while cells are read and written directly, so that the two do
    // not disturb each other on screen.
    EventQueue::hideMouse();
    // The high byte of a cell is its attribute. The first cell's attribute serves the whole text,
    // so the text should start on the frame it is to blend with.
    const int attr = readCellAt(row, col) >> 8;
    for (int i = 0; text[i]; ++i) putCellAt(row, col + i, makeCell(text[i], attr));
    EventQueue::showMouse();
}

// Both windows are locals: the explanation stays up while the question runs, and both close on
// return. Any answer but Yes gives 0.
std::uint16_t askYesNo(const char* text, const char* question) {
    MessageWindow message(nullptr, kTextRow, kTextCol, messageScheme, text);
    checkWidget(message.status);
    QuestionBox box(nullptr, kQuestionRow, kQuestionCol, question, questionScheme);
    checkWidget(box.boxStatus);
    return runQuestion(box) == Answer::Yes ? 1 : 0;
}

} // namespace

WindowsSettings::~WindowsSettings() {
    for (char*& path : editorPaths) {
        // These are the copies made by askEditorPath, obtained from allocate and so given back
        // through release.
        release(path);
        path = nullptr;
    }
}

// The Windows directory from PATH, when win.ini lies in a directory that fits the text.
bool WindowsSettings::windowsDirectoryFromPath() {
    // The text found is this method's to release, whether or not it fits.
    char* found = findOnPath(kWindowsIni);
    if (!found) return false;
    const std::size_t length = std::strlen(found);
    // A longer directory cannot be kept; the user is asked instead.
    const bool fits = length <= kDirectoryTextLength;
    // length + 1 takes the terminator along. When the directory is too long, windowsDirectory
    // keeps its previous content.
    if (fits) std::memcpy(windowsDirectory, found, length + 1);
    release(found);
    return fits;
}

// Asks for the Windows directory until one with a drive can be written to.
void WindowsSettings::askWindowsDirectory() {
    for (;;) {
        // Repeats until the second character is a colon, so a directory without a drive never
        // reaches the write test.
        do editDirectory(windowsDirectory, kWindowsDirectoryPrompt, 0);
        while (windowsDirectory[1] != ':');
        std::string testPath = windowsDirectory;
        // "C:\WINDOWS" gives "C:\WINDOWS\$$", while "C:\" gives "C:\$$" without a doubled
        // backslash.
        if (testPath.back() != '\\') testPath += '\\';
        testPath += kTestFileName;
        Stream* test = openFileOrStop(testPath.c_str(), "wb");
        // The directory without its trailing backslash, whatever the outcome.
        const std::size_t length = std::strlen(windowsDirectory);
        // "C:\WINDOWS\" becomes "C:\WINDOWS" and "C:\" becomes "C:". The length test leaves the
        // drive and colon alone. After a failed write the next round starts from the shortened
        // text.
        if (length > 2 && windowsDirectory[length - 1] == '\\') windowsDirectory[length - 1] = 0;
        if (!test) {
            showWarning("%s", kNotWritableText);
            continue;
        }
        // The stream is closed before its file is removed.
        destroy(test);
        dos::removeFile(testPath);
        return;
    }
}

// Asks for editor k in the shared text, then keeps a copy of the answer.
void WindowsSettings::askEditorPath(int k, char* text) {
    const int savedAttr = getConsoleAttr();
    EventQueue::hideMouse();
    setConsoleAttr(noticeScheme.normal);
    EventQueue::showMouse();
    char blanks[kEditorPathLength + 1];
    std::memset(blanks, ' ', kEditorPathLength);
    blanks[kEditorPathLength] = '\0';
    // Each editor's frame sits one row and one column further on: editor 0 at row 12, column 1,
    // editor 2 at row 14, column 3. The edit field lies one row and one column inside, so the
    // three positions must move together.
    MessageWindow frame(nullptr, kEditorFrameRow + k, 1 + k, noticeScheme, blanks);
    checkWidget(frame.status);
    std::string title = kEditorTitleStart;
    title += kEditorLabels[k];
    title += kEditorTitleEnd;
    writeOverFrame(kEditorFrameRow + k, 2 + k, title.c_str());
    PathName path;
    cursorShow();
    LineEditor editor(kEditorPathLength, 0);
    const int row = kEditorFrameRow + 1 + k, col = 2 + k;
    for (;;) {
        EventQueue::hideMouse();
        setCursorPos(row, col);
        placeHardwareCursor();
        EventQueue::showMouse();
        editor.edit(row, col, text, 1, 0);
        // Trimming comes before the tests, so an answer of blanks alone counts as empty and ends
        // the loop.
        trimLeading(text);
        if (text[0] == '\0') break;
        // parse also accepts paths without a drive, so the colon is tested as well: "\PAINT.EXE"
        // is asked for again. parse works on its own copy and leaves text as typed.
        if (path.parse(text) == kPathAccepted && text[1] == ':') break;
    }
    cursorHide();
    // Puts back the attribute saved on entry, which the editing replaced with the notice colour.
    setConsoleAttr(savedAttr);
    const std::size_t length = std::strlen(text);
    char* copy = static_cast<char*>(allocate(length + 1));
    if (!copy) fatalOutOfMemory();
    std::memcpy(copy, text, length + 1);
    // Asking again in a later pass replaces the earlier copy, which has to be released first.
    release(editorPaths[k]);
    editorPaths[k] = copy;
    path.releaseTexts();
}

// The one text buffer serves all three questions, so the answer for bitmaps is offered for icons,
// and that for icons is offered for cursors. Both help windows stay open until the last answer.
void WindowsSettings::askEditorPaths() {
    char text[kEditorPathLength + 1];
    std::strcpy(text, kDefaultEditorPath);
    MessageWindow help(nullptr, kHelpRow, kHelpCol, messageScheme, kEditingHelp);
    checkWidget(help.status);
    MessageWindow explanation(nullptr, kExplanationRow, kExplanationCol, messageScheme,
                              kEditorExplanation);
    checkWidget(explanation.status);
    beep(kPromptBeepDivisor);
    for (int k = kEditorBitmap; k <= kEditorCursor; ++k) askEditorPath(k, text);
}

void WindowsSettings::askWindowsSettings(SelectionState& pass) {
    // The pass is marked before the first question, so the stage counts as run whatever the
    // answers are.
    pass.workingSelection |= SEL_WINDOWS_DIR;
    pass.windowsPending = 0;
    if (!windowsDirectoryFromPath()) askWindowsDirectory();
    // Only whether the program is found matters, so the text is released at once. In that case
    // editorPaths keep what they held.
    if (char* paint = findOnPath(kPaintProgram))
        release(paint);
    else
        askEditorPaths();
    // Both choices are stored as 1 or 0 and overwritten each time the stage runs.
    autoOpen = askYesNo(kAutoOpenText, kAutoOpenQuestion);
    updateProgramManager = askYesNo(kProgramManagerText, kProgramManagerQuestion);
}

} // namespace vlm
