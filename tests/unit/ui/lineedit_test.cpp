/*
 * Runs the line editor against an in-memory screen and keyboard and checks the caller's buffer,
 * the cells, the cursor, the beeps and the answer of edit. Keys arrive by two routes: tests with a
 * plain LineEditor queue key words on machine, which pass through waitForInput, while
 * ScriptedEditor overrides getKey and hands its codes over directly. The route matters for Enter,
 * which ends an edit as Next from the queue but as Confirmed from a script holding kWordEnterKey.
 * Keys, or steps that push them, must be queued before edit is called, since it runs until an
 * ending key or a mouse press arrives.
 */
#include "ui/lineedit.h"

#include "platform/host.h"
#include "support/boxes_fixture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vlm::test {
namespace {

// Where each field starts on screen; offsets in the tests count from kCol, so a cursor in column
// 13 stands at offset 3.
constexpr int kRow = 5, kCol = 10;
// Key words as the keyboard queue holds them: scan code in the high byte, character in the low
// byte. Backspace has the character 0x08; the editing keys below have a zero low byte.
constexpr std::uint16_t kWordBackspace = 0x0E08;
constexpr std::uint16_t kWordDelete = 0x5300;
constexpr std::uint16_t kWordInsert = 0x5200;
constexpr std::uint16_t kWordHome = 0x4700;
constexpr std::uint16_t kWordEnd = 0x4F00;
constexpr std::uint16_t kWordCtrlLeft = 0x7300;
constexpr std::uint16_t kWordCtrlRight = 0x7400;
constexpr std::uint16_t kWordCtrlHome = 0x7700;
constexpr std::uint16_t kWordCtrlEnd = 0x7500;
constexpr std::uint16_t kWordF1 = 0x3B00;

// An editor fed with key codes as given, bypassing waitForInput, so that the key words
// 0x1C0D and 0x011B reach it. Each time it asks for a key it notes where the hardware cursor
// stands (as an offset in the field), that the mouse pointer is shown, and runs the check queued
// for that key, if any.
class ScriptedEditor : public LineEditor {
  public:
    // Entries of keys may be characters, key codes or whole key words; getKey returns them
    // unchanged and in order.
    ScriptedEditor(int maxLen, int insert, std::vector<int> keys)
        : LineEditor(maxLen, insert), keys_(std::move(keys)) {}

    // The position is noted and the check run before the key is handed out, so both show the
    // effect of the keys before it. When the script runs dry the test fails, but the escape key
    // word is still returned so that edit can end instead of asking forever.
    int getKey() override {
        positions.push_back(host().cursorCol() - kCol);
        EXPECT_TRUE(host().mousePointerShown()) << "every redraw shows the pointer again";
        if (checks.size() > next_ && checks[next_]) checks[next_]();
        if (next_ >= keys_.size()) {
            ADD_FAILURE() << "the editor asked for more keys than scripted";
            return kWordEscapeKey;
        }
        return keys_[next_++];
    }

    // One entry for each request, the ending key included: n scripted keys give n positions, the
    // first being the start offset after edit has adjusted it.
    std::vector<int> positions;
    // Check i runs just before key i is returned and so sees the result of keys 0 to i - 1. Null
    // entries are skipped, and the list may be shorter than the script.
    std::vector<std::function<void()>> checks;

