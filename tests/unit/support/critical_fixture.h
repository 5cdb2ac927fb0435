// A fresh in-memory machine with the critical-error handler installed, drive B: mapped to a
// directory that does not exist yet (a floppy drive with no disk) and C: to an existing one.
// The machine writes the program's final text on standard error when the program ends, so
// that a test of an end can read it.
#pragma once

#include "app/critical_error.h"
#include "install/archive_in_hand.h"
#include "platform/dos/cp437.h"
#include "platform/dos/dos.h"
#include "platform/memory.h"
#include "platform/memory_host.h"
#include "support/program_values.h"
#include "support/temp_drive.h"
#include "ui/console.h"
#include "ui/event.h"
#include "ui/exits.h"
#include "ui/program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace vlm::test {

namespace fs = std::filesystem;

// The end of the program shows the final text, framed so that a test can match it whole.
// It also counts the changes of row 1 that reach the screen while the mouse pointer shows.
class FinalTextHost : public MemoryHost {
  public:
    void refresh() override {
        const std::string now = rowText(1);
        if (now != row1_ && mousePointerShown()) ++row1ChangesWithPointer;
        row1_ = now;
    }
    // From now on changes of row 1 are compared with the row as it is.
    void watchRow1() {
        row1_ = rowText(1);
        row1ChangesWithPointer = 0;
    }
    int row1ChangesWithPointer = 0;

    void shutdown() override {
        if (!finalText()) return;
        const std::string text = finalConsoleText(video_, cursorRow_, cursorCol_);
        std::fprintf(stderr, "FINAL[%s]END\n", text.c_str());
    }

  private:
    std::string row1_;
};

// A regular expression that matches the text exactly.
inline std::string literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

// BIOS key words.
constexpr std::uint16_t kWordEscape = 0x011B;
constexpr std::uint16_t kWordEnter = 0x1C0D;

class CriticalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setHost(&machine);
        consoleReset();
        closeEventQueue();
        resetExitValues();
        environment_.save();
        top_ = makeTempDirectory("vlm-critical-");
        ASSERT_FALSE(top_.empty());
        floppy_ = top_ + "/floppy";
        hard_ = top_ + "/c";
        fs::create_directories(hard_);
        ::setenv("VLMSETUP_DRIVE_B", floppy_.c_str(), 1);
        ::setenv("VLMSETUP_DRIVE_C", hard_.c_str(), 1);
        dos::initDrives();
        eventQueue(); // the pointer is shown, as during the run
        installCriticalErrorHandler();
    }
    void TearDown() override {
        removeCriticalErrorHandler();
        dos::setCriticalHandler(nullptr);
        closeEventQueue();
        consoleReset();
        resetExitValues();
        failAllocationsAfter(-1);
        setHost(nullptr);
        environment_.restore();
        removeTempDirectory(top_);
        dos::initDrives();
    }
    // The disk goes into drive B:, holding one file.
    void insertDisk() const {
        fs::create_directories(floppy_);
        std::ofstream(floppy_ + "/readme.z", std::ios::binary) << "text";
    }
    // Opens the file on drive B:; true when the open completed.
    static bool openOnFloppy() {
        Stream* s = dos::openFile("B:\\readme.z", "rb");
        if (!s) return false;
        destroy(s);
        return true;
    }

    std::string textAt(int row, int col, int count) const {
        std::string text;
        for (int c = col; c < col + count; ++c) text += char(machine.charAt(row, c));
        return text;
    }
    // A distinct pattern in every cell, so that the cells the handler leaves can be checked.
    static void paintPattern() {
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) putCellAt(r, c, makeCell('A' + (r + c) % 26, r + c));
    }
    bool screenShows(const std::string& text) const {
        for (int r = 0; r < 25; ++r)
            if (textAt(r, 0, 80).find(text) != std::string::npos) return true;
        return false;
    }
    // The seven pieces of the question, with their attributes, stand on row 1.
    void expectQuestion() const {
        struct {
            int col;
            const char* text;
            int attr;
        } pieces[] = {
            {42, "Disk Error : ", 0x1E},
            {55, "Abort", 0xFE},
            {60, "  ", 0x1F},
            {62, "Retry", 0xFE},
            {67, "  ", 0x1F},
            {69, "Ignore", 0xFE},
            {75, " ?", 0x1F},
        };
        for (const auto& piece : pieces) {
            const int width = int(std::string(piece.text).size());
            EXPECT_EQ(textAt(1, piece.col, width), piece.text) << "column " << piece.col;
            for (int c = piece.col; c < piece.col + width; ++c)
                EXPECT_EQ(machine.attrAt(1, c), piece.attr) << "column " << c;
        }
    }
    // Row 1 from column 42 to 78 is the light shade of the dialogue's background.
    void expectShade() const {
        for (int c = 42; c <= 78; ++c) {
            EXPECT_EQ(machine.charAt(1, c), 0xB0) << "column " << c;
            EXPECT_EQ(machine.attrAt(1, c), 0x30) << "column " << c;
        }
    }
    // The pattern of paintPattern in one cell.
    void expectPattern(int row, int col) const {
        EXPECT_EQ(machine.charAt(row, col), 'A' + (row + col) % 26) << row << "," << col;
        EXPECT_EQ(machine.attrAt(row, col), row + col) << row << "," << col;
    }

    FinalTextHost machine;
    std::string top_, floppy_, hard_;

  private:
    SavedEnvironment environment_{isDriveVariable};
};

} // namespace vlm::test
