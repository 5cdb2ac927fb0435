// A toolkit test with the mouse pointer shown, as during the run.
#pragma once

#include "display/scrollbar.h"
#include "support/answers.h"
#include "support/ui_fixture.h"

namespace vlm::test {

class PointerTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        eventQueue();
    }
};

} // namespace vlm::test
