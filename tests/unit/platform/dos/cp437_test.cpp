/*
 * Checks the text conversions that the screen and keyboard code rests on: code page 437 bytes to
 * and from Unicode, Unicode to and from UTF-8, a video memory image to plain console text, and
 * characters or key names to 16-bit key words. Most tests walk a table of expected pairs and print
 * the failing entry. The console text tests share a fixture that blanks a text screen, writes rows
 * into it and passes it on with a cursor position.
 */
#include "platform/dos/cp437.h"
#include "platform/terminal/key_words.h"

#include <gtest/gtest.h>

#include <set>

namespace vlm {
namespace {

struct Glyph {
    std::uint8_t code;
    char32_t unicode;
};

TEST(Cp437, ShowsTheGlyphsTheScreensUse) {
    const Glyph glyphs[] = {
        {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x10, U'\u25BA'},
        {0x11, U'\u25C4'}, {0x18, U'\u2191'}, {0x19, U'\u2193'}, {0x1A, U'\u2192'},
        {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x41, U'A'},      {0x7E, U'~'},
        {0x7F, U'\u2302'}, {0x81, U'\u00FC'}, {0xB0, U'\u2591'}, {0xB1, U'\u2592'},
        {0xB2, U'\u2593'}, {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xBB, U'\u2557'},
        {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xD5, U'\u2552'},
        {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xFB, U'\u221A'}, {0xFE, U'\u25A0'},
        {0xFF, U'\u00A0'},
    };
    for (const Glyph& g : glyphs) EXPECT_EQ(cp437ToUnicode(g.code), g.unicode) << int(g.code);
}

// Byte 0 is left out because it shows as a space, just as 0x20 does, and would count as a
// duplicate.
TEST(Cp437, EveryCharacterFromOneUpIsDistinctAndMapsBack) {
    std::set<char32_t> seen;
    for (int c = 1; c < 256; ++c) {
        const char32_t u = cp437ToUnicode(static_cast<std::uint8_t>(c));
        EXPECT_TRUE(seen.insert(u).second) << "duplicate at " << c;
        EXPECT_EQ(unicodeToCp437(u), c);
    }
    EXPECT_EQ(unicodeToCp437(U' '), 0x20);
    // The way back accepts more than the way out: 0xFB shows U+221A, yet U+2713 also maps to it. A
    // character with no byte, such as the euro sign, gives -1.
    EXPECT_EQ(unicodeToCp437(U'\u2713'), 0xFB);
    EXPECT_EQ(unicodeToCp437(U'\u20AC'), -1);
}

TEST(Utf8, EncodesAndDecodesEveryLength) {
    const char32_t chars[] = {U'A', U'\u00E9', U'\u2554', U'\U0001F600'};
    std::string text;
    for (char32_t u : chars) appendUtf8(text, u);
    EXPECT_EQ(text, "A\xC3\xA9\xE2\x95\x94\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8ToUnicode(text), std::u32string(chars, 4));
}

TEST(Utf8, MalformedBytesBecomeReplacementCharacters) {
    EXPECT_EQ(utf8ToUnicode("\x80x"), U"\uFFFDx");
    // A sequence cut short gives one replacement for each of its bytes, not one for the whole. In
    // the next case the byte after a broken lead is kept, so the bracket survives.
    EXPECT_EQ(utf8ToUnicode("\xE2\x95"), U"\uFFFD\uFFFD");
    EXPECT_EQ(utf8ToUnicode("\xC3("), U"\uFFFD(");
}

class FinalText : public ::testing::Test {
  protected:
    void SetUp() override {
        for (auto& row : video.cells)
            for (auto& cell : row) cell = 0x0720;
    }
    void put(int row, const char* text) {
        // The cast to an unsigned byte must come before the OR. Where char is signed, 0xC9 would
        // widen to 0xFFC9 and overwrite the attribute 0x07 in the high byte.
        for (int col = 0; *text; ++text, ++col)
            video.cells[row][col] =
                static_cast<std::uint16_t>(0x0700 | static_cast<std::uint8_t>(*text));
    }
    VideoMemory video{};
};

TEST_F(FinalText, RowsUpToTheCursorWithoutTrailingBlanks) {
    put(0, "Installation complete.");
    put(2, "\xC9\xCD  ");
    put(5, "below the cursor");
    // Row 1 is blank but lies between text, so it stays as an empty line. Row 3, where the cursor
    // stands, is blank and adds nothing, and row 5 is below the cursor.
    EXPECT_EQ(finalConsoleText(video, 3, 0), "Installation complete.\n\n\u2554\u2550\n");
}

TEST_F(FinalText, KeepsTheCursorRowWhenItHoldsText) {
    put(0, "a");
    put(1, "b");
    EXPECT_EQ(finalConsoleText(video, 1, 1), "a\nb\n");
    // Row 1 still holds "b" here, but with the cursor on row 0 it is left out.
    EXPECT_EQ(finalConsoleText(video, 0, 0), "a\n");
}

// The scan code is the high byte and the character the low one: 'a' is 0x1E and 0x61, giving
// 0x1E61. Control characters take the scan code of their letter, so 0x01 has that of 'a'. 0x7F
// gives the Backspace word, and 0x82, which has no key, gets scan code 0.
TEST(KeyWords, CharactersCarryTheirUsLayoutScanCodes) {
    const struct {
        std::uint8_t c;
        std::uint16_t word;
    } cases[] = {
        {'a', 0x1E61},  {'A', 0x1E41},  {'z', 0x2C7A},  {'1', 0x0231},
        {'!', 0x0221},  {' ', 0x3920},  {'/', 0x352F},  {'~', 0x297E},
        {0x0D, 0x1C0D}, {0x1B, 0x011B}, {0x09, 0x0F09}, {0x7F, 0x0E08},
        {0x08, 0x0E08}, {0x01, 0x1E01}, {0x1A, 0x2C1A}, {0x82, 0x0082},
    };
    for (const auto& c : cases) EXPECT_EQ(keys::keyWordForChar(c.c), c.word) << int(c.c);
}

TEST(KeyWords, Names) {
    const struct {
        const char* name;
        std::uint16_t word;
    } cases[] = {
        {"Enter", 0x1C0D},  {"Esc", 0x011B},   {"Backspace", 0x0E08}, {"Tab", 0x0F09},
        {"Up", 0x4800},     {"Down", 0x5000},  {"Left", 0x4B00},      {"Right", 0x4D00},
        {"Home", 0x4700},   {"End", 0x4F00},   {"PgUp", 0x4900},      {"PgDn", 0x5100},
        {"Ins", 0x5200},    {"Del", 0x5300},   {"C-Left", 0x7300},    {"C-Right", 0x7400},
        {"C-Home", 0x7700}, {"C-End", 0x7500}, {"C-PgUp", 0x8400},    {"C-PgDn", 0x7600},
        {"F1", 0x3B00},     {"F2", 0x3C00},    {"F10", 0x4400},       {"F11", 0x8500},
        {"F12", 0x8600},
    };
    for (const auto& c : cases) {
        std::uint16_t word = 0;
        EXPECT_TRUE(keys::keyWordForName(c.name, word)) << c.name;
        EXPECT_EQ(word, c.word) << c.name;
    }
    std::uint16_t word = 0;
    // Names must match exactly: case counts, a leading zero is refused, and a prefix needs a key
    // after it.
    for (const char* bad : {"F0", "F13", "F01", "enter", "", "C-"})
        EXPECT_FALSE(keys::keyWordForName(bad, word)) << bad;
}

} // namespace
} // namespace vlm
