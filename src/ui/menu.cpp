#include "ui/menu.h"

#include "ui/boxes.h"
#include "ui/event.h"
#include "ui/program.h"

#include <cstring>

namespace vlm {

std::uint16_t initialMenuItem = 0;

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

int upper(int c) {
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

} // namespace

Menu::Menu(Region* given, int top, int left, const ColourScheme& scheme, const BitSet& set,
           const MenuItems& menuItems)
    : Window(given, top & 0x7F, left, menuItems.count + 2, longestText(menuItems) + 4, scheme,
             true),
      Interactor(Window::region), items(menuItems), choosable(set) {
    displayOnly = (top & kMenuDisplayOnly) != 0;
    if (!monochromeDisplay) highlight = kMenuBarColour;
    MouseHidden hidden;
    count = static_cast<std::int16_t>(items.count);
    choosableCount = 0;
    innerWidth = static_cast<std::int16_t>(region.lastCol + 1 - 2);
    dim = scheme.dim;
    hotkeyAttr = scheme.hotkey;
    for (int i = 1; i <= count; ++i) {
        moveTo(i, 1);
        if (isChoosable(i)) {
            useNormal();
            ++choosableCount;
        } else {
            setAttr(dim);
        }
        // A space, the text and padding up to the right frame column (which the frame
        // covers). A text too long for the region is cut so that it stays inside.
        const char* text = items.texts[i - 1];
        int length = static_cast<int>(std::strlen(text));
        if (length > innerWidth) length = innerWidth;
        putChar(' ', false);
        for (int k = 0; k < length; ++k) putChar(static_cast<unsigned char>(text[k]), false);
        for (int k = length; k < innerWidth; ++k) putChar(' ', false);
        paintKey(i);
    }
    useNormal();
    drawBox(scheme.boxStyle, 0, 0, region.lastRow + 1, region.lastCol + 1);
    if (!displayOnly) {
        current = static_cast<std::int16_t>(initialMenuItem ? initialMenuItem : 1);
        while (current <= count && !isChoosable(current)) ++current;
        if (current <= count) bar(current, true);
        castShadow(region, shadowRow, shadowCol);
    }
    active = 1;
}

Menu::~Menu() {
    removeShadow(region, shadowRow, shadowCol);
}

bool Menu::isChoosable(int item) const {
    return item >= 1 && item <= count && choosable.test(static_cast<std::uint16_t>(item - 1));
}

void Menu::paintKey(int item) {
    if (!isChoosable(item)) return;
    moveTo(item, (items.keys[item - 1] >> 8) + 2);
    paintAttr(1, hotkeyAttr);
}

void Menu::bar(int item, bool on) {
    if (item < 1 || item > count) return; // no bar past the last item
    MouseHidden hidden;
    moveTo(item, 1);
    paintAttr(innerWidth, on ? highlight : normal);
    paintKey(item);
}

void Menu::moveBar(int item) {
    bar(current, false);
    current = static_cast<std::int16_t>(item);
    bar(current, true);
}

int Menu::handleEvent(const Event& event, std::uint16_t& context) {
    if (displayOnly) return kAnswerIgnored;
    if (event.kind == kKeyEvent) {
        switch (event.code) {
        case kKeyEnter:
            if (choosableCount == 0 || current < 1 || current > count) return 0;
            return current;
        case kKeyEscape:
            return kAnswerCancelled;
        case kKeyUp:
        case kKeyDown: {
            if (choosableCount == 0) return 0;
            const bool up = event.code == kKeyUp;
            bar(current, false);
            int item = current > count ? count + 1 : current;
            // At most one round: the choosable count was taken while drawing.
            for (int step = 0; step <= count; ++step) {
                if (up)
                    item = item <= 1 ? count : item - 1;
                else
                    item = item >= count ? 1 : item + 1;
                if (isChoosable(item)) break;
            }
            current = static_cast<std::int16_t>(item);
            bar(current, true);
            return 0;
        }
        default: {
            const int key = upper(event.code & 0xFF);
            if (key == 0) return kAnswerIgnored; // a key without a character
            for (int i = 1; i <= count; ++i) {
                if ((items.keys[i - 1] & 0xFF) != key) continue;
                if (!isChoosable(i)) return kAnswerIgnored;
                moveBar(i);
                return current;
            }
            return kAnswerIgnored;
        }
        }
    }
    if (event.kind == kMouseEvent) {
        if (event.code == kRightPressed) {
            active = 0;
            return kAnswerCancelled;
        }
        if (!area.contains(event.row, event.col)) {
            if (event.code == kLeftPressed) {
                active = 0;
                return kAnswerCancelled;
            }
            return kAnswerIgnored;
        }
        int r = 0, c = 0;
        area.toLocal(event.row, event.col, r, c);
        if (r < 1 || r > count || c < 1 || c > innerWidth) return kAnswerIgnored;
        switch (event.code) {
        case kLeftPressed:
            if (!isChoosable(r)) return 0;
            moveBar(r);
            return r;
        case kMouseMoved:
            if (context != 1) return kAnswerIgnored;
            if (isChoosable(r)) moveBar(r);
            return 0;
        case kLeftReleased:
            return 0;
        default:
            return kAnswerIgnored;
        }
    }
    return kAnswerIgnored;
}

int Menu::run() {
    EventQueue& queue = eventQueue();
    for (;;) {
        std::uint16_t context = queue.lastButtons;
        const Event event = queue.getEvent(kAllEvents, 1);
        const int answer = handleEvent(event, context);
        if (answer > 0 || answer == kAnswerCancelled) return answer;
    }
}

} // namespace vlm
