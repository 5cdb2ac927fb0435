// A machine without a terminal: the screen lives in memory and input is queued by the
// caller. Unit tests drive the toolkit through it; the script driver builds on it.
#pragma once

#include "platform/host.h"

#include <deque>
#include <functional>
#include <string>

namespace vlm {

class MemoryHost : public Host {
  public:
    using Step = std::function<void(MemoryHost&)>;

    MemoryHost();
    ~MemoryHost() override;

    std::uint16_t readKey() override;
    std::uint16_t peekKey() override;
    std::uint16_t shiftState() override { return shift_; }
    void flushKeys() override { keys_.clear(); }
    bool mousePresent() const override { return mousePresent_; }
    void mouseState(int& buttons, int& x, int& y) override;
    void beep(int divisor) override;
    void waitForInput() override;
    bool timedWait(int ms) override;

    // --- input, as a test gives it ---
    void pushKey(std::uint16_t keyWord) { keys_.push_back(keyWord); }
    void typeText(const std::string& text);
    void setShift(std::uint16_t shift) { shift_ = shift; }
    void setMousePresent(bool present) { mousePresent_ = present; }
    // Moves the pointer to a cell and sets the buttons (bit 0 left, 1 right, 2 middle).
    void setMouse(int buttons, int row, int col);
    // A left press that arrives while the program is busy: goes to the driver's handler.
    void pressWhileBusy(int row, int col);
    // Ctrl-Break: the break handler runs and the BIOS leaves key word 0 in the buffer.
    void pressBreak();
    // Steps applied one per blocking wait, in order.
    void queueStep(Step step) { steps_.push_back(std::move(step)); }
    bool stepsLeft() const { return !steps_.empty(); }
    // Called when a blocking wait finds no step and no input; the default ends the run
    // with exit status 2 and a message, so that a test never hangs.
    std::function<void()> onExhausted;

    // --- what the program did ---
    int beeps() const { return beeps_; }
    int lastBeepDivisor() const { return lastBeep_; }
    // Row text as code page 437 bytes, and one cell's attribute.
    std::string rowText(int row) const;
    int attrAt(int row, int col) const { return video_.cells[row][col] >> 8; }
    int charAt(int row, int col) const { return video_.cells[row][col] & 0xFF; }
    int waits() const { return waits_; }

  protected:
    bool inputWaiting() const;
    // Applies the next queued step; false when there is none.
    bool applyStep();

    std::deque<std::uint16_t> keys_;
    std::deque<Step> steps_;
    std::uint16_t shift_ = 0;
    bool mousePresent_ = true;
    int buttons_ = 0, mouseX_ = 0, mouseY_ = 0;
    bool mouseChanged_ = false;
    int beeps_ = 0, lastBeep_ = 0;
    int waits_ = 0;
};

} // namespace vlm