  private:
    std::vector<int> keys_;
    // Index into both keys_ and checks; it advances as a key is returned, which keeps the two
    // lists in step.
    std::size_t next_ = 0;
};

class LineEditTest : public BoxesTest {
  protected:
    // The base fixture is set up first, so that the attribute chosen here is the one in force when
    // the test starts.
    void SetUp() override {
        BoxesTest::SetUp();
        setConsoleAttr(0x1E);
    }
    // The field's cells on screen.
    std::string field(int count) const { return textAt(kRow, kCol, count); }
    // Queues each character with a zero high byte. Meant for ASCII text: where char is signed, a
    // larger code would be sign-extended into the high byte.
    void type(const std::string& text) {
        for (char c : text) machine.pushKey(static_cast<std::uint16_t>(c));
    }
    // A caller's buffer of maxLen + 1 bytes holding text.
    static std::vector<char> buffer(const char* text, int maxLen) {
        std::vector<char> b(static_cast<std::size_t>(maxLen) + 1, '\0');
        // Copies at most maxLen bytes into the zero-filled vector, so the last byte stays a
        // terminator even if text is longer than the field.
        std::memcpy(b.data(), text, std::min(std::strlen(text), b.size() - 1));
        return b;
    }
};

// The field is maxLen + 1 cells wide, six here. "ab" is padded to five cells and the sixth keeps
// its pattern, while the full "abcde" needs the sixth for its trailing blank.
TEST_F(LineEditTest, RedrawShowsTextAndBlanksInTheConsoleAttribute) {
    paintPattern();
    setConsoleAttr(0x1E);
    LineEditor editor(5, 0);
    auto text = buffer("ab", 5);
    machine.pushKey(kWordEnter);
    ASSERT_EQ(editor.edit(kRow, kCol, text.data(), 1, 1), EditAnswer::Next);
    EXPECT_EQ(field(5), "ab   ");
    for (int c = kCol; c < kCol + 5; ++c) EXPECT_EQ(machine.attrAt(kRow, c), 0x1E);
    // The painted pattern has a letter chosen by row plus column: at row 5, column 15 that is 20 %
    // 26 = 20, the letter U.
    EXPECT_EQ(machine.charAt(kRow, kCol + 5), 'A' + (kRow + kCol + 5) % 26)
        << "a short text leaves the last cell of the field alone";
    EXPECT_TRUE(machine.mousePointerShown());

    auto full = buffer("abcde", 5);
    machine.pushKey(kWordEnter);
    ASSERT_EQ(editor.edit(kRow, kCol, full.data(), 1, 0), EditAnswer::Next);
    EXPECT_EQ(field(6), "abcde ") << "at least one blank after the text";
}

// The fourth argument of edit asks for the redraw and the fifth is the start offset. With a redraw
// of 0 the pattern survives even where "abcd" would stand, and confirming unchanged text draws
// nothing either.
TEST_F(LineEditTest, WithoutRedrawNothingIsDrawnAndTheCursorGoesToStart) {
    paintPattern();
    const std::string before = screenDump();
    ScriptedEditor editor(10, 0, {kWordEnterKey});
    auto text = buffer("abcd", 10);
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 0, 3), EditAnswer::Confirmed);
    EXPECT_EQ(screenDump(), before);
    EXPECT_EQ(editor.positions, std::vector<int>{3});
    EXPECT_EQ(machine.cursorRow(), kRow);
    EXPECT_EQ(editor.exitPos, 3);
    EXPECT_EQ(editor.length, 4);
}

// From offset 0, x, y and z replace a, b and c, then u and v extend the text to five characters.
// The w and the ! find the field full and give the two beeps.
TEST_F(LineEditTest, OverwriteReplacesThenAppendsUpToMaxLenThenBeeps) {
    LineEditor editor(5, 0);
    auto text = buffer("abc", 5);
    type("xyzuvw!");
    machine.pushKey(kWordEnter);
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 0), EditAnswer::Next);
    EXPECT_STREQ(text.data(), "xyzuv");
    EXPECT_EQ(field(6), "xyzuv ");
    EXPECT_EQ(machine.beeps(), 2);
    EXPECT_EQ(machine.lastBeepDivisor(), kEditBeepDivisor);
    EXPECT_EQ(editor.exitPos, 5);
}

