#include "options/models.h"

#include "containers/bitset.h"
#include "options/option_table.h"
#include "options/selection_state.h"
#include "ui/colours.h"
#include "ui/exits.h"
#include "ui/interactor.h"

namespace vlm {

std::uint16_t lastModelChoice = 0;

namespace {

constexpr int kMenuRow = 8, kMenuCol = 11;
constexpr int kTextBytes = 21;

// The entry texts; the marks of entries 4 to 8 change as models are picked.
char modelTexts[kModelMenuCount][kTextBytes] = {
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
const char* const modelTextPointers[kModelMenuCount] = {
    modelTexts[0], modelTexts[1], modelTexts[2], modelTexts[3], modelTexts[4],
    modelTexts[5], modelTexts[6], modelTexts[7], modelTexts[8],
};
const std::uint16_t modelKeys[kModelMenuCount] = {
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

std::uint32_t modelBit(int entry) {
    return std::uint32_t{1} << (kFirstModelBit + entry - kModelFirstEntry);
}

char* markOf(int entry) {
    return &modelTexts[entry - 1][0];
}

// The marks mirror the model bits of the working selection, so a new pass, which clears
// the selection, shows no marks.
void showSelectedModels() {
    for (int entry = kModelFirstEntry; entry < kModelFirstEntry + kModelCount; ++entry)
        *markOf(entry) = (workingSelection & modelBit(entry)) ? kCheckMark : ' ';
}

} // namespace

const MenuItems modelMenu{kModelMenuCount, modelTextPointers, modelKeys};

std::int16_t chooseModels() {
    showSelectedModels();
    const BitSet16 choosable(kModelMenuChoosable);
    Menu menu(nullptr, kMenuRow, kMenuCol, menuScheme, choosable, modelMenu);
    if (menu.status) fatalOutOfMemory();
    int result = menu.run();
    // A second "All memory models" in a row changes nothing: the menu stays up.
    if (result == kModelAll && lastModelChoice == kModelAll) result = menu.run();
    if (result == kAnswerCancelled) confirmExit();
    lastModelChoice = static_cast<std::uint16_t>(result);
    if (result == kModelAll) {
        for (int entry = kModelFirstEntry; entry < kModelFirstEntry + kModelCount; ++entry) {
            *markOf(entry) = kCheckMark;
            workingSelection |= modelBit(entry);
        }
    } else if (result >= kModelFirstEntry && result < kModelFirstEntry + kModelCount) {
        char* mark = markOf(result);
        if (*mark == ' ') {
            workingSelection |= modelBit(result);
            *mark = kCheckMark;
        } else {
            workingSelection &= ~modelBit(result);
            *mark = ' ';
        }
    }
    return static_cast<std::int16_t>(result);
}

void runModelSelection() {
    initialMenuItem = 1;
    int result;
    do {
        result = chooseModels();
        // After Escape and a declined exit the result names no entry: open on the first
        // choosable one.
        initialMenuItem = static_cast<std::uint16_t>(result > 0 ? result : 1);
    } while (result != kModelAccept);
    initialMenuItem = 0;
}

} // namespace vlm
