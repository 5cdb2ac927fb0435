// The terminal host's screen at its edges, on a pseudo-terminal: the request to enlarge a
// terminal too small for the page, and the closing text on terminals without an alternate
// screen.
#include "platform/terminal/terminal_enlarge.h"
#include "platform/terminal_host.h"
#include "support/pty_child.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace vlm {
namespace {

using test::PtyChild;
using test::say;

void put(VideoMemory& v, int row, int col, const char* text) {
    for (; *text; ++text, ++col)
        v.cells[row][col] = static_cast<std::uint16_t>(0x0700 | static_cast<unsigned char>(*text));
}

// The request names both sizes whole, on one line that leaves the last column free; only a
// terminal too narrow for the size itself gets it over several lines.
TEST(TerminalEnlarge, TheRequestFitsTheTerminalAndNamesTheSizes) {
    const struct {
        int columns, rows;
        std::vector<std::string> lines;
    } cases[] = {
        {79, 24, {"Please enlarge the terminal to at least 80 x 25 (it is 79 x 24 now)"}},
        {68, 25, {"Please enlarge the terminal to at least 80 x 25 (it is 68 x 25 now)"}},
        {60, 20, {"Enlarge the terminal to 80 x 25 (now 60 x 20)"}},
        {40, 10, {"Enlarge to 80 x 25 (now 40 x 10)"}},
        {22, 5, {"80 x 25 (now 22 x 5)"}},
        {12, 3, {"80 x 25"}},
        {8, 3, {"80 x 25"}},
        {4, 3, {"80x", "25"}},
        {3, 1, {"80"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        const std::vector<std::string> lines = enlargeRequest(c.columns, c.rows, 80, 25);
        EXPECT_EQ(lines, c.lines);
        for (const std::string& line : lines)
            EXPECT_LE(static_cast<int>(line.size()), std::max(1, c.columns - 1)) << line;
    }
}

// On the terminal: the request as the terminal shows it (after the clear that starts it),
// until a resize makes room for the page.
TEST(TerminalEnlarge, ASmallTerminalShowsTheWholeRequest) {
    const struct {
        int columns, rows;
        const char* shown;
    } cases[] = {
        {60, 20, "Enlarge the terminal to 80 x 25 (now 60 x 20)"},
        {40, 10, "Enlarge to 80 x 25 (now 40 x 10)"},
    };
    for (const auto& c : cases) {
        PtyChild child(c.columns, c.rows, [](std::string&) {
            TerminalHost h;
            if (!h.open()) return 3;
            h.refresh(); // waits for the size
            say("<page>");
            h.shutdown();
            return 0;
        });
        ASSERT_TRUE(child.started());
        EXPECT_TRUE(child.waitFor(std::string("\x1b[2J") + c.shown, 3000))
            << c.columns << " x " << c.rows << ": " << child.output();
        child.resize(80, 25);
        EXPECT_TRUE(child.waitFor("<page>")) << c.columns;
        int status = 0;
        ASSERT_TRUE(child.wait(status));
        EXPECT_EQ(status, 0);
    }
}

// The closing text starts on an empty screen: a terminal with an alternate screen leaves it,
// one without (the Linux console, vt100) is cleared, so that the last page does not stay
// around the text.
TEST(TerminalClosing, TheClosingTextIsWrittenOnAnEmptyScreen) {
    const struct {
        const char* term;
        const char* emptied; // what empties the screen after the last page
    } cases[] = {
        {"xterm", "\x1b[?1049l"},
        {"linux", "\x1b[H\x1b[J"},
        {"vt100", "\x1b[H\x1b[J"},
    };
    for (const auto& c : cases) {
        const char* term = c.term;
        PtyChild child(80, 25, [term](std::string&) {
            setenv("TERM", term, 1);
            TerminalHost h;
            if (!h.open()) return 3;
            VideoMemory& v = h.video();
            put(v, 5, 10, "LAST PAGE");
            h.refresh();
            h.timedWait(1); // drawn
            for (auto& row : v.cells)
                for (auto& cell : row) cell = 0x0720;
            put(v, 0, 0, "CLOSING TEXT");
            h.setCursor(1, 0);
            h.markFinalText();
            h.shutdown();
            return 0;
        });
        ASSERT_TRUE(child.started()) << term;
        int status = 0;
        ASSERT_TRUE(child.wait(status)) << term;
        EXPECT_EQ(status, 0) << term;
        const std::string& out = child.output();
        const std::size_t page = out.rfind("LAST PAGE");
        ASSERT_NE(page, std::string::npos) << term << ": the page was never drawn";
        const std::size_t emptied = out.find(c.emptied, page);
        const std::size_t text = out.find("CLOSING TEXT", page);
        ASSERT_NE(text, std::string::npos) << term;
        EXPECT_LT(emptied, text) << term << ": the closing text is written over the last page";
    }
}

} // namespace
} // namespace vlm
