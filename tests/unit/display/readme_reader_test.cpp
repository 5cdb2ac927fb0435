// The word-wrapping readme reader: line breaks, word wrap, tabs and their continuation
// indent, runs of spaces, backspace, dropped bytes, and long words.
#include "support/display_fixture.h"

#include "display/readme_reader.h"

#include "platform/memory.h"
#include "platform/stream.h"

#include <string>
#include <vector>

namespace vlm::test {
namespace {

constexpr int kWidth = 40;
using Lines = std::vector<std::string>;

class ReaderTest : public DisplayTest {
  protected:
    // Every line the reader makes of the bytes, at the given width, starting afresh as a
    // readme's load does.
    std::vector<std::string> wrap(const std::string& bytes, int width = kWidth) {
        reader = ReadmeReader{};
        writeFile("R.TXT", bytes);
        Stream* file = dos::openFile("C:\\R.TXT", "rt");
        EXPECT_NE(file, nullptr);
        std::vector<std::string> lines;
        if (!file) return lines;
        char line[kDisplayLineBytes];
        while (reader.readWrappedLine(*file, width, line)) {
            lines.emplace_back(line);
            if (lines.size() > 1000) break; // a reader that makes no progress
        }
        destroy(file);
        return lines;
    }
    static std::string words(int first, int last) {
        std::string text;
        for (int i = first; i <= last; ++i) {
            char word[8];
            std::snprintf(word, sizeof word, "word%02d", i);
            if (!text.empty()) text += ' ';
            text += word;
        }
        return text;
    }
    // The non-space characters of the lines, in order: what a reader must never lose.
    static std::string letters(const std::vector<std::string>& lines) {
        std::string all;
        for (const std::string& line : lines)
            for (char c : line)
                if (c != ' ') all += c;
        return all;
    }

