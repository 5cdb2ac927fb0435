/*
 * Runs the memory-model menu and keeps its check marks in step with the model bits of the
 * selection. Each showing first redraws the marks from the selection, then applies one pick to
 * both. runModelSelection repeats this until the accept entry is picked, carrying the bar's
 * position from one showing to the next.
 */
#include "options/models.h"

#include "containers/bitset.h"
#include "options/option_table.h"
#include "ui/colours.h"
#include "ui/exits.h"

#include <cstring>

namespace vlm {

namespace {

constexpr int kMenuRow = 8, kMenuCol = 11;

// The entry texts as a new dialogue shows them: no model marked.
constexpr const char* kModelTexts[kModelMenuCount] = {
    "Libraries to Install",
    "--------------------",
    "  All memory models",
    "  Small",
    "  Medium",
    "  Compact",
    "  Large",
    "  Virtual",
    "  accEpt & continue",
};
// The second argument is the zero-based place of the key letter in its text: 2 after the two
// leading blanks, 5 for the E in "accEpt". The heading and separator have no key.
constexpr std::uint16_t kModelKeys[kModelMenuCount] = {
    0,
    0,
    menuKey('A', 2),
    menuKey('S', 2),
    menuKey('M', 2),
    menuKey('C', 2),
    menuKey('L', 2),
    menuKey('V', 2),
    menuKey('E', 5),
};

// Entry 4 gives the first model bit, 15, and entry 8 gives 19.
std::uint32_t modelBit(int entry) {
    return std::uint32_t{1} << (kFirstModelBit + entry - kModelFirstEntry);
}

} // namespace

// items_ keeps the address of textPointers_, whose elements are filled in below. It points into
// this object, which is why copying is disabled.
ModelMenu::ModelMenu() : items_{kModelMenuCount, textPointers_, kModelKeys} {
    for (int i = 0; i < kModelMenuCount; ++i) {
        std::strncpy(modelTexts_[i], kModelTexts[i], kModelTextBytes - 1);
        modelTexts_[i][kModelTextBytes - 1] = '\0';
        textPointers_[i] = modelTexts_[i];
    }
}

char* ModelMenu::markOf(int entry) {
    return &modelTexts_[entry - 1][0];
}

// A new pass, which clears the selection, shows no marks.
void ModelMenu::showSelectedModels(const SelectionState& pass) {
    for (int entry = kModelFirstEntry; entry < kModelFirstEntry + kModelCount; ++entry)
        *markOf(entry) = (pass.workingSelection & modelBit(entry)) ? kCheckMark : ' ';
}

MenuResult ModelMenu::chooseModels(SelectionState& pass) {
    showSelectedModels(pass);
    const BitSet16 choosable(kModelMenuChoosable);
    Menu menu(nullptr, kMenuRow, kMenuCol, menuScheme, choosable, items_, kAllMenuRows,
              initialMenuItem);
    if (menu.status) fatalOutOfMemory();
    const MenuResult all = MenuResult::chosen(kModelAll);
    MenuResult result = menu.run();
    // A second "All memory models" in a row changes nothing: the menu stays up.
    if (result == all && lastModelChoice == all) result = menu.run();
    if (result.isCancelled()) confirmExit();
    lastModelChoice = result;
    std::uint32_t& selection = pass.workingSelection;
    if (result == all) {
        for (int entry = kModelFirstEntry; entry < kModelFirstEntry + kModelCount; ++entry) {
            *markOf(entry) = kCheckMark;
            selection |= modelBit(entry);
        }
    } else if (result.item >= kModelFirstEntry && result.item < kModelFirstEntry + kModelCount) {
        char* mark = markOf(result.item);
        // The mark decides the direction of the toggle. It can stand for the bit because both were
        // brought into line on entry.
        if (*mark == ' ') {
            selection |= modelBit(result.item);
            *mark = kCheckMark;
        } else {
            selection &= ~modelBit(result.item);
            *mark = ' ';
        }
    }
    return result;
}

void ModelMenu::runModelSelection(SelectionState& pass) {
    // Entry 1 is the heading and cannot be chosen, so the bar lands on entry 3, the first
    // choosable one.
    initialMenuItem = 1;
    MenuResult result;
    do {
        result = chooseModels(pass);
        // After Escape and a declined exit the result names no entry: open on the first
        // choosable one.
        initialMenuItem = static_cast<std::uint16_t>(result.isCancelled() ? 1 : result.item);
    } while (result != MenuResult::chosen(kModelAccept));
    initialMenuItem = 0;
}

} // namespace vlm
