// A fresh in-memory machine for each box, menu and exit test, with the program-wide values
// of these widgets back at their start values.
#pragma once

#include "support/answers.h"
#include "support/program_values.h"
#include "support/ui_fixture.h"
#include "ui/menu.h"

#include <cstdint>
#include <string>

namespace vlm::test {

// BIOS key words as the keyboard delivers them.
constexpr std::uint16_t kWordEnter = 0x1C0D;
constexpr std::uint16_t kWordEscape = 0x011B;
constexpr std::uint16_t kWordUp = 0x4800;
constexpr std::uint16_t kWordDown = 0x5000;
constexpr std::uint16_t kWordLeft = 0x4B00;
constexpr std::uint16_t kWordRight = 0x4D00;

inline Event keyEvent(int code) {
    return Event(kKeyEvent, code, 0, 0, 0);
}
inline Event mouseEvent(int code, int row, int col) {
    return Event(kMouseEvent, code, col, row, 0);
}

class BoxesTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        resetProgramValues();
        eventQueue(); // the pointer is shown, as during the run
    }
    void TearDown() override {
        resetProgramValues();
        UiTest::TearDown();
    }
    static void resetProgramValues() { resetExitValues(); }
    // The text of a whole screen row, trailing spaces kept.
    std::string row(int r) const { return textAt(r, 0, 80); }
    bool screenShows(const std::string& text) const {
        for (int r = 0; r < 25; ++r)
            if (textAt(r, 0, 80).find(text) != std::string::npos) return true;
        return false;
    }
};

} // namespace vlm::test