    // The reader of the last wrap, a fresh one for each.
    ReadmeReader reader;
};

TEST_F(ReaderTest, FortyFiveWordsWrapAtTheLastSpaceBeforeTheWidth) {
    // Five words of six letters make 34 columns; the sixth does not fit and starts the
    // next line.
    const std::vector<std::string> lines = wrap(words(1, 45) + "\n");
    ASSERT_EQ(lines.size(), 9u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(lines[i], words(5 * i + 1, 5 * i + 5)) << "line " << i;
}

TEST_F(ReaderTest, LineBreaksEndLinesAndEmptyLinesStay) {
    EXPECT_EQ(wrap("one\n\ntwo\n"), (std::vector<std::string>{"one", "", "two"}));
}

// A file whose last line has no line break still shows that line, wrapped like any other;
// blanks alone after the last line break make no line.
TEST_F(ReaderTest, ALastLineWithoutLineBreakIsShown) {
    const struct {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"first\nsecond", {"first", "second"}},
        {"only", {"only"}},
        {"first\n", {"first"}},
        {"first\n   ", {"first"}},
        {"first\r\nlast\x1Ahidden\n", {"first", "last"}},
        {"\tindented", {"  indented"}},
        {words(1, 7), {words(1, 5), words(6, 7)}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(wrap(c.bytes), c.lines) << c.bytes;
}

TEST_F(ReaderTest, RunsOfSpacesAreHalved) {
    EXPECT_EQ(wrap("One.  Two.\n"), (std::vector<std::string>{"One. Two."}));
    EXPECT_EQ(wrap("a    b\n"), (std::vector<std::string>{"a  b"}));
    EXPECT_EQ(wrap("a   b c\n"), (std::vector<std::string>{"a  b c"}));
}

TEST_F(ReaderTest, BytesOutsideTextAreDroppedAndBackspaceTakesBack) {
    struct Case {
        std::string bytes;
        std::string line;
    };
    const Case cases[] = {
        {"abc\bd\n", "abd"},
        {"\b\bab\n", "ab"},
        {"a\rb\r\n", "ab"}, // a CR LF pair reads as LF in text mode
        {"a\fb\x01\x1b"
         "c\n",
         "abc"},
        {"caf\x82 \xb3x\x7f\n", "caf x"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = wrap(c.bytes);
        ASSERT_EQ(lines.size(), 1u) << c.line;
        EXPECT_EQ(lines[0], c.line);
    }
}

TEST_F(ReaderTest, ATabIndentedParagraphKeepsItsIndentOnContinuationLines) {
    // Four tabs reach column 8; the paragraph's continuation lines start there.
    const std::string text = "\t\t\t\t" + words(1, 12) + "\nnext\n";
    const std::vector<std::string> lines = wrap(text);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "        " + words(1, 4));
    EXPECT_EQ(lines[1], "        " + words(5, 8));
    EXPECT_EQ(lines[2], "        " + words(9, 12));
    EXPECT_EQ(lines[3], "next"); // a line break ends the paragraph and its indent
    EXPECT_EQ(reader.continuationIndent, 0);
}

TEST_F(ReaderTest, TabsGoToTheNextEvenColumnAndTheIndentIsAtMostEight) {
    EXPECT_EQ(wrap("\tx\n")[0], "  x");
    EXPECT_EQ(wrap("a\tx\n")[0], "a x");
    EXPECT_EQ(wrap("ab\tx\n")[0], "ab  x");
    // Five tabs reach column 10; continuation lines are indented by eight.
    const std::vector<std::string> lines = wrap("\t\t\t\t\t" + words(1, 8) + "\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "          " + words(1, 4));
    EXPECT_EQ(lines[1], "        " + words(5, 8));
}

TEST_F(ReaderTest, ATabWithoutRoomEndsTheLine) {
    const std::string start(38, 'x');
    const std::vector<std::string> lines = wrap(start + "\tz\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], start);
    EXPECT_EQ(lines[1], "z");
}

TEST_F(ReaderTest, AWordLongerThanTheWidthIsBrokenAtTheWidth) {
    const std::string word(95, 'q');
    const std::vector<std::string> lines = wrap(word + " end\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], word.substr(0, 40));
    EXPECT_EQ(lines[1], word.substr(40, 40));
    EXPECT_EQ(lines[2], word.substr(80) + " end");
}

TEST_F(ReaderTest, ALongWordAfterASingleLeadingSpaceIsBrokenWithoutLosingCharacters) {
    // The only space is the one the word begins with: no word stands before it.
    const std::string word(60, 'k');
    const std::vector<std::string> lines = wrap(" " + word + "\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], " " + word.substr(0, 39));
    EXPECT_EQ(lines[1], word.substr(39));
}

TEST_F(ReaderTest, TwoWordsThatOverflowBreakBetweenThem) {
    const std::string second(45, 'm');
    const std::vector<std::string> lines = wrap("first " + second + "\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "first");
    // The rest of the word is carried and broken where it does not fit.
    EXPECT_EQ(lines[1], second.substr(0, 40));
    EXPECT_EQ(lines[2], second.substr(40));
}

TEST_F(ReaderTest, AnIndentedLongWordMakesProgressAndNeverPassesTheWidth) {
    const std::string word(100, 'z');
    const std::vector<std::string> lines = wrap("\t\t\t\t" + word + "\n");
    ASSERT_LT(lines.size(), 10u);
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 40u);
        EXPECT_EQ(line.substr(0, 8), "        ");
    }
    EXPECT_EQ(letters(lines), word);
}

TEST_F(ReaderTest, NoLineIsWiderThanTheWidthAndNoLetterIsLost) {
    std::string text;
    const int lengths[] = {3, 41, 1, 12, 39, 40, 2, 7, 80, 5, 38, 1, 1, 1};
    for (int i = 0; i < 6; ++i)
        for (int n : lengths) {
            text += std::string(n, char('a' + (n + i) % 26));
            text += (n % 3 == 0) ? "  " : " ";
        }
    text += "\n";
    for (int width : {40, 20, 9}) {
        const std::vector<std::string> lines = wrap(text, width);
        for (const std::string& line : lines) EXPECT_LE(int(line.size()), width);
        std::string expected;
        for (char c : text)
            if (c != ' ' && c != '\n') expected += c;
        EXPECT_EQ(letters(lines), expected) << "width " << width;
    }
}

TEST_F(ReaderTest, ALineOfExactlyTheWidthEndedByALineBreakStaysWhole) {
    const std::string full = words(1, 5) + " abcde";
    ASSERT_EQ(full.size(), 40u);
    EXPECT_EQ(wrap(full + "\nx\n"), (std::vector<std::string>{full, "x"}));
}

TEST_F(ReaderTest, ASpaceAfterAFullLineWrapsItsLastWordAsAnyCharacterDoes) {
    // The line's last word ends at the width; the space after it arrives at a full line,
    // so the wrap is at the last space before the width and the word starts the next line.
    const std::string full = words(1, 5) + " abcde";
    EXPECT_EQ(wrap(full + "  next\n"), (Lines{words(1, 5), "abcde next"}));
    EXPECT_EQ(wrap(full + " \nx\n"), (Lines{words(1, 5), "abcde ", "x"}));
    EXPECT_EQ(wrap("\t\t\t\t" + words(1, 4) + " abcd efgh\n"),
              (Lines{"        " + words(1, 4), "        abcd efgh"}));
}

TEST_F(ReaderTest, ASpaceAfterAFullLineWithoutAWordToWrapEndsIt) {
    // Nothing to wrap: the line is broken at the width and the spaces after it go with it.
    const std::string word(40, 'w');
    EXPECT_EQ(wrap(word + "  next\n"), (Lines{word, "next"}));
    EXPECT_EQ(wrap(word + " \nx\n"), (Lines{word, "x"}));
}

} // namespace
} // namespace vlm::test
