// The interface through which widgets answer events. Every widget is a Window first and an
// Interactor second; the caller hands it one event at a time and acts on the reply.
#pragma once

#include "ui/event.h"
#include "ui/window.h"

#include <cstdint>

namespace vlm {

// The answer to a yes/no question. Escape is the key a question box or a button hands back
// for its caller to act on (runQuestion opens the exit question on it).
enum class Answer : std::uint8_t { No, Yes, Escape };

// What a widget made of one event: the reply of handleEvent.
struct Reply {
    enum class Kind : std::uint8_t {
        Ignored,     // not for this widget
        Handled,     // used up, no answer yet (a menu's bar moved, a question's default changed)
        NoInput,     // a timer or break event, which answers nothing (button, scroll bar)
        Cancelled,   // Escape or a right press in a menu or on a scroll bar, a right press on
                     // a button
        Dismissed,   // a message window: a key or a press
        Answered,    // a question box's Yes or No, or the Escape key (button, question box)
        Pressed,     // a left press inside a button: number holds the presses so far
        Chosen,      // a menu item, number from 1
        FirstArrow,  // scroll bar: a left press on its up (left) arrow
        SecondArrow, // scroll bar: a left press on its down (right) arrow
        Position,    // scroll bar: a press on the track released, or a drag ended; number
                     // holds the thumb's position in percent
    };

    Kind kind = Kind::Ignored;
    Answer answer = Answer::No; // Answered
    int number = 0;             // Pressed, Chosen, Position

    static constexpr Reply ignored() { return {Kind::Ignored}; }
    static constexpr Reply handled() { return {Kind::Handled}; }
    static constexpr Reply noInput() { return {Kind::NoInput}; }
    static constexpr Reply cancelled() { return {Kind::Cancelled}; }
    static constexpr Reply dismissed() { return {Kind::Dismissed}; }
    static constexpr Reply answered(Answer given) { return {Kind::Answered, given}; }
    static constexpr Reply pressed(int presses) { return {Kind::Pressed, Answer::No, presses}; }
    static constexpr Reply chosen(int item) { return {Kind::Chosen, Answer::No, item}; }
    static constexpr Reply firstArrow() { return {Kind::FirstArrow}; }
    static constexpr Reply secondArrow() { return {Kind::SecondArrow}; }
    static constexpr Reply position(int percent) { return {Kind::Position, Answer::No, percent}; }

    constexpr bool is(Kind wanted) const { return kind == wanted; }
    constexpr bool isAnswer(Answer wanted) const {
        return kind == Kind::Answered && answer == wanted;
    }
    constexpr bool operator==(const Reply&) const = default;
};

class Interactor {
  public:
    explicit Interactor(Region& widgetArea) : area(widgetArea) {}
    virtual ~Interactor() = default;
    Interactor(const Interactor&) = delete;
    Interactor& operator=(const Interactor&) = delete;

    // Answers one event. context is the queue's lastButtons as the caller saw it before it
    // fetched the event. The plain interactor ignores everything.
    virtual Reply handleEvent(const Event& event, std::uint16_t& context) {
        (void)event;
        (void)context;
        return Reply::ignored();
    }

    // Widget state word: menus and message windows set it to 1 once drawn, a menu sets it
    // back to 0 when the mouse cancels it; the scroll bar keeps its own state in it.
    std::int16_t active = 0;
    // The widget's rectangle, used for hit tests.
    Region& area;
};

} // namespace vlm
