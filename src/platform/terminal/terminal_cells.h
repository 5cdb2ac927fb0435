// The cell writer: the bytes that bring a terminal from what it shows to what video memory
// holds (only the cells that differ), with VGA colours or monochrome attributes, code page
// 437 glyphs as UTF-8, and the hardware cursor's place and shape.
#pragma once

#include "platform/host.h"
#include "platform/terminal/terminal_probe.h"

#include <cstdint>
#include <string>

namespace vlm {

class TerminalCells {
  public:
    // The terminal's strings and colours (kept by reference: they outlive the writer's use).
    explicit TerminalCells(const TerminalTraits& traits) : traits_(traits) {}

    // The terminal's contents are unknown (a resize, a return from a stop): the next draw
    // clears it and writes every cell.
    void forget() { shownValid_ = false; }

    // Appends what makes the terminal show rows 0 to `rows` - 1 of `video` in video mode
    // `mode`, with the cursor at (`cursorRow`, `cursorCol`) in shape `cursorShape`.
    void draw(const VideoMemory& video, int rows, int mode, int cursorRow, int cursorCol,
              std::uint16_t cursorShape, std::string& out);

  private:
    bool colourOutput(int mode) const;
    void attributeCodes(std::string& out, std::uint8_t attr, bool colour) const;

    const TerminalTraits& traits_;
    std::uint32_t shown_[kMaxScreenRows][kScreenColumns];
    bool shownValid_ = false;
    int shownCursorRow_ = -1, shownCursorCol_ = -1;
    int shownCursorStyle_ = -1; // 0 hidden, else the DECSCUSR style
    int shownMode_ = -1;
};

} // namespace vlm