// Starting at offset 2, the text goes from "abcde" to "abde" on Delete, to "abyde" on y and back
// to "abde" on Backspace. The x and the z meet a full field, hence two beeps, and the cursor ends
// at 2 again.
TEST_F(LineEditTest, InsertModeFullFieldBeepsWhileDeleteAndBackspaceWork) {
    LineEditor editor(5, 1);
    auto text = buffer("abcde", 5);
    machine.pushKey('x');         // full: beep
    machine.pushKey(kWordDelete); // removes c
    machine.pushKey('y');         // abyde
    machine.pushKey('z');         // full again: beep
    machine.pushKey(kWordBackspace);
    machine.pushKey(kWordEnter);
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 2), EditAnswer::Next);
    EXPECT_STREQ(text.data(), "abde");
    EXPECT_EQ(field(6), "abde  ") << "the freed cell is blanked";
    EXPECT_EQ(machine.beeps(), 2);
    EXPECT_EQ(editor.exitPos, 2);
}

// From offset 1 the x goes in before b and the y after the x, so "bc" shifts right by two cells
// and nothing is lost.
TEST_F(LineEditTest, InsertingMovesTheRestRight) {
    LineEditor editor(8, 1);
    auto text = buffer("abc", 8);
    type("xy");
    machine.pushKey(kWordEnter);
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 1), EditAnswer::Next);
    EXPECT_STREQ(text.data(), "axybc");
    EXPECT_EQ(field(8), "axybc   ");
    EXPECT_EQ(machine.beeps(), 0);
}

// Both codes for Backspace, kKeyBackspace and the key word, must act alike. Each steps left and
// puts a space there: "abc" with the cursor at 3 becomes "ab " at 2, then "a  " at 1, and
// confirming trims it to "a".
TEST_F(LineEditTest, BackspaceInOverwriteLeavesASpaceTrimmedOnConfirm) {
    ScriptedEditor editor(10, 0, {kKeyBackspace, kWordBackspaceKey, kWordEnterKey});
    auto text = buffer("abc", 10);
    // The null entry belongs to the first Backspace, before which nothing has changed; the next
    // two look at the text after one and after two of them.
    editor.checks = {nullptr,
                     [&] {
                         EXPECT_STREQ(text.data(), "ab ");
                         EXPECT_EQ(editor.length, 3) << "the text is not shortened";
                         EXPECT_EQ(field(4), "ab  ");
                     },
                     [&] { EXPECT_STREQ(text.data(), "a  "); }};
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 3), EditAnswer::Confirmed);
    EXPECT_STREQ(text.data(), "a");
    EXPECT_EQ(editor.length, 1);
    EXPECT_EQ(editor.positions, (std::vector<int>{3, 2, 1}));
}

// A Backspace or Delete with nothing to remove stays silent in insert mode, unlike a cursor move
// that cannot move, which beeps.
TEST_F(LineEditTest, BackspaceAndDeleteAtTheirEndsDoNothingSilently) {
    LineEditor editor(10, 1);
    auto text = buffer("ab", 10);
    machine.pushKey(kWordBackspace); // at offset 0
    machine.pushKey(kWordEnd);
    machine.pushKey(kWordDelete); // at the end
    machine.pushKey(kWordEnter);
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 0), EditAnswer::Next);
    EXPECT_STREQ(text.data(), "ab");
    EXPECT_EQ(machine.beeps(), 0);
}

// In overwrite mode Delete blanks the character under the cursor and steps on, from "abc" at 1 to
// "a c" at 2. At the end of the text it therefore appends a space, which brings the cursor to 4,
// and confirming trims that space away.
TEST_F(LineEditTest, DeleteInOverwriteModeTypesASpace) {
    ScriptedEditor editor(10, 0, {kKeyDelete, kKeyEnd, kKeyDelete, kWordEnterKey});
    auto text = buffer("abc", 10);
    editor.checks = {nullptr, [&] { EXPECT_STREQ(text.data(), "a c"); }, nullptr,
                     [&] { EXPECT_STREQ(text.data(), "a c "); }};
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 1), EditAnswer::Confirmed);
    EXPECT_EQ(editor.positions, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_STREQ(text.data(), "a c");
}

