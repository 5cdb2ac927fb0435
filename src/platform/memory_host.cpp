#include "platform/memory_host.h"

#include "platform/dos/cp437.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vlm {

namespace {

Host* currentHost = nullptr;

// The machine until one is started: an end that comes that early (out of memory while the
// title is built) still leaves its final text, on standard output as the script driver
// writes it.
class StandInHost : public MemoryHost {
  public:
    void shutdown() override {
        if (!finalText() || shutDown_) return;
        shutDown_ = true;
        const std::string text = finalConsoleText(video_, cursorRow_, cursorCol_);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }

  private:
    bool shutDown_ = false;
};

} // namespace

Host& host() {
    if (!currentHost) {
        static StandInHost standIn;
        currentHost = &standIn;
    }
    return *currentHost;
}

void setHost(Host* h) {
    currentHost = h;
}

void exitProgram(int status) {
    std::fflush(stdout);
    if (currentHost) currentHost->shutdown();
    std::fflush(stdout);
    std::exit(status);
}

MemoryHost::MemoryHost() {
    // The high byte is the attribute, the low byte the character: 0x0720 is a space with attribute
    // 7.
    for (auto& row : video_.cells)
        for (auto& cell : row) cell = 0x0720;
}

MemoryHost::~MemoryHost() {
    if (currentHost == this) currentHost = nullptr;
}

// A wait can end without a key, as after a step that only moves the mouse, hence the loop.
std::uint16_t MemoryHost::readKey() {
    while (keys_.empty()) waitForInput();
    std::uint16_t k = keys_.front();
    keys_.pop_front();
    return k;
}

std::uint16_t MemoryHost::peekKey() {
    if (keys_.empty()) return 0;
    // Ctrl-Break leaves key word 0 in the buffer; peek reports it as a key all the same.
    return keys_.front() == 0 ? 0 : keys_.front();
}

void MemoryHost::mouseState(int& buttons, int& x, int& y) {
    if (!mousePresent_) {
        buttons = x = y = 0;
        return;
    }
    buttons = buttons_;
    x = mouseX_;
    y = mouseY_;
    mouseChanged_ = false;
}

void MemoryHost::beep(int divisor) {
    ++beeps_;
    lastBeep_ = divisor;
}

void MemoryHost::typeText(const std::string& text) {
    for (unsigned char c : text) keys_.push_back(c);
}

void MemoryHost::setMouse(int buttons, int row, int col) {
    buttons_ = buttons;
    // Mouse positions count 8 to a cell: column 10 is stored as 80.
    mouseX_ = col * 8;
    mouseY_ = row * 8;
    mouseChanged_ = true;
}

void MemoryHost::pressWhileBusy(int row, int col) {
    // Calls the handler directly and leaves buttons_ alone, so mouseState does not show this
    // press.
    if (mouseHandler_ && (mouseMask_ & 2)) mouseHandler_(2, buttons_ | 1, col * 8, row * 8);
}

void MemoryHost::pressBreak() {
    keys_.push_back(0);
    if (breakHandler_) breakHandler_();
}

std::string MemoryHost::rowText(int row) const {
    std::string text;
    for (int col = 0; col < kScreenColumns; ++col)
        text += static_cast<char>(video_.cells[row][col] & 0xFF);
    return text;
}

bool MemoryHost::inputWaiting() const {
    return !keys_.empty() || mouseChanged_;
}

bool MemoryHost::applyStep() {
    if (steps_.empty()) return false;
    Step step = std::move(steps_.front());
    // Off the queue before it runs, so a step that itself waits gets the next one.
    steps_.pop_front();
    step(*this);
    return true;
}

void MemoryHost::waitForInput() {
    ++waits_;
    // A step goes ahead of input already waiting; timedWait does the reverse.
    if (applyStep()) return;
    if (inputWaiting()) return;
    if (onExhausted) {
        onExhausted();
        return;
    }
    std::fprintf(stderr, "MemoryHost: the program waits for input and none is left\n");
    std::exit(2);
}

// No time passes here, and an empty queue just gives false instead of ending the run.
bool MemoryHost::timedWait(int) {
    ++waits_;
    if (inputWaiting()) return true;
    return applyStep();
}

} // namespace vlm
