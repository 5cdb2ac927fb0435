// The selection menu: a framed, shadowed vertical list of one-line items with a selection
// bar. Items the caller's set marks as choosable are drawn in the normal colour, the others
// dimmed and skipped by the bar. Built in display-only form (bit 7 of top) it only shows
// the list, with its choosable items standing out.
#pragma once

#include "containers/bitset.h"
#include "ui/colours.h"
#include "ui/interactor.h"
#include "ui/window.h"

#include <cstdint>

namespace vlm {

// The caller's constant description of the items.
struct MenuItems {
    std::uint16_t count = 0;
    const char* const* texts = nullptr;
    // Low byte: the item's key character in upper case (0 for none); high byte: position of
    // that character in the item text, from 0.
    const std::uint16_t* keys = nullptr;
};

// Builds a key word from a character and its position in the item text.
constexpr std::uint16_t menuKey(char upper, int position) {
    return static_cast<std::uint16_t>((static_cast<unsigned char>(upper)) | (position << 8));
}

// Bit of top that asks for the display-only form.
constexpr int kMenuDisplayOnly = 0x80;
// The bar colour in colour mode, whatever the scheme says.
constexpr int kMenuBarColour = 0x7C;

// A menu that shows all of its items at once.
constexpr int kAllMenuRows = 0;

// How a menu's run ended: an item chosen, or the menu cancelled (Escape, a right press, a
// left press outside it).
struct MenuResult {
    int item = 0; // the chosen item, from 1; 0 when cancelled

    static constexpr MenuResult cancelled() { return {}; }
    static constexpr MenuResult chosen(int chosenItem) { return {chosenItem}; }
    constexpr bool isCancelled() const { return item == 0; }
    constexpr bool operator==(const MenuResult&) const = default;
};

class Menu : public Window, public Interactor {
  public:
    // With region nullptr: (rows, or count when rows is kAllMenuRows or count or more) + 2
    // rows by (longest text + 4) columns at (top AND 0x7F, left). Drawn at once. status 8:
    // the save-under copy failed (the menu is drawn all the same). choosable and items stay
    // the caller's and must outlive it. A menu showing fewer rows than it has items scrolls
    // so that the bar's item is always shown, and small arrows on the top and bottom frame
    // lines tell that items lie above or below. The bar starts on initialItem (the menu's
    // own initialMenuItem), or on the next choosable item after it; with 0 on the first
    // choosable item.
    Menu(Region* region, int top, int left, const ColourScheme& scheme, const BitSet& choosable,
         const MenuItems& items, int rows = kAllMenuRows, int initialItem = 0);
    ~Menu() override;

    // Keys: Enter chooses the item under the bar (Handled with nothing choosable), Escape
    // cancels, Up/Down move the bar (Handled), a key letter chooses its item. Mouse: a left
    // press on an item chooses it (Handled on a dimmed one), motion with the left button
    // held moves the bar (Handled), a press outside or a right press cancels; in a
    // scrolling menu a left press on the top or bottom frame line, while items lie beyond
    // it, puts the bar on the nearest choosable one of them and scrolls it into view
    // (Handled). Ignored for events that are not for the menu.
    Reply handleEvent(const Event& event, std::uint16_t& context) override;
    // Runs the menu until an item is chosen or the menu is cancelled.
    MenuResult run();

    Cell* shadowRow = nullptr;
    Cell* shadowCol = nullptr;
    std::int16_t current = 0;
    std::int16_t count = 0;
    const MenuItems& items;
    std::int16_t choosableCount = 0;
    std::int16_t innerWidth = 0;
    const BitSet& choosable;
    std::int16_t dim = 0;
    std::int16_t hotkeyAttr = 0;
    bool displayOnly = false;
    std::uint8_t boxStyle = 0;
    std::int16_t shown = 0; // item rows on the screen
    std::int16_t first = 1; // the item on the first of them

  private:
    bool isChoosable(int item) const;
    bool isShown(int item) const;
    // Window row of a shown item.
    int rowOf(int item) const;
    void paintKey(int item);
    void bar(int item, bool on);
    // Draws the shown items, the bar among them, the frame and its arrows.
    void drawItems();
    void drawItem(int item);
    // Scrolls so that the item is shown; true when the list was drawn again.
    bool scrollTo(int item);
    // Moves the bar to a choosable item.
    void moveBar(int item);
    // Up or Down: the bar to the next choosable item that way, wrapping at the ends.
    Reply step(bool up);
    // The bar to the first choosable item from `item` on in the direction (+1 or -1), the
    // list scrolled to show it.
    Reply reveal(int item, int direction);
};

} // namespace vlm
