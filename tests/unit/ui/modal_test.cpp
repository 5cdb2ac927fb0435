// The modal loop: each event with the buttons as they were before it was fetched, waits in
// the host (no spinning), and the end with the first result, the rest of the input left
// for the next wait.
#include "ui/modal.h"

#include "support/ui_fixture.h"

#include <optional>
#include <vector>

namespace vlm::test {
namespace {

class ModalTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        eventQueue();
    }
};

TEST_F(ModalTest, EachEventComesWithTheButtonsFromBeforeItWasFetched) {
    machine.setMouse(0, 5, 5); // the pointer stands where the press comes
    eventQueue().getEvent(kAllEvents, 1);
    const int waitsBefore = machine.waits();
    machine.queueStep([](MemoryHost& m) { m.setMouse(1, 5, 5); }); // left press
    machine.queueStep([](MemoryHost& m) { m.setMouse(1, 6, 5); }); // drag
    machine.queueStep([](MemoryHost& m) { m.setMouse(0, 6, 5); }); // release
    machine.queueStep([](MemoryHost& m) { m.pushKey('q'); });
    struct Seen {
        int code;
        std::uint16_t context;
    };
    std::vector<Seen> seen;
    const int key = runModal([&](Event& event, std::uint16_t& context) -> std::optional<int> {
        seen.push_back({event.code, context});
        if (event.kind == kKeyEvent) return event.code;
        return std::nullopt;
    });
    EXPECT_EQ(key, 'q');
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].code, kLeftPressed);
    EXPECT_EQ(seen[0].context, 0) << "the press is not yet counted";
    EXPECT_EQ(seen[1].code, kMouseMoved);
    EXPECT_EQ(seen[1].context, 1) << "moved with the left button held";
    EXPECT_EQ(seen[2].code, kLeftReleased);
    EXPECT_EQ(seen[2].context, 1);
    EXPECT_EQ(seen[3].context, 0);
    EXPECT_EQ(machine.waits() - waitsBefore, 4) << "one wait in the host for each event";
    EXPECT_FALSE(machine.stepsLeft());
}

TEST_F(ModalTest, TheFirstResultEndsTheLoopAndLaterInputWaits) {
    machine.pushKey('a');
    machine.pushKey('b');
    const int first =
        runModal([](Event& event, std::uint16_t&) -> std::optional<int> { return event.code; });
    EXPECT_EQ(first, 'a');
    EXPECT_EQ(eventQueue().getEvent(kAllEvents, 1).code, 'b');
}

} // namespace
} // namespace vlm::test
