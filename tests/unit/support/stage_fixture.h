// A fresh in-memory machine for the stages of the option dialogue: drives C:, D: and F:
// are temporary host directories, PATH is unset unless a test sets it, and each stage's
// object, and the state of the pass they share, are new.
#pragma once

#include "options/drives.h"
#include "options/models.h"
#include "options/selection_state.h"
#include "options/windows_settings.h"
#include "platform/dos/dos.h"
#include "platform/memory.h"
#include "support/answers.h"
#include "support/boxes_fixture.h"
#include "support/temp_drive.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

namespace vlm::test {

namespace fs = std::filesystem;

inline constexpr const char* kInitialBase = "\\velmora                      ";
inline constexpr const char* kInitialWindows = "c:\\windows                    ";
inline constexpr std::uint16_t kWordCtrlEnd = 0x7500;
inline constexpr std::uint16_t kWordCtrlHome = 0x7700;
inline constexpr std::uint16_t kWordHome = 0x4700;

class StageTest : public BoxesTest {
  protected:
    void SetUp() override {
        BoxesTest::SetUp();
        environment_.save();
        root = makeTempDirectory("vlm_stage_");
        ASSERT_FALSE(root.empty());
        for (const char* letter : {"C", "D", "F"}) {
            fs::create_directory(root / letter);
            ::setenv((std::string("VLMSETUP_DRIVE_") + letter).c_str(), (root / letter).c_str(), 1);
        }
        dos::initDrives();
    }
    void TearDown() override {
        environment_.restore();
        dos::initDrives();
        removeTempDirectory(root);
        BoxesTest::TearDown();
    }
    // At the next wait for input with nothing typed: run the check, then type the keys.
    void atNextWait(std::function<void()> check, std::initializer_list<std::uint16_t> keys) {
        std::vector<std::uint16_t> list(keys);
        machine.queueStep([check = std::move(check), list](MemoryHost& m) {
            if (check) check();
            for (std::uint16_t k : list) m.pushKey(k);
        });
    }
    void atNextWait(std::initializer_list<std::uint16_t> keys) { atNextWait(nullptr, keys); }
    // At the next wait: the check, then the characters of text and Enter.
    void typeAtNextWait(std::function<void()> check, const std::string& text) {
        machine.queueStep([check = std::move(check), text](MemoryHost& m) {
            if (check) check();
            m.typeText(text);
            m.pushKey(kWordEnter);
        });
    }
    void keys(std::initializer_list<std::uint16_t> list) {
        for (std::uint16_t k : list) machine.pushKey(k);
    }
    // Replaces the whole text of a field whose cursor starts at offset 0: delete to the
    // right, type, Enter.
    void replaceAtNextWait(std::function<void()> check, const std::string& text) {
        machine.queueStep([check = std::move(check), text](MemoryHost& m) {
            if (check) check();
            m.pushKey(kWordCtrlEnd);
            m.typeText(text);
            m.pushKey(kWordEnter);
        });
    }
    // A file on a host drive directory.
    void makeFile(const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("x", f);
        std::fclose(f);
    }

    fs::path root;
    // The stages as a new dialogue has them, and the pass they work on.
    DriveChoice drives;
    ModelMenu models;
    WindowsSettings windows;
    SelectionState pass;

  private:
    SavedEnvironment environment_{
        [](std::string_view name) { return isDriveVariable(name) || name == "PATH"; }};
};

} // namespace vlm::test
