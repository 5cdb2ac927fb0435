#include "ui/lineedit.h"

#include "platform/memory.h"
#include "ui/console.h"
#include "ui/event.h"
#include "ui/exits.h"

#include <cstring>

namespace vlm {

namespace {

// Every screen write of the field keeps the mouse pointer off the screen while it lasts.
struct MouseHidden {
    MouseHidden() { EventQueue::hideMouse(); }
    ~MouseHidden() { EventQueue::showMouse(); }
};

bool isSpace(char c) {
    return c == ' ';
}

} // namespace

LineEditor::LineEditor(int maxLen_, int insertMode_)
    : maxLen(static_cast<std::int16_t>(maxLen_ < 0 ? 0 : maxLen_)),
      insertMode(static_cast<std::uint16_t>(insertMode_ ? 1 : 0)) {
    backup = static_cast<char*>(allocate(static_cast<std::size_t>(maxLen) + 1));
    if (backup)
        backup[0] = '\0';
    else
        status = 8;
}

LineEditor::~LineEditor() {
    release(backup);
}

int LineEditor::getKey() {
    return waitForInput(0);
}

int LineEditor::acceptChar(int ch, const char*, int) {
    return ch >= 0x20 && ch <= 0x7E;
}

int LineEditor::translateKey(int key, char*, int) {
    return key;
}

// The field's cells are written directly in the console's attribute, so that a control code
// in the caller's text shows as its glyph and a field ending in the last column never scrolls.
void LineEditor::redrawFrom(int from, int blanks) {
    MouseHidden hidden;
    const int attr = getConsoleAttr();
    int at = from;
    for (; at < length; ++at) putCellAt(row_, col_ + at, makeCell(text_[at], attr));
    for (int i = 0; i < blanks; ++i, ++at) putCellAt(row_, col_ + at, makeCell(' ', attr));
    placeCursor();
}

void LineEditor::placeCursor() {
    setCursorPos(row_, col_ + pos_);
    placeHardwareCursor();
}

void LineEditor::removeAt(int at) {
    std::memmove(text_ + at, text_ + at + 1, static_cast<std::size_t>(length - at));
    --length;
    redrawFrom(at, 1);
}

void LineEditor::typeChar(int ch) {
    if (insertMode) {
        if (length >= maxLen) {
            beep(kEditBeepDivisor);
            return;
        }
        std::memmove(text_ + pos_ + 1, text_ + pos_, static_cast<std::size_t>(length - pos_ + 1));
        text_[pos_] = static_cast<char>(ch);
        ++length;
    } else if (pos_ == length) {
        if (length >= maxLen) {
            beep(kEditBeepDivisor);
            return;
        }
        text_[pos_] = static_cast<char>(ch);
        text_[pos_ + 1] = '\0';
        ++length;
    } else {
        text_[pos_] = static_cast<char>(ch);
    }
    const int at = pos_++;
    redrawFrom(at, 0);
}

// One step in the direction, then on until an end of the text or a word start: the
// character before the cursor is a space and the one under it is not.
void LineEditor::moveWord(int step) {
    do pos_ += step;
    while (pos_ > 0 && pos_ < length && !(isSpace(text_[pos_ - 1]) && !isSpace(text_[pos_])));
    placeCursor();
}

EditAnswer LineEditor::finish(EditAnswer result) {
    if (result == EditAnswer::Escaped) {
        // Without a backup there is nothing to restore: the text stays as edited.
        if (backup) {
            std::memcpy(text_, backup, std::strlen(backup) + 1);
            length = static_cast<std::int16_t>(std::strlen(text_));
        }
    } else {
        while (length > 0 && isSpace(text_[length - 1])) --length;
        text_[length] = '\0';
    }
    exitPos = static_cast<std::int16_t>(pos_);
    return result;
}

// Takes the text and the field for an edit: a text longer than the field is cut to it, the
// start offset is kept within the text; the field is drawn (with redraw) and the text kept
// for Escape.
void LineEditor::start(int row, int col, char* text, int redraw, int startPos) {
    row_ = row;
    col_ = col;
    text_ = text;

    // Never look beyond the field's maxLen + 1 bytes; a longer text is cut to the field.
    const void* end = std::memchr(text, '\0', static_cast<std::size_t>(maxLen) + 1);
    int len = end ? static_cast<int>(static_cast<const char*>(end) - text) : maxLen;
    text[len] = '\0';
    length = static_cast<std::int16_t>(len);
    pos_ = startPos < 0 ? 0 : (startPos > len ? len : startPos);

    MouseHidden hidden;
    if (redraw) {
        const int blanks = maxLen - len > 1 ? maxLen - len : 1;
        redrawFrom(0, blanks);
    }
    if (backup) std::memcpy(backup, text, static_cast<std::size_t>(len) + 1);
    placeCursor();
}

// The next key as the editor acts on it: a mouse press is the Enter key word, the
// translation applies, and in overwrite mode Delete types a space.
int LineEditor::nextKey() {
    int key = getKey();
    if (key < 0) key = kWordEnterKey;
    key = translateKey(key, text_, pos_);
    if (!insertMode && key == kKeyDelete) key = kWordSpaceKey;
    return key;
}

namespace {

// The keys that end an edit, with the answer each gives.
bool endingKey(int key, EditAnswer& result) {
    switch (key) {
    case kWordEnterKey:
        result = EditAnswer::Confirmed;
        return true;
    case kKeyUp:
        result = EditAnswer::Up;
        return true;
    case kKeyEnter:
    case kKeyDown:
        result = EditAnswer::Next;
        return true;
    case kWordEscapeKey:
        result = EditAnswer::Escaped;
        return true;
    default:
        return false;
    }
}

} // namespace

void LineEditor::backspace() {
    if (pos_ == 0) return;
    --pos_;
    if (insertMode) {
        removeAt(pos_);
    } else {
        text_[pos_] = ' ';
        redrawFrom(pos_, 0);
    }
}

void LineEditor::cutToStart() {
    const int cut = pos_;
    std::memmove(text_, text_ + cut, static_cast<std::size_t>(length - cut + 1));
    length = static_cast<std::int16_t>(length - cut);
    pos_ = 0;
    redrawFrom(0, cut);
}

void LineEditor::cutToEnd() {
    const int cut = length - pos_;
    text_[pos_] = '\0';
    length = static_cast<std::int16_t>(pos_);
    redrawFrom(pos_, cut);
}

void LineEditor::moveTo(int pos) {
    pos_ = pos;
    placeCursor();
}

// The editing and movement keys. False for a key that is none of them, and for a
// movement that cannot be made (at an end of the text): its character code then decides.
bool LineEditor::applyEditingKey(int key) {
    switch (key) {
    case kKeyBackspace:
    case kWordBackspaceKey:
        backspace();
        return true;
    case kKeyDelete:
        if (pos_ < length) removeAt(pos_);
        return true;
    case kKeyCtrlHome:
        cutToStart();
        return true;
    case kKeyCtrlEnd:
        cutToEnd();
        return true;
    case kKeyInsert:
        insertMode = insertMode ? 0 : 1;
        return true;
    case kKeyLeft:
        if (pos_ == 0) return false;
        moveTo(pos_ - 1);
        return true;
    case kKeyRight:
        if (pos_ >= length) return false;
        moveTo(pos_ + 1);
        return true;
    case kKeyCtrlLeft:
        if (pos_ == 0) return false;
        moveWord(-1);
        return true;
    case kKeyCtrlRight:
        if (pos_ >= length) return false;
        moveWord(1);
        return true;
    case kKeyHome:
        moveTo(0);
        return true;
    case kKeyEnd:
        moveTo(length);
        return true;
    default:
        return false;
    }
}

EditAnswer LineEditor::edit(int row, int col, char* text, int redraw, int startPos) {
    start(row, col, text, redraw, startPos);
    for (;;) {
        const int key = nextKey();
        EditAnswer result = EditAnswer::Escaped;
        if (endingKey(key, result)) return finish(result);
        if (applyEditingKey(key)) continue;
        // Typing, and every key that could not be applied: its character code decides.
        const int ch = key & 0xFF;
        if (!acceptChar(ch, text_, pos_))
            beep(kEditBeepDivisor);
        else
            typeChar(ch);
    }
}

} // namespace vlm
