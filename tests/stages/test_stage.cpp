/*
 * Writes straight into the host's video memory and reads its keys and mouse, to show what reaches
 * the program. runTestStage picks a stage by exact name and returns true once the stage has come
 * back, which both do on 'q'. The keys stage registers onBreak and onPress; these only store
 * counts and a position, and the stage's loop compares the counts with those it has already seen
 * and writes the news with report. The peek stage times a long run of peekKey calls and shows the
 * average.
 */
#include "test_stage.h"

#include "platform/host.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace vlm {

namespace {

constexpr int kHistoryTop = 15, kHistoryBottom = 22;
// Counts rather than flags: keysStage keeps its own seen numbers beside them, so two breaks
// between two looks still give two reports.
int breaks = 0;
int handlerCalls = 0, handlerX = 0, handlerY = 0;

void onBreak() {
    ++breaks;
}
void onPress(int, int, int x, int y) {
    ++handlerCalls;
    handlerX = x;
    handlerY = y;
}

// A cell holds the attribute in its high byte and the character in its low byte: 'A' with 0x1F is
// 0x1F41. The cast to an unsigned byte keeps characters from 0x80 up from spreading their sign
// into the attribute. Text is cut at the right edge; the row is not checked, so the caller must
// pass one on the screen.
void put(int row, int col, const char* text, std::uint8_t attr) {
    VideoMemory& v = host().video();
    for (; *text && col < kScreenColumns; ++text, ++col)
        v.cells[row][col] =
            static_cast<std::uint16_t>(attr << 8 | static_cast<std::uint8_t>(*text));
}

void fillRow(int row, std::uint8_t attr) {
    for (int col = 0; col < kScreenColumns; ++col)
        host().video().cells[row][col] = static_cast<std::uint16_t>(attr << 8 | ' ');
}

void putChar(int row, int col, std::uint8_t c, std::uint8_t attr) {
    host().video().cells[row][col] = static_cast<std::uint16_t>(attr << 8 | c);
}

void drawKnownScreen() {
    for (int row = 0; row < 25; ++row) fillRow(row, 0x07);
    fillRow(0, 0x1F);
    put(0, 2, "VLMSETUP key test", 0x1F);
    // A double box with a title inside.
    const int top = 2, left = 2, bottom = 6, right = 50;
    putChar(top, left, 0xC9, 0x1E);
    putChar(top, right, 0xBB, 0x1E);
    putChar(bottom, left, 0xC8, 0x1E);
    putChar(bottom, right, 0xBC, 0x1E);
    for (int c = left + 1; c < right; ++c) {
        putChar(top, c, 0xCD, 0x1E);
        putChar(bottom, c, 0xCD, 0x1E);
    }
    // The inside is blanked here, so the two lines of text must be put in afterwards.
    for (int r = top + 1; r < bottom; ++r) {
        putChar(r, left, 0xBA, 0x1E);
        putChar(r, right, 0xBA, 0x1E);
        for (int c = left + 1; c < right; ++c) putChar(r, c, ' ', 0x1E);
    }
    put(3, 4, "Keys and mouse arrive below.", 0x1E);
    put(4, 4, "q ends, ! and * crash, h/s hide/show cursor", 0x1E);
    // The sixteen backgrounds (8 to 15 bright), and the foregrounds on black.
    for (int c = 0; c < 16; ++c) {
        // The attribute is background times 16 plus foreground: c = 4 gives 0x4F. Background 15
        // takes foreground 0 instead (0xF0), as its digit would not show in its own colour.
        putChar(8, c, "0123456789ABCDEF"[c],
                static_cast<std::uint8_t>(c << 4 | (c == 15 ? 0 : 15)));
        putChar(9, c, "0123456789ABCDEF"[c], static_cast<std::uint8_t>(c));
    }
    // Glyphs: 0x01 to 0x1F, the house, shades and blocks, check mark, small square.
    for (int c = 1; c < 32; ++c) putChar(11, c - 1, static_cast<std::uint8_t>(c), 0x07);
    // These start at column 32: the codes 1 to 31 fill columns 0 to 30, and one blank stays
    // between the groups.
    const std::uint8_t more[] = {0x7F, 0xB0, 0xB1, 0xB2, 0xDB, 0xFB, 0xFE, 0xC4, 0xB3, 0xDA};
    for (std::size_t i = 0; i < sizeof more; ++i)
        putChar(11, 32 + static_cast<int>(i), more[i], 0x07);
    put(13, 0, "last:", 0x07);
    fillRow(24, 0x70);
    put(24, 1, "VLMSETUP_TEST_STAGE=keys", 0x70);
    char mode[16];
    std::snprintf(mode, sizeof mode, "mode %d", host().videoMode());
    put(24, 70, mode, 0x70);
}

void report(const char* text) {
    VideoMemory& v = host().video();
    // Rows move up from the top down, so each source row is still unchanged when it is copied. The
    // oldest line, on row 15, is lost and row 22 becomes free for the new one.
    for (int row = kHistoryTop; row < kHistoryBottom; ++row)
        for (int col = 0; col < kScreenColumns; ++col) v.cells[row][col] = v.cells[row + 1][col];
    fillRow(kHistoryBottom, 0x07);
    put(kHistoryBottom, 0, text, 0x07);
    // Cleared first, or a short report would leave the tail of a longer one behind it.
    fillRow(13, 0x07);
    put(13, 0, "last:", 0x07);
    put(13, 6, text, 0x0F);
    host().refresh();
}

void keysStage() {
    Host& h = host();
    drawKnownScreen();
    h.setCursor(13, 6);
    h.setCursorShape(0x0607);
    h.mouseReset();
    h.mouseShow();
    h.setBreakHandler(onBreak);
    h.setMouseHandler(2, onPress);
    h.refresh();
    // With -1 for both coordinates the first mouse position counts as a change, so it is reported
    // before the mouse has moved.
    int lastButtons = 0, lastX = -1, lastY = -1;
    int seenBreaks = 0, seenHandler = 0;
    char text[80];
    for (;;) {
        h.waitForInput();
        // Several presses since the last look give one line, with the position of the latest.
        if (handlerCalls != seenHandler) {
            seenHandler = handlerCalls;
            std::snprintf(text, sizeof text, "handler x=%d y=%d", handlerX, handlerY);
            report(text);
        }
        // Reads until the state repeats, so that a change that arrives during a report is reported
        // before the next wait.
        for (;;) {
            int b = 0, x = 0, y = 0;
            h.mouseState(b, x, y);
            if (b == lastButtons && x == lastX && y == lastY) break;
            lastButtons = b;
            lastX = x;
            lastY = y;
            std::snprintf(text, sizeof text, "mouse b=%d x=%d y=%d", b, x, y);
            report(text);
        }
        // The break count is needed as well as peekKey: a break leaves the word 0, which peekKey's
        // result cannot tell from an empty queue.
        while (h.peekKey() != 0 || breaks != seenBreaks) {
            if (breaks != seenBreaks) {
                ++seenBreaks;
                h.readKey(); // the word 0 that Ctrl-Break leaves behind
                report("break");
                continue;
            }
            const std::uint16_t word = h.readKey();
            std::snprintf(text, sizeof text, "key %04X", word);
            report(text);
            // Commands go by the low byte, the character, so 0x1071 and 0x0071 both count as 'q'.
            // The key is reported first, which puts it on the screen before a crash.
            if ((word & 0xFF) == '!') std::abort();
            if ((word & 0xFF) == '*') {
                // The two volatiles keep the compiler from working with a known address or
                // dropping the store, so the write really takes place.
                volatile std::uintptr_t address = 8; // a fault of the processor
                *reinterpret_cast<volatile int*>(address) = 1;
            }
            if ((word & 0xFF) == 'h') h.setCursorShape(0x2000);
            // The same shape as at the start, so 's' undoes 'h'.
            if ((word & 0xFF) == 's') h.setCursorShape(0x0607);
            if ((word & 0xFF) == 'q') {
                for (int row = 0; row < 25; ++row) fillRow(row, 0x07);
                put(0, 0, "Key test ended.", 0x07);
                h.setCursor(1, 0);
                h.markFinalText();
                h.mouseReset();
                return;
            }
        }
    }
}

void peekStage() {
    Host& h = host();
    for (int row = 0; row < 25; ++row) fillRow(row, 0x07);
    put(0, 0, "Measuring peekKey...", 0x07);
    h.refresh();
    constexpr long kLooks = 2000000;
    const auto start = std::chrono::steady_clock::now();
    // A look does not take the key away, so one key that waits is counted by every later look; one
    // waiting from the start gives found=2000000.
    long found = 0;
    for (long i = 0; i < kLooks; ++i)
        if (h.peekKey() != 0) ++found;
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    char text[80];
    // The average of one look, loop included: 100000000 ns in all would print as 50.0.
    std::snprintf(text, sizeof text, "peek ns=%.1f found=%ld", ns / kLooks, found);
    put(1, 0, text, 0x07);
    put(2, 0, "q ends", 0x07);
    h.setCursor(3, 0);
    h.refresh();
    // A 'q' pressed during the measurement still waits here and ends the stage at once; other keys
    // are read and dropped.
    while ((h.readKey() & 0xFF) != 'q') {
    }
}

struct Stage {
    const char* name;
    void (*run)();
};

// Every stage by its name.
constexpr Stage kStages[] = {{"keys", keysStage}, {"peek", peekStage}};

} // namespace

bool runTestStage(const char* name) {
    for (const Stage& stage : kStages) {
        if (std::strcmp(name, stage.name) == 0) {
            stage.run();
            return true;
        }
    }
    return false;
}

// The null past the end lets a caller list the names by counting up from 0 until it gets one.
const char* testStageName(int index) {
    return index >= 0 && index < static_cast<int>(std::size(kStages)) ? kStages[index].name
                                                                      : nullptr;
}

} // namespace vlm
