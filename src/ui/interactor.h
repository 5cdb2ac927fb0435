// The interface through which widgets answer events. Every widget is a Window first and an
// Interactor second; the caller hands it one event at a time and acts on the answer.
#pragma once

#include "ui/event.h"
#include "ui/window.h"

#include <cstdint>

namespace vlm {

// Answers of handleEvent used across the toolkit.
constexpr int kAnswerUsedUp = -10;   // question box: event used up, no answer yet
constexpr int kAnswerIgnored = -4;   // not for this widget
constexpr int kAnswerTimer = -3;     // button: a timer or break event
constexpr int kAnswerCancelled = -2; // right button on a button; Escape or right button in a menu
constexpr int kAnswerNo = 0;         // question box: No; message window: dismissed
constexpr int kAnswerYes = 1;        // question box: Yes
constexpr int kAnswerEscape = 3;     // Escape key (button, question box)

class Interactor {
  public:
    explicit Interactor(Region& widgetArea) : area(widgetArea) {}
    virtual ~Interactor() = default;
    Interactor(const Interactor&) = delete;
    Interactor& operator=(const Interactor&) = delete;

    // Answers one event. context is the queue's lastButtons as the caller saw it before it
    // fetched the event. The plain interactor ignores everything.
    virtual int handleEvent(const Event& event, std::uint16_t& context) {
        (void)event;
        (void)context;
        return kAnswerIgnored;
    }

    // Widget state word: menus and message windows set it to 1 once drawn, a menu sets it
    // back to 0 when the mouse cancels it; the scroll bar keeps its own state in it.
    std::int16_t active = 0;
    // The widget's rectangle, used for hit tests.
    Region& area;
};

} // namespace vlm
