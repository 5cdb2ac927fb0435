// A fresh in-memory machine for each toolkit test.
#pragma once

#include "platform/memory.h"
#include "platform/memory_host.h"
#include "ui/console.h"
#include "ui/event.h"

#include <gtest/gtest.h>

#include <string>

namespace vlm::test {

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setHost(&machine);
        consoleReset();
        closeEventQueue();
    }
    void TearDown() override {
        closeEventQueue();
        consoleReset();
        failAllocationsAfter(-1);
        setHost(nullptr);
    }

    // The text of `count` cells of a screen row from a column.
    std::string textAt(int row, int col, int count) const {
        std::string text;
        for (int c = col; c < col + count; ++c) text += char(machine.charAt(row, c));
        return text;
    }
    // Writes a distinct pattern into every cell of the page, so restores can be checked.
    void paintPattern() {
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) putCellAt(r, c, makeCell('A' + (r + c) % 26, r + c));
    }
    std::string screenDump() const {
        std::string all;
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) {
                all += char(machine.charAt(r, c));
                all += char(machine.attrAt(r, c));
            }
        return all;
    }

    MemoryHost machine;
};

} // namespace vlm::test
