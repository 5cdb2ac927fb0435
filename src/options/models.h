// The memory-model menu: check-marked entries whose picks toggle the model bits 15 to 19 of
// the working selection, until "accEpt & continue" is picked.
#pragma once

#include "ui/menu.h"

#include <cstdint>

namespace vlm {

// Entries of the model menu.
constexpr int kModelMenuCount = 9;
constexpr int kModelAll = 3;        // "All memory models"
constexpr int kModelFirstEntry = 4; // Small; Medium, Compact, Large, Virtual follow
constexpr int kModelAccept = 9;     // "accEpt & continue"
constexpr char kCheckMark = char(0xFB);
// Choosable entries: all but the heading and the separator.
constexpr std::uint16_t kModelMenuChoosable = 0xFFFC;

// The result of the previous showing; 0 at program start.
extern std::uint16_t lastModelChoice;
// The menu's texts; the first character of entries 4 to 8 is the check mark or a blank.
extern const MenuItems modelMenu;

// Shows the model menu once at row 8, column 11 and answers the entry chosen (1 to 9), or
// -2 after Escape and a declined exit question. Entry 3 marks every model, entries 4 to 8
// toggle one; a second "All memory models" in a row is ignored and the menu stays up.
std::int16_t chooseModels();

// The loop the option dialogue runs: shows the menu until "accEpt & continue" is picked,
// each showing opening on the entry picked before.
void runModelSelection();

} // namespace vlm
