// A whole option dialogue on an in-memory machine: drives A: and C: are temporary host
// directories, C:\WINDOWS holds win.ini and sdkpaint.exe and is the search path, and the
// user's keys are handed over one per wait, each after a copy of the screen was taken, so
// that a test can look at what every question showed.
#pragma once

#include "options/dialogue.h"
#include "options/dialogue_screen.h"
#include "platform/dos/dos.h"
#include "platform/memory.h"
#include "platform/memory_host.h"
#include "support/program_values.h"
#include "support/temp_drive.h"
#include "ui/console.h"
#include "ui/event.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace vlm::test {

constexpr std::uint16_t kEnter = 0x1C0D;
constexpr std::uint16_t kEscape = 0x011B;
constexpr std::uint16_t kCtrlEnd = 0x7500;

// Thrown when the dialogue waits for a key the test did not give.
struct OutOfKeys {};

struct Screen {
    std::array<std::string, 25> rows;  // characters
    std::array<std::string, 25> attrs; // one attribute byte per cell
    std::uint16_t key = 0;             // the key handed over after the copy
    bool shows(const std::string& text) const {
        for (const auto& r : rows)
            if (r.find(text) != std::string::npos) return true;
        return false;
    }
    std::string at(int row, int col, int count) const { return rows[row].substr(col, count); }
};

class DialogueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setHost(&machine);
        consoleReset();
        closeEventQueue();
        machine.onExhausted = [] { throw OutOfKeys{}; };

        root_ = makeTempDirectory("vlm-dialogue-");
        ASSERT_FALSE(root_.empty());
        std::filesystem::create_directories(root_ / "a");
        std::filesystem::create_directories(root_ / "c" / "WINDOWS");
        std::ofstream(root_ / "c" / "WINDOWS" / "WIN.INI") << "[windows]\r\n";
        std::ofstream(root_ / "c" / "WINDOWS" / "SDKPAINT.EXE") << "MZ";
        environment_.save();
        ::setenv("VLMSETUP_DRIVE_A", (root_ / "a").c_str(), 1);
        ::setenv("VLMSETUP_DRIVE_C", (root_ / "c").c_str(), 1);
        ::setenv("PATH", "C:\\WINDOWS", 1);
        dos::initDrives();

        resetProgramValues();
        eventQueue();
    }

    void TearDown() override {
        closeEventQueue();
        consoleReset();
        failAllocationsAfter(-1);
        resetProgramValues();
        setHost(nullptr);
        environment_.restore();
        dos::initDrives();
        removeTempDirectory(root_);
    }

    static void resetProgramValues() {
        resetExitValues();
        installerTitle = nullptr;
    }

    // Hands the keys over one per wait, each after a copy of the screen.
    void keys(std::initializer_list<std::uint16_t> words) {
        for (std::uint16_t word : words)
            machine.queueStep([this, word](MemoryHost& m) {
                Screen s;
                for (int r = 0; r < 25; ++r) {
                    s.rows[r] = m.rowText(r);
                    s.attrs[r].resize(80);
                    for (int c = 0; c < 80; ++c) s.attrs[r][c] = char(m.attrAt(r, c));
                }
                s.key = word;
                screens.push_back(s);
                m.pushKey(word);
            });
    }
    void type(const std::string& text) {
        for (char c : text) keys({static_cast<std::uint16_t>(static_cast<unsigned char>(c))});
    }

    // The start of a pass from the welcome pages: four keys for the pages.
    void welcome() { keys({' ', ' ', ' ', ' '}); }
    // Source A:, destination C:, the base directory as it stands, no memory model.
    void drivesAndModels() { keys({'a', 'c', kEnter, 'e'}); }
    // Answers for option rows 1 to 8 and 10 (row 9 is never asked), then the final one.
    void options(const std::string& rows, char final) {
        for (char answer : rows) keys({static_cast<std::uint16_t>(answer)});
        keys({static_cast<std::uint16_t>(final)});
    }

    // Runs the dialogue and takes its results over; false (with a test failure) when it
    // asked for more keys.
    bool run() {
        try {
            dialogue.run(config);
            dialogue.handOverResults(config);
        } catch (const OutOfKeys&) {
            ADD_FAILURE() << "the dialogue waited for a key the test did not give; "
                          << screens.size() << " keys were used";
            return false;
        }
        EXPECT_FALSE(machine.stepsLeft()) << "keys were left over";
        return true;
    }

    // The first screen copy showing text, from copy `from` on; nullptr if none.
    const Screen* find(const std::string& text, std::size_t from = 0) const {
        for (std::size_t i = from; i < screens.size(); ++i)
            if (screens[i].shows(text)) return &screens[i];
        return nullptr;
    }
    std::size_t indexOf(const Screen* s) const { return std::size_t(s - screens.data()); }
    std::size_t count(const std::string& text) const {
        std::size_t n = 0;
        for (const Screen& s : screens) n += s.shows(text);
        return n;
    }
    // The text of the "Required :" and "Available :" boxes on a screen copy, with the
    // leading blank they are written with.
    static std::string required(const Screen& s) { return trim(s.at(21, 40, 14)); }
    static std::string available(const Screen& s) { return trim(s.at(23, 51, 14)); }

    static std::string trim(std::string t) {
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    }

    std::filesystem::path root_;
    SavedEnvironment environment_{
        [](std::string_view name) { return isDriveVariable(name) || name == "PATH"; }};
    MemoryHost machine;
    // The dialogue the test runs, as the program starts it.
    OptionDialogue dialogue;
    InstallConfig config{};
    std::vector<Screen> screens;
};

} // namespace vlm::test