// In "ab cd" the words start at 0 and 3 and the text ends at 5. Ctrl+Right goes 0, 3, 5 and then
// beeps in place; Ctrl+Left goes back through 3 to 0 and beeps there.
TEST_F(LineEditTest, WordMovesStopAtWordStartsAndBeepAtTheEnds) {
    ScriptedEditor editor(10, 0,
                          {kKeyCtrlRight, kKeyCtrlRight, kKeyCtrlRight, kKeyCtrlLeft, kKeyCtrlLeft,
                           kKeyCtrlLeft, kWordEnterKey});
    auto text = buffer("ab cd", 10);
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 0), EditAnswer::Confirmed);
    EXPECT_EQ(editor.positions, (std::vector<int>{0, 3, 5, 5, 3, 0, 0}));
    EXPECT_EQ(machine.beeps(), 2) << "one move past each end";
    EXPECT_STREQ(text.data(), "ab cd");
}

// In " a   bc " the words start at 1 and 5. A move right from the leading space stops at 1, the
// next skips three spaces to 5, and one move left returns to 1.
TEST_F(LineEditTest, WordMovesPassRunsOfSpaces) {
    ScriptedEditor editor(20, 0, {kKeyCtrlRight, kKeyCtrlRight, kKeyCtrlLeft, kWordEnterKey});
    auto text = buffer(" a   bc ", 20);
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 0), EditAnswer::Confirmed);
    EXPECT_EQ(editor.positions, (std::vector<int>{0, 1, 5, 1}));
}

// A second Home at offset 0 is silent although it moves nothing, whereas Left at 0 beeps. The
// position stays the same after each refused key.
TEST_F(LineEditTest, MovesThatCannotMoveAndUnknownKeysBeep) {
    ScriptedEditor editor(10, 0,
                          {kKeyLeft, kKeyEnd, kKeyRight, kKeyHome, kKeyHome, kWordF1, kKeyRight,
                           kKeyLeft, kWordEnterKey});
    auto text = buffer("ab", 10);
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 0), EditAnswer::Confirmed);
    EXPECT_EQ(editor.positions, (std::vector<int>{0, 0, 2, 2, 0, 0, 0, 1, 0}));
    EXPECT_EQ(machine.beeps(), 3) << "Left at 0, Right at the end, F1";
    EXPECT_STREQ(text.data(), "ab");
}

// The cursor starts at the end of a text with room for more, so a beep here comes from the
// character and not from a full field. The bare code 0x1B is refused like the others; it is the
// key word that escapes.
TEST_F(LineEditTest, CharactersOutsidePrintableAsciiAreRefused) {
    for (int code : {0x09, 0x7F, 0x80, 0xE0, 0x03, 0x1B, 0x1F}) {
        ScriptedEditor editor(10, 0, {code, kWordEnterKey});
        auto text = buffer("ab", 10);
        // The count of beeps runs on through the loop, so each code is measured against the count
        // before it.
        const int beepsBefore = machine.beeps();
        EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 2), EditAnswer::Confirmed);
        EXPECT_STREQ(text.data(), "ab") << code;
        EXPECT_EQ(machine.beeps(), beepsBefore + 1) << code;
    }
    // Space and tilde, 0x20 and 0x7E, are the two ends of the accepted range.
    ScriptedEditor editor(10, 0, {' ', '~', kWordEnterKey});
    auto text = buffer("ab", 10);
    editor.edit(kRow, kCol, text.data(), 1, 2);
    EXPECT_STREQ(text.data(), "ab ~");
}

// Unlike Delete, these keys shorten the text even in overwrite mode. Ctrl+Home at 2 turns "abcdef"
// into "cdef" with the cursor at 0; after End and two Lefts the cursor is at 2 again, and Ctrl+End
// leaves "cd".
TEST_F(LineEditTest, CtrlHomeAndCtrlEndDeleteToEitherEnd) {
    ScriptedEditor editor(10, 0,
                          {kKeyCtrlHome, kKeyEnd, kKeyLeft, kKeyLeft, kKeyCtrlEnd, kWordEnterKey});
    auto text = buffer("abcdef", 10);
    editor.checks = {nullptr,
                     [&] {
                         EXPECT_STREQ(text.data(), "cdef");
                         EXPECT_EQ(field(7), "cdef   ");
                     },
                     nullptr,
                     nullptr,
                     nullptr,
                     [&] {
                         EXPECT_STREQ(text.data(), "cd");
                         EXPECT_EQ(field(7), "cd     ");
                     }};
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 2), EditAnswer::Confirmed);
    EXPECT_EQ(editor.positions, (std::vector<int>{2, 0, 4, 3, 2, 2}));
    EXPECT_EQ(machine.beeps(), 0);
}

