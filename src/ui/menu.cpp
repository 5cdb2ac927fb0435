/*
 * Draws a framed list of items and turns keys and mouse presses into a choice or a cancel. The
 * constructor sizes the window, settles the first shown item and the bar, then paints everything.
 * Afterwards run() feeds events from the modal loop to handleEvent(), whose bar moves go through
 * moveBar(); that repaints two rows or lets scrollTo() redraw the list. Items count from 1, while
 * texts, keys and set bits count from 0.
 */
#include "ui/menu.h"

#include "ui/boxes.h"
#include "ui/console.h"
#include "ui/event.h"
#include "ui/modal.h"
#include "ui/program.h"

#include <cstring>
#include <optional>

namespace vlm {

namespace {

struct MouseHidden {
    MouseHidden() { EventQueue::hideMouse(); }
    ~MouseHidden() { EventQueue::showMouse(); }
};

int longestText(const MenuItems& items) {
    int longest = 0;
    for (int i = 0; i < items.count; ++i) {
        const int n = static_cast<int>(std::strlen(items.texts[i]));
        if (n > longest) longest = n;
    }
    return longest;
}

// Item rows of a menu that shows at most `rows` of its items (all of them for 0 or less).
int shownRows(const MenuItems& items, int rows) {
    return rows > 0 && rows < items.count ? rows : items.count;
}

// The arrows on the frame of a scrolling menu: items above, items below.
constexpr int kArrowUpChar = 0x18;
constexpr int kArrowDownChar = 0x19;

int upper(int c) {
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

} // namespace

// The window adds two frame rows, and four columns for the frame and a space on either side of the
// longest text: 8 items of up to 10 characters shown in 5 rows make it 7 by 14.
Menu::Menu(Region* given, int top, int left, const ColourScheme& scheme, const BitSet& set,
           const MenuItems& menuItems, int rows, int initialItem)
    : Window(given, top & 0x7F, left, shownRows(menuItems, rows) + 2, longestText(menuItems) + 4,
             scheme, true),
      Interactor(Window::region), items(menuItems), choosable(set) {
    displayOnly = (top & kMenuDisplayOnly) != 0;
    if (!monochromeDisplay) highlight = kMenuBarColour;
    MouseHidden hidden;
    // Must precede the loop below, because isChoosable() refuses items above count.
    count = static_cast<std::int16_t>(items.count);
    shown = static_cast<std::int16_t>(shownRows(items, rows));
    choosableCount = 0;
    for (int i = 1; i <= count; ++i)
        if (isChoosable(i)) ++choosableCount;
    // Taken from the region, not the texts, since a given region may have its own width; 14
    // columns leave 12.
    innerWidth = static_cast<std::int16_t>(region.lastCol + 1 - 2);
    dim = scheme.dim;
    hotkeyAttr = scheme.hotkey;
    boxStyle = scheme.boxStyle;
    if (!displayOnly) {
        // With nothing choosable from here on, current ends above count and no item carries the
        // bar until a move.
        current = static_cast<std::int16_t>(initialItem > 0 ? initialItem : 1);
        while (current <= count && !isChoosable(current)) ++current;
        // Puts the starting item on the last row: item 8 with 5 rows shown makes first 4.
        if (current <= count && current >= shown)
            first = static_cast<std::int16_t>(current - shown + 1);
    }
    drawItems();
    if (!displayOnly) castShadow(region, shadowRow, shadowCol);
    active = 1;
}

Menu::~Menu() {
    // Runs before ~Window puts the saved cells back, so shadow and window go in the reverse order
    // of drawing. In display-only form both pointers are still null.
    removeShadow(region, shadowRow, shadowCol);
}

bool Menu::isChoosable(int item) const {
    return item >= 1 && item <= count && choosable.test(static_cast<std::uint16_t>(item - 1));
}

bool Menu::isShown(int item) const {
    return item >= first && item < first + shown && item <= count;
}

int Menu::rowOf(int item) const {
    return item - first + 1;
}

void Menu::paintKey(int item) {
    if (!isChoosable(item) || !isShown(item)) return;
    // Text starts in column 2, after the frame and a space, so a key at position 3 sits in column
    // 5.
    moveTo(rowOf(item), (items.keys[item - 1] >> 8) + 2);
    paintAttr(1, hotkeyAttr);
}

void Menu::bar(int item, bool on) {
    if (!isShown(item)) return; // no bar past the last item
    MouseHidden hidden;
    moveTo(rowOf(item), 1);
    paintAttr(innerWidth, on ? highlight : normal);
    paintKey(item);
}

// A space, the text and padding up to the right frame column (which the frame covers). A
// text too long for the region is cut so that it stays inside.
void Menu::drawItem(int item) {
    moveTo(rowOf(item), 1);
    if (isChoosable(item))
        useNormal();
    else
        setAttr(dim);
    const char* text = items.texts[item - 1];
    int length = static_cast<int>(std::strlen(text));
    if (length > innerWidth) length = innerWidth;
    putChar(' ', false);
    for (int k = 0; k < length; ++k) putChar(static_cast<unsigned char>(text[k]), false);
    for (int k = length; k < innerWidth; ++k) putChar(' ', false);
    paintKey(item);
}

void Menu::drawItems() {
    MouseHidden hidden;
    for (int i = first; i < first + shown; ++i) drawItem(i);
    // A dimmed last item leaves attr at dim, and drawBox() draws in attr.
    useNormal();
    // The new frame also wipes arrows left from before a scroll, so only those that still apply
    // are put back.
    drawBox(boxStyle, 0, 0, region.lastRow + 1, region.lastCol + 1);
    if (shown < count) {
        // Both arrow codes are below 0x20, which putChar() would take as control characters and
        // not draw.
        if (first > 1) putCell(0, innerWidth, makeCell(kArrowUpChar, normal));
        if (first + shown <= count)
            putCell(region.lastRow, innerWidth, makeCell(kArrowDownChar, normal));
    }
    if (!displayOnly && current <= count) bar(current, true);
}

// Scrolls no further than needed: with 5 rows from item 1, item 8 makes the top 4; item 2 then
// makes it 2.
bool Menu::scrollTo(int item) {
    int top = first;
    if (item < top) top = item;
    if (item >= top + shown) top = item - shown + 1;
    if (top == first) return false;
    first = static_cast<std::int16_t>(top);
    drawItems();
    return true;
}

// The old row is cleared while first still matches the screen, and current is set before
// scrollTo(), whose redraw paints the bar there.
void Menu::moveBar(int item) {
    bar(current, false);
    current = static_cast<std::int16_t>(item);
    if (!scrollTo(current)) bar(current, true);
}

Reply Menu::reveal(int item, int direction) {
    for (; item >= 1 && item <= count; item += direction) {
        if (!isChoosable(item)) continue;
        moveBar(item);
        break;
    }
    return Reply::handled();
}

Reply Menu::step(bool up) {
    if (choosableCount == 0) return Reply::handled();
    // With no bar yet, Up first tries the last item and Down the first.
    int item = current > count ? count + 1 : current;
    // At most one round: there is a choosable item.
    for (int k = 0; k <= count; ++k) {
        if (up)
            item = item <= 1 ? count : item - 1;
        else
            item = item >= count ? 1 : item + 1;
        if (isChoosable(item)) break;
    }
    moveBar(item);
    return Reply::handled();
}

Reply Menu::handleEvent(const Event& event, std::uint16_t& context) {
    if (displayOnly) return Reply::ignored();
    if (event.kind == kKeyEvent) {
        switch (event.code) {
        case kKeyEnter:
            if (choosableCount == 0 || current < 1 || current > count) return Reply::handled();
            return Reply::chosen(current);
        case kKeyEscape:
            return Reply::cancelled();
        case kKeyUp:
        case kKeyDown:
            return step(event.code == kKeyUp);
        default: {
            const int key = upper(event.code & 0xFF);
            // Must come before the search: items without a key hold 0 and would match.
            if (key == 0) return Reply::ignored(); // a key without a character
            for (int i = 1; i <= count; ++i) {
                if ((items.keys[i - 1] & 0xFF) != key) continue;
                // The first item with the key decides, even if a later choosable one shares it.
                if (!isChoosable(i)) return Reply::ignored();
                moveBar(i);
                return Reply::chosen(current);
            }
            return Reply::ignored();
        }
        }
    }
    if (event.kind == kMouseEvent) {
        if (event.code == kRightPressed) {
            active = 0;
            return Reply::cancelled();
        }
        if (!area.contains(event.row, event.col)) {
            if (event.code == kLeftPressed) {
                active = 0;
                return Reply::cancelled();
            }
            return Reply::ignored();
        }
        int r = 0, c = 0;
        area.toLocal(event.row, event.col, r, c);
        if (c < 1 || c > innerWidth) return Reply::ignored();
        // The frame lines of a scrolling menu bring the next items beyond them into view.
        if (event.code == kLeftPressed && r == 0 && first > 1) return reveal(first - 1, -1);
        if (event.code == kLeftPressed && r == shown + 1 && first + shown <= count)
            return reveal(first + shown, 1);
        if (r < 1 || r > shown) return Reply::ignored();
        const int item = first + r - 1;
        switch (event.code) {
        case kLeftPressed:
            if (!isChoosable(item)) return Reply::handled();
            moveBar(item);
            return Reply::chosen(item);
        case kMouseMoved:
            if (context != 1) return Reply::ignored();
            if (isChoosable(item)) moveBar(item);
            return Reply::handled();
        case kLeftReleased:
            return Reply::handled();
        default:
            return Reply::ignored();
        }
    }
    return Reply::ignored();
}

// Handled and ignored events yield no result, so the loop goes on. In display-only form
// handleEvent() ignores every event, so a call there would never return.
MenuResult Menu::run() {
    return runModal([this](Event& event, std::uint16_t& context) -> std::optional<MenuResult> {
        const Reply reply = handleEvent(event, context);
        if (reply.is(Reply::Kind::Chosen)) return MenuResult::chosen(reply.number);
        if (reply.is(Reply::Kind::Cancelled)) return MenuResult::cancelled();
        return std::nullopt;
    });
}

} // namespace vlm
