// Mouse reports waiting for the program. A host queues them as they arrive and each look
// at the mouse takes the oldest, so a press and its release that come in together are
// both seen, in order.
#pragma once

#include <cstddef>
#include <deque>

namespace vlm {

struct MouseReport {
    int buttons = 0, x = 0, y = 0;
    bool motion = false; // a move, not a press or a release
};

class MouseReports {
  public:
    bool empty() const { return waiting_.empty(); }
    std::size_t size() const { return waiting_.size(); }
    void push(const MouseReport& report) { waiting_.push_back(report); }
    // The report queued last; only when one is waiting.
    MouseReport& newest() { return waiting_.back(); }
    // Moves the oldest waiting report into the state the program sees; with none waiting
    // that state stays as it was.
    void takeOldest(int& buttons, int& x, int& y) {
        if (waiting_.empty()) return;
        const MouseReport& r = waiting_.front();
        buttons = r.buttons;
        x = r.x;
        y = r.y;
        waiting_.pop_front();
    }

  private:
    std::deque<MouseReport> waiting_;
};

} // namespace vlm
