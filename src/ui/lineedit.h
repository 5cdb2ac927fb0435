// The text entry field: edits one line of the caller's text in place on the screen, with
// insert and overwrite modes, word-wise movement and deletion to either end. It draws with
// the console's cursor and character output in the console's current attribute; it has no
// frame and no window of its own. The caller sets the attribute and shows the hardware
// cursor for the edit.
#pragma once

#include <cstdint>

namespace vlm {

// How an edit ended: the answer of LineEditor::edit.
enum class EditAnswer : std::uint8_t {
    Escaped,   // Escape key word: the text is as it was
    Confirmed, // Enter key word 0x1C0D, or a mouse press
    Up,        // Up
    Next,      // Enter as character code 0x0D, or Down
};

// Key words the editor tells apart from the plain character codes.
constexpr int kWordEnterKey = 0x1C0D;
constexpr int kWordEscapeKey = 0x011B;
constexpr int kWordBackspaceKey = 0x0E08;
constexpr int kWordSpaceKey = 0x3920;

// Tone of a key that cannot be applied.
constexpr int kEditBeepDivisor = 0x3E8;

class LineEditor {
  public:
    // A field of at most maxLen characters in the given mode (1 insert, 0 overwrite).
    // status 8: the copy for Escape could not be allocated; such an editor still edits,
    // but the Escape key word then leaves the text as it is.
    LineEditor(int maxLen, int insertMode);
    virtual ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // Edits text (zero-terminated, room for maxLen + 1 bytes) on screen row `row` from column
    // col to col + maxLen, the cursor starting at offset startPos. With redraw the text and
    // the rest of the field are drawn first. Answers Escaped (text restored), Confirmed, Up
    // or Next; on the last three the trailing spaces are gone.
    // exitPos tells where the cursor was. A text longer than maxLen is cut to maxLen, and a
    // start offset outside the text is moved to its nearer end.
    EditAnswer edit(int row, int col, char* text, int redraw, int startPos);

    // The next key: the character code, or the BIOS key word when that is 0; a negative
    // value for a mouse press. The installer's form waits through waitForInput, which turns
    // Escape into the exit question and answers 3 when that is declined.
    virtual int getKey();
    // Non-zero when ch may be typed at position of text: printable ASCII 0x20 to 0x7E.
    virtual int acceptChar(int ch, const char* text, int position);
    // A chance to map a key before it is acted on: unchanged here.
    virtual int translateKey(int key, char* text, int position);

    std::int16_t maxLen = 0;
    std::int16_t length = -1;  // text length during and after an edit, -1 before the first
    std::int16_t exitPos = -1; // cursor offset when the last edit ended, -1 before
    char* backup = nullptr;    // maxLen + 1 bytes: the text as the edit found it
    std::uint16_t insertMode = 0;
    std::uint16_t status = 0;

  private:
    // The running edit.
    int row_ = 0, col_ = 0, pos_ = 0;
    char* text_ = nullptr;

    void start(int row, int col, char* text, int redraw, int startPos);
    int nextKey();
    bool applyEditingKey(int key);
    void backspace();
    void cutToStart();
    void cutToEnd();
    void moveTo(int pos);
    void placeCursor();
    // Draws text from offset `from` to its end and blanks `blanks` cells after it.
    void redrawFrom(int from, int blanks);
    void removeAt(int at);
    void typeChar(int ch);
    void moveWord(int step);
    EditAnswer finish(EditAnswer result);
};

} // namespace vlm
