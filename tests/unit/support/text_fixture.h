// A fresh in-memory machine for each viewer test, with the install display's rectangle.
#pragma once

#include "display/scrollbar.h"
#include "display/text.h"
#include "support/pointer_fixture.h"

#include <cstdio>
#include <ostream>
#include <string>

namespace vlm {

inline void PrintTo(ViewerAnswer answer, std::ostream* out) {
    static const char* const names[] = {"Handled", "Escape", "Switch", "Ignored"};
    *out << names[static_cast<int>(answer)];
}

} // namespace vlm

namespace vlm::test {

// The install display's viewer: rows 2 to 22, columns 1 to 40, attribute 0x1E.
constexpr int kTop = 2;
constexpr int kLeft = 1;
constexpr int kBottom = 22;
constexpr int kRight = 40;
constexpr int kWidth = kRight - kLeft + 1;
constexpr int kHeight = kBottom - kTop + 1;
constexpr int kAttr = 0x1E;

class TextTest : public PointerTest {
  protected:
    // Appends "line 1" ... "line n".
    static void appendNumbered(TextViewer& viewer, int n) {
        char text[16];
        for (int i = 1; i <= n; ++i) {
            std::snprintf(text, sizeof text, "line %d", i);
            ASSERT_EQ(viewer.appendLine(text), 1);
        }
    }
    static std::string numbered(int i) { return "line " + std::to_string(i); }
    // The text of the viewer's row r, trailing spaces dropped.
    std::string shown(const TextViewer& viewer, int r) const {
        std::string text = textAt(viewer.top + r, viewer.left, viewer.width);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    static std::string current(const TextViewer& viewer) {
        return std::string(viewer.editText(), viewer.editLength());
    }
    // The text of the line record at the list's cursor.
    static std::string record(TextViewer& viewer) {
        const void* r = viewer.lines.currentData();
        return r ? std::string(lineText(r), lineLength(r)) : std::string("<none>");
    }
    bool shortageShown() const {
        return textAt(kTextErrorRow, kTextErrorCol, 45) == kTextShortageMessage;
    }
    static Event key(int code) { return Event(kKeyEvent, code, 0, 0, 0); }
};

} // namespace vlm::test
