// How the tests print the typed answers of the widgets and the dialogue when an expectation
// on one fails.
#pragma once

#include "ui/interactor.h"
#include "ui/lineedit.h"
#include "ui/menu.h"

#include <optional>
#include <ostream>

namespace vlm {

// Shared by the two printers below: a bare Answer prints this name, and a Reply adds it after its
// kind. A value outside the three cases gives "?".
inline const char* nameOf(Answer answer) {
    switch (answer) {
    case Answer::No:
        return "No";
    case Answer::Yes:
        return "Yes";
    case Answer::Escape:
        return "Escape";
    }
    return "?";
}

inline void PrintTo(Answer answer, std::ostream* out) {
    *out << nameOf(answer);
}

inline void PrintTo(const Reply& reply, std::ostream* out) {
    // Indexed by the numeric value of the kind, so the names must keep the order of Reply::Kind,
    // counted from 0; a kind without an entry here would read past the array.
    static const char* const kinds[] = {"Ignored",    "Handled",     "NoInput", "Cancelled",
                                        "Dismissed",  "Answered",    "Pressed", "Chosen",
                                        "FirstArrow", "SecondArrow", "Position"};
    *out << kinds[static_cast<int>(reply.kind)];
    if (reply.is(Reply::Kind::Answered)) *out << " " << nameOf(reply.answer);
    // These kinds carry a number: Chosen with 3 prints "Chosen 3".
    if (reply.is(Reply::Kind::Pressed) || reply.is(Reply::Kind::Chosen) ||
        reply.is(Reply::Kind::Position))
        *out << " " << reply.number;
}

inline void PrintTo(const MenuResult& result, std::ostream* out) {
    if (result.isCancelled())
        *out << "cancelled";
    else
        *out << "item " << result.item;
}

inline void PrintTo(EditAnswer answer, std::ostream* out) {
    // Must follow the order of EditAnswer, as the index is its value.
    static const char* const names[] = {"Escaped", "Confirmed", "Up", "Next"};
    *out << names[static_cast<int>(answer)];
}

// GoogleTest finds this overload by argument-dependent lookup, since MenuResult is in vlm. An
// empty optional stays distinct from a cancelled result.
inline void PrintTo(const std::optional<MenuResult>& result, std::ostream* out) {
    if (result)
        PrintTo(*result, out);
    else
        *out << "no menu";
}

} // namespace vlm