// The mode belongs to the editor and not to one edit, so the second call starts inserting: y gives
// "yxabc", Insert switches back, and z overwrites the x.
TEST_F(LineEditTest, InsertTogglesAndTheModeOutlivesTheEdit) {
    LineEditor editor(10, 0);
    auto text = buffer("abc", 10);
    machine.pushKey(kWordInsert);
    machine.pushKey('x');
    machine.pushKey(kWordEnter);
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 0), EditAnswer::Next);
    EXPECT_STREQ(text.data(), "xabc");
    EXPECT_EQ(editor.insertMode, 1);

    machine.pushKey('y');
    machine.pushKey(kWordInsert);
    machine.pushKey('z');
    machine.pushKey(kWordEnter);
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 0), EditAnswer::Next);
    EXPECT_STREQ(text.data(), "yzabc") << "inserted, then overwritten";
    EXPECT_EQ(editor.insertMode, 0);
}

// One ending key and the answer edit should give for it.
struct EndingCase {
    int key;
    EditAnswer result;
};

// The x replaces the first of two trailing spaces, so a confirmed text is trimmed to "abx". Escape
// gives back "ab  " with its spaces, yet the exit position is still 3, since restoring the text
// does not restore the cursor.
TEST_F(LineEditTest, EndingKeysAndTheirResults) {
    for (const EndingCase& c :
         {EndingCase{kWordEnterKey, EditAnswer::Confirmed}, EndingCase{kKeyEnter, EditAnswer::Next},
          EndingCase{kKeyUp, EditAnswer::Up}, EndingCase{kKeyDown, EditAnswer::Next},
          EndingCase{-100, EditAnswer::Confirmed}, EndingCase{-3, EditAnswer::Confirmed},
          EndingCase{kWordEscapeKey, EditAnswer::Escaped}}) {
        ScriptedEditor editor(10, 0, {'x', c.key});
        auto text = buffer("ab  ", 10);
        EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 2), c.result) << std::hex << c.key;
        EXPECT_STREQ(text.data(), c.result == EditAnswer::Escaped ? "ab  " : "abx")
            << std::hex << c.key;
        EXPECT_EQ(editor.exitPos, 3);
    }
}

// Counterpart of the table above for keys from the queue, where Enter and Up must give the same
// answers as the scripted kKeyEnter and kKeyUp. One editor serves both calls.
TEST_F(LineEditTest, EnterFromTheKeyboardArrivesAsCharacterCodeAndGivesNext) {
    LineEditor editor(10, 0);
    auto text = buffer("ab", 10);
    machine.pushKey(kWordEnter);
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 0), EditAnswer::Next);
    machine.pushKey(kWordUp);
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 0), EditAnswer::Up);
}

// Keys without a character code, as the keyboard delivers them: those whose key word has
// its top bit set are keys like any other and never a mouse press.
TEST_F(LineEditTest, KeysWithoutACharacterBeepWhateverTheirKeyWord) {
    // The name is there for failure messages; word is what gets pushed.
    struct Case {
        const char* name;
        std::uint16_t word;
    };
    for (const Case& c :
         {Case{"F1", 0x3B00}, Case{"Ctrl+PgUp", 0x8400}, Case{"F11", 0x8500},
          Case{"Ctrl+Up", 0x8D00}, Case{"Ctrl+Down", 0x9100}, Case{"top word", 0xFF00}}) {
        // Starts each case with an empty queue, so that a key left over from a failed case cannot
        // disturb the next.
        machine.flushKeys();
        LineEditor editor(10, 0);
        auto text = buffer("ab", 10);
        const int beepsBefore = machine.beeps();
        machine.pushKey(c.word);
        // Typing x afterwards shows that the edit went on. A key word taken for a mouse press
        // would have ended it as Confirmed with "ab".
        machine.pushKey('x');
        machine.pushKey(kWordEnter);
        EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 2), EditAnswer::Next) << c.name;
        EXPECT_STREQ(text.data(), "abx") << c.name;
        EXPECT_EQ(machine.beeps(), beepsBefore + 1) << c.name;
    }
}

