// Ready-made boxes: the button, the yes/no question box with its run loop, the message
// window sized to its text, and the framed window with an optional centred title.
// Each is a Window (it owns its screen cells) and, where it answers events, an Interactor.
#pragma once

#include "ui/colours.h"
#include "ui/console.h"
#include "ui/interactor.h"
#include "ui/window.h"

#include <cstdint>

namespace vlm {

// Attribute of the cells under a shadow, in colour and in monochrome.
constexpr int kShadowAttr = 0x07;
constexpr int kMonoShadowAttr = 0x70;
// Highlight of a button in monochrome.
constexpr int kMonoButtonHighlight = 0x70;
// Status of a widget whose memory ran out while it was built.
constexpr int kStatusOutOfMemory = 8;

// The shadow of a box: the screen row below it (shifted one column right) and the column
// right of it (from its second row to its last), saved and repainted in the shadow colour.
// A buffer that cannot be allocated is skipped: that part simply has no shadow.
void castShadow(const Region& box, Cell*& shadowRow, Cell*& shadowCol);
// Puts the saved cells back and frees both buffers (they become nullptr).
void removeShadow(const Region& box, Cell*& shadowRow, Cell*& shadowCol);

class Button : public Window, public Interactor {
  public:
    // With region nullptr the button is 3 rows by (length of text + 4) columns at
    // (row, col). status is 8 when its save-under copy could not be allocated; it then
    // draws nothing.
    Button(Region* region, int row, int col, const char* text, const ColourScheme& scheme,
           bool highlighted, bool saveUnder);

    // Kind 4 or 8: NoInput. Right press: Cancelled. Left press inside: Pressed, with the
    // number of presses so far. Escape: the answer Escape. Anything else: Ignored.
    Reply handleEvent(const Event& event, std::uint16_t& context) override;
    // Writes the label again in the given attribute.
    void redrawLabel(int attribute);

    std::int16_t clicks = 0;

  private:
    const char* text_;
};

class QuestionBox : public Window, public Interactor {
  public:
    static constexpr int kHeight = 7;
    static constexpr int kWidth = 34;

    // A 7 by 34 box at (top, left) unless a region is given, with a YES (default) and a NO
    // button. The caller checks boxStatus: 8 when memory ran out.
    QuestionBox(Region* region, int top, int left, const char* text, const ColourScheme& scheme);
    ~QuestionBox() override;

    // Enter: the default button's answer; Y/y Yes, N/n No; Left/Right move the default
    // (Handled); Escape the answer Escape; a left press on YES Yes, on NO No. A press that
    // hits neither button waits here for the next key or press and answers that.
    // Everything else: Handled.
    Reply handleEvent(const Event& event, std::uint16_t& context) override;

    std::int16_t choice = 0; // 0 while YES is the default button, 1 while NO is
    Cell* shadowRow = nullptr;
    Cell* shadowCol = nullptr;
    std::int16_t boxStatus = 0;
    Button* yesButton = nullptr;
    Button* noButton = nullptr;
};

// Runs a question box until it is answered Yes or No. Escape opens the exit question while
// exitQuestionAllowed is set (a yes there ends the program) and the box goes on waiting.
Answer runQuestion(QuestionBox& box);

class MessageWindow : public Window, public Interactor {
  public:
    // With region nullptr the box is sized to the text (see measureMessage) at (top, left).
    // Draws at once; the caller checks status (8: nothing was drawn).
    MessageWindow(Region* region, int top, int left, const ColourScheme& scheme, const char* text);
    ~MessageWindow() override;

    // Dismissed for any key and for a left or right press; Ignored for anything else.
    Reply handleEvent(const Event& event, std::uint16_t& context) override;

    Cell* shadowRow = nullptr;
    Cell* shadowCol = nullptr;
};

// The size of the box a message needs: a tab counts 8, a newline 1 and ends a line, any
// other character 1. Height = newlines + 3, width = widest line + 4.
void measureMessage(const char* text, int& height, int& width);

class FrameWindow : public Window {
  public:
    // A framed window whose writable area is the inside of the frame. The frame is drawn
    // even when the save-under copy failed (status 8).
    FrameWindow(Region* region, int top, int left, int height, int width,
                const ColourScheme& scheme, bool saveUnder);
    // Widens the area back to the frame before the screen under it is restored.
    ~FrameWindow() override;

    // Writes "[", the text and "]" centred on the frame's top line in the current
    // attribute; a text longer than the inner width minus 3 is cut to that length.
    void setTitle(const char* text);
};

} // namespace vlm
