// The memory-model menu: check-marked entries whose picks toggle the model bits 15 to 19 of
// the working selection, until "accEpt & continue" is picked.
#pragma once

#include "options/selection_state.h"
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
// Room of an entry text with its terminator.
constexpr int kModelTextBytes = 21;

// The model menu and what it keeps between its showings for the dialogue that owns it: the
// entry texts with their check marks, the result of the previous showing and the entry the
// next showing opens on.
class ModelMenu {
  public:
    ModelMenu();
    ModelMenu(const ModelMenu&) = delete;
    ModelMenu& operator=(const ModelMenu&) = delete;

    // Shows the model menu once at row 8, column 11 and answers the entry chosen, or
    // cancelled after Escape and a declined exit question. Entry 3 marks every model in
    // the pass's working selection, entries 4 to 8 toggle one; a second "All memory models"
    // in a row is ignored and the menu stays up.
    MenuResult chooseModels(SelectionState& pass);

    // The loop the option dialogue runs: shows the menu until "accEpt & continue" is picked,
    // each showing opening on the entry picked before.
    void runModelSelection(SelectionState& pass);

    // The menu's texts; the first character of entries 4 to 8 is the check mark or a blank.
    const MenuItems& menuItems() const { return items_; }

    // The result of the previous showing; cancelled (no entry) before the first.
    MenuResult lastModelChoice;
    // When not 0, the entry the next showing puts its bar on (or the next choosable one).
    std::uint16_t initialMenuItem = 0;

  private:
    char* markOf(int entry);
    // The marks mirror the model bits of the working selection.
    void showSelectedModels(const SelectionState& pass);

    char modelTexts_[kModelMenuCount][kModelTextBytes];
    const char* textPointers_[kModelMenuCount];
    MenuItems items_;
};

} // namespace vlm