// No key is queued, so the press alone ends the edit. It lies at row 20, column 40, well away from
// the field, and the trailing space is trimmed as on any confirmation.
TEST_F(LineEditTest, MousePressEndsTheEditLikeTheEnterKeyWord) {
    LineEditor editor(10, 0);
    auto text = buffer("abc ", 10);
    machine.setMouse(1, 20, 40);
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 1), EditAnswer::Confirmed);
    EXPECT_STREQ(text.data(), "abc");
    EXPECT_EQ(editor.exitPos, 1);
}

// Trimming has no lower limit but the start of the buffer: five spaces leave a length of 0.
TEST_F(LineEditTest, TextOfSpacesOnlyBecomesEmpty) {
    LineEditor editor(10, 0);
    auto text = buffer("     ", 10);
    machine.pushKey(kWordEnter);
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 2), EditAnswer::Next);
    EXPECT_STREQ(text.data(), "");
    EXPECT_EQ(editor.length, 0);
}

// Inserting x gives "abcxdef", Ctrl+Home leaves "def" and Ctrl+End empties the text, so all six
// characters must come from the backup. The exit position 0 is where the cursor stood when Escape
// came.
TEST_F(LineEditTest, EscapeKeyWordRestoresTheText) {
    ScriptedEditor editor(10, 1, {'x', kKeyCtrlHome, kKeyCtrlEnd, kWordEscapeKey});
    auto text = buffer("abcdef", 10);
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 3), EditAnswer::Escaped);
    EXPECT_STREQ(text.data(), "abcdef");
    EXPECT_EQ(editor.length, 6);
    EXPECT_EQ(editor.exitPos, 0);
}

// An Escape from the queue goes through waitForInput, which asks first. The first step answers
// while the question is on screen, and the second looks at what the editor did with the refusal.
TEST_F(LineEditTest, EscapeAskedAndDeclinedBeepsAndEditingGoesOn) {
    LineEditor editor(10, 0);
    auto text = buffer("abc", 10);
    machine.pushKey(kWordEscape);
    machine.queueStep([this](MemoryHost& m) {
        EXPECT_TRUE(screenShows("Are you sure you"));
        m.pushKey('n');
    });
    // After the no nothing is waiting: waitForInput answers 3, which the editor refuses.
    machine.queueStep([this, &text](MemoryHost& m) {
        EXPECT_FALSE(screenShows("Are you sure you"));
        EXPECT_EQ(m.beeps(), 1);
        EXPECT_EQ(m.lastBeepDivisor(), kEditBeepDivisor);
        EXPECT_STREQ(text.data(), "abc");
        EXPECT_EQ(field(4), "abc ");
        EXPECT_EQ(m.cursorCol(), kCol + 3) << "the cursor is back in the field";
        m.pushKey('d');
        m.pushKey(kWordEnter);
    });
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 3), EditAnswer::Next);
    EXPECT_STREQ(text.data(), "abcd");
    // With no step left over, both sets of checks above are known to have run.
    EXPECT_FALSE(machine.stepsLeft());
}

