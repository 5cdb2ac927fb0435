// The screen of the option dialogue: the full-screen background frame with the installer's
// title and the Escape hint, the banner window, and the welcome pages shown once at the
// start.
#pragma once

#include "ui/boxes.h"
#include "ui/window.h"

#include <optional>

namespace vlm {

// "Velmora C++ V%s Installation Program" with the product version, set by the entry; the
// dialogue shows it as its screen title. nullptr outside the dialogue.
extern char* installerTitle;

// Writes text on screen row `row` from column `col` in the attribute of the cell found at
// (row, col), with the mouse pointer hidden: labels that sit on a frame line.
void writeOnFrame(int row, int col, const char* text);

class DialogueScreen {
  public:
    // Draws the background (frame, title, "[ Esc Aborts ]", shaded inside) and the banner.
    // The hardware cursor is parked at the bottom-right corner.
    DialogueScreen();
    ~DialogueScreen() = default;
    DialogueScreen(const DialogueScreen&) = delete;
    DialogueScreen& operator=(const DialogueScreen&) = delete;

  private:
    FrameWindow background_;
    std::optional<Window> banner_;
};

// The four welcome pages, each waiting for a key or click, under the "Press any key" box.
void showWelcomePages();

} // namespace vlm
