// A toolkit test with the mouse pointer shown, as during the run, and no drag of a scroll
// bar under way.
#pragma once

#include "display/scrollbar.h"
#include "support/ui_fixture.h"

namespace vlm::test {

class PointerTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        eventQueue();
        dragStarted = dragMoved = 0;
    }
    void TearDown() override {
        dragStarted = dragMoved = 0;
        UiTest::TearDown();
    }
};

} // namespace vlm::test