// Here d is already in the queue when the no is read, so waitForInput has a real key to return,
// and the beep of the previous test does not occur.
TEST_F(LineEditTest, EscapeDeclinedWithAKeyWaitingReadsThatKey) {
    LineEditor editor(10, 0);
    auto text = buffer("abc", 10);
    machine.pushKey(kWordEscape);
    machine.queueStep([](MemoryHost& m) {
        m.pushKey('n');
        m.pushKey('d');
        m.pushKey(kWordEnter);
    });
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 3), EditAnswer::Next);
    EXPECT_STREQ(text.data(), "abcd");
    EXPECT_EQ(machine.beeps(), 0);
}

TEST_F(LineEditTest, WithoutBackupItEditsAndEscapeLeavesTheText) {
    // Failure is switched on around the constructor alone, where the backup is allocated, so the
    // editor is built without one and reports status 8.
    failAllocationsAfter(0);
    ScriptedEditor editor(10, 0, {'x', kWordEscapeKey});
    failAllocationsAfter(-1);
    EXPECT_EQ(editor.status, 8);
    EXPECT_EQ(editor.backup, nullptr);
    auto text = buffer("abc", 10);
    // The x has replaced the a by the time of the Escape. The answer is still Escaped, but with no
    // backup the buffer keeps "xbc".
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 0), EditAnswer::Escaped);
    EXPECT_STREQ(text.data(), "xbc");
    EXPECT_EQ(editor.exitPos, 1);
}

// Until an edit has run, length and exitPos are -1, a value that no finished edit in these tests
// leaves.
TEST_F(LineEditTest, StateBeforeTheFirstEdit) {
    LineEditor editor(30, 0);
    EXPECT_EQ(editor.status, 0);
    EXPECT_NE(editor.backup, nullptr);
    EXPECT_EQ(editor.maxLen, 30);
    EXPECT_EQ(editor.length, -1);
    EXPECT_EQ(editor.exitPos, -1);
    EXPECT_EQ(editor.insertMode, 0);
}

TEST_F(LineEditTest, OverlongTextIsCutAndStartOutsideTheTextIsMovedIn) {
    // Built by hand because buffer() would cut the text to maxLen itself. Ten letters and the
    // terminator take 11 of the 12 bytes.
    std::vector<char> text(12, '\0');
    std::strcpy(text.data(), "abcdefghij");
    ScriptedEditor editor(5, 0, {kWordEnterKey});
    // The text is cut to five characters first and the start of 9 is then moved to the new end, 5.
    // In the second half a start of -4 becomes 0, so x replaces the a.
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 9), EditAnswer::Confirmed);
    EXPECT_STREQ(text.data(), "abcde");
    EXPECT_EQ(editor.positions, std::vector<int>{5});

    ScriptedEditor before(5, 0, {'x', kWordEnterKey});
    auto shortText = buffer("ab", 5);
    EXPECT_EQ(before.edit(kRow, kCol, shortText.data(), 1, -4), EditAnswer::Confirmed);
    EXPECT_STREQ(shortText.data(), "xb");
}

// The virtual operations are the editor's customisation points.
class DigitEditor : public ScriptedEditor {
  public:
    using ScriptedEditor::ScriptedEditor;
    // A nonzero answer accepts the character; zero makes the editor refuse it with a beep.
    int acceptChar(int ch, const char*, int) override { return ch >= '0' && ch <= '9'; }
    // Called before acceptChar, which is why an o can pass the digit test: it has become '0' by
    // then. Other keys must be returned unchanged, the ending key among them.
    int translateKey(int key, char*, int) override { return key == 'o' ? '0' : key; }
};

// The 1 is taken, the a is refused with the one beep, and the o arrives as 0, giving "10".
TEST_F(LineEditTest, AcceptCharAndTranslateKeyDecideWhatIsTyped) {
    DigitEditor editor(10, 0, {'1', 'a', 'o', kWordEnterKey});
    auto text = buffer("", 10);
    EXPECT_EQ(editor.edit(kRow, kCol, text.data(), 1, 0), EditAnswer::Confirmed);
    EXPECT_STREQ(text.data(), "10");
    EXPECT_EQ(machine.beeps(), 1);
}

} // namespace
} // namespace vlm::test
