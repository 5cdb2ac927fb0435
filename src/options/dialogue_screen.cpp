/*
 * Draws the dialogue's fixed text-mode scenery and shows the introductory pages over it. The
 * constructor works from back to front: frame, hint, shading, title, then the banner, which stays
 * as long as the screen object. The pages are short-lived windows that use no state of that
 * object.
 */
#include "options/dialogue_screen.h"

#include "ui/colours.h"
#include "ui/console.h"
#include "ui/event.h"
#include "ui/exits.h"

namespace vlm {

char* installerTitle = nullptr;

namespace {

constexpr const char* kEscapeHint = "[ Esc Aborts ]";
constexpr int kHintRow = 24, kHintCol = 2;
constexpr int kShadeChar = 0xB0;
constexpr int kShadeAttr = 0x30;
constexpr int kBannerTop = 1, kBannerLeft = 25, kBannerHeight = 23, kBannerWidth = 30;
constexpr int kBannerTextRow = 22, kBannerTextCol = 8;
constexpr const char* kBannerText = "V E L M O R A";

constexpr int kPressAnyTop = 19, kPressAnyLeft = 17;
constexpr const char* kPressAnyText = "Press any key or click mouse to continue";
constexpr int kPageTop = 2, kPageLeft = 5;

constexpr const char* kWelcomePages[] = {
    "\t\t\tWelcome to Velmora C++\t\t\t",
    " This installation program allows you to control which parts\n"
    " of the C++ software are installed onto your hard disk. A series of\n"
    " options will be presented allowing you to select only those parts\n"
    " of the system that are of interest.",
    " The Matrix library is supplied with the Professional edition of\n"
    " Velmora C++ only. With other editions its option is not offered.\n"
    "\n"
    " Remember: you can exit at any time by typing Escape or\n"
    " clicking on the Escape button.",
    " You will now be asked to specify the options to be installed into\n"
    " your C++ programming system, as well as the drives to use. A short\n"
    " explanation of each option will be displayed so that you may decide\n"
    " whether or not you require it to be installed.\n"
    "\n"
    " The readme files are installed automatically.\n"
    "\n"
    " You will be given the opportunity to reselect if you make a mistake.",
};

} // namespace

// The attribute comes from the high byte of the first cell and serves the whole text. The pointer
// is hidden before that read, so that its highlight is not taken for the frame's colour.
void writeOnFrame(int row, int col, const char* text) {
    EventQueue::hideMouse();
    const int attr = readCellAt(row, col) >> 8;
    for (int i = 0; text[i] != '\0'; ++i)
        putCellAt(row, col + i, makeCell(static_cast<unsigned char>(text[i]), attr));
    EventQueue::showMouse();
}

// The frame covers rows 0 to 24, so the hint on row 24 sits on its bottom line, and the fill
// starts at row 1, column 1 to leave the border intact.
DialogueScreen::DialogueScreen()
    : background_(nullptr, 0, 0, 25, kScreenColumns, backgroundScheme, false) {
    EventQueue::hideMouse();
    writeOnFrame(kHintRow, kHintCol, kEscapeHint);
    setCursorPos(kHintRow, kScreenColumns - 1);
    placeHardwareCursor();
    fillRect(makeCell(kShadeChar, kShadeAttr), 1, 1, 23, kScreenColumns - 2);
    EventQueue::showMouse();
    if (installerTitle) background_.setTitle(installerTitle);

    // Built here and not in the initializer list because it must be drawn over the finished
    // shading. As the later member it is destroyed before the background.
    banner_.emplace(nullptr, kBannerTop, kBannerLeft, kBannerHeight, kBannerWidth, screenScheme,
                    true);
    if (banner_->status) fatalOutOfMemory();
    banner_->moveTo(kBannerTextRow, kBannerTextCol);
    banner_->puts(kBannerText);
}

// The prompt box outlives the loop, while each page's window ends with its own iteration, before
// the next page is built.
void showWelcomePages() {
    MessageWindow pressAny(nullptr, kPressAnyTop, kPressAnyLeft, questionScheme, kPressAnyText);
    if (pressAny.status) fatalOutOfMemory();
    for (const char* text : kWelcomePages) {
        MessageWindow page(nullptr, kPageTop, kPageLeft, messageScheme, text);
        if (page.status) fatalOutOfMemory();
        waitForInput(0);
    }
}

} // namespace vlm
