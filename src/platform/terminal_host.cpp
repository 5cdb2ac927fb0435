#include "platform/terminal_host.h"

#include "platform/dos/cp437.h"
#include "platform/dos/dos.h"
#include "platform/process_signals.h"
#include "platform/terminal/key_words.h"
#include "platform/terminal/terminal_device.h"
#include "platform/terminal/terminal_enlarge.h"
#include "platform/terminal/terminal_signals.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace vlm {

namespace signals = terminal_signals;

namespace {

// The host whose terminal the end of the process gives back.
TerminalHost* activeHost = nullptr;

constexpr int kEscapeTimeoutMs = 50;
constexpr int kBusyRefreshMs = 30;
// Without a controlling terminal no SIGWINCH tells of a resize: the wait for a larger
// terminal looks at the size this often.
constexpr int kSizeLookMs = 250;
constexpr int kMaxKeys = 256;
constexpr int kMaxReports = 64;

long long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void restoreAtExit() {
    if (activeHost) activeHost->shutdown();
}

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                poll(&p, 1, 100);
                continue;
            }
            return; // the terminal is gone
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void writeAll(int fd, const std::string& s) {
    writeAll(fd, s.data(), s.size());
}

} // namespace

TerminalHost::TerminalHost() {
    for (auto& row : video_.cells)
        for (auto& cell : row) cell = 0x0720;
}

TerminalHost::~TerminalHost() {
    shutdown();
    if (activeHost == this) activeHost = nullptr;
}

bool TerminalHost::open() {
    if (opened_) return true;
    if (closed_) return false;
    if (!openDevice()) return false;
    if (!probed_) {
        probed_ = true;
        traits_ = probeTerminal(in_);
        for (const TerminalTraits::KeyString& k : traits_.keyStrings)
            input_.addKeyString(k.text, k.word);
        if (traits_.colours == 0 || traits_.noColour) mode_ = 7;
    }
    if (traits_.cupFormat.empty()) {
        std::fprintf(stderr, "vlmsetup: the terminal \"%s\" cannot place the cursor\n",
                     traits_.name.c_str());
        close(in_);
        close(out_);
        in_ = out_ = -1;
        return false;
    }
    opened_ = true;
    activeHost = this;
    signals::openWakePipe();

    // What every way out writes to give the terminal back.
    restoreText_ = "\x1b[0m";
    if (traits_.mouse) restoreText_ += "\x1b[?1006l\x1b[?1002l";
    restoreText_ += traits_.cursorShow + traits_.cursorStyleReset + "\x1b[?7h" + traits_.keypadOff +
                    traits_.exitCa;
    // A terminal without an alternate screen (the Linux console, vt100) still shows the
    // last page: it is cleared, so that the closing text and the shell start on an empty
    // screen.
    if (traits_.exitCa.empty()) restoreText_ += traits_.clear;
    signals::armRestore(in_, out_, saved_, restoreText_);
    process_signals::install();
    signals::install();
    static bool atexitDone = false;
    if (!atexitDone) {
        atexitDone = true;
        std::atexit(restoreAtExit);
    }

    // Input bytes raise SIGIO, so a non-blocking look costs nothing while none came.
    if (fcntl(in_, F_SETOWN, getpid()) == 0) {
        const int flags = fcntl(in_, F_GETFL);
        asyncInput_ = flags >= 0 && fcntl(in_, F_SETFL, flags | O_ASYNC | O_NONBLOCK) == 0;
    }
    signals::noteInput();

    termios raw = saved_;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    std::string setup = traits_.enterCa + traits_.keypadOn + "\x1b[?7l";
    if (traits_.mouse) setup += "\x1b[?1002h\x1b[?1006h";
    {
        // A stop that comes while the terminal is taken is handled once the handler that
        // gives it back is there.
        const signals::StopHold hold;
        tcsetattr(in_, TCSAFLUSH, &raw);
        writeAll(out_, setup);
        signals::installStop(raw, setup);
    }
    cells_.forget();
    // A terminal too small for the page is waited for at the first draw or look, not
    // here: reading the video mode opens the terminal, and the program must have saved
    // the mode and put in its break handler before anything waits.
    checkSize();
    return true;
}

bool TerminalHost::openDevice() {
    TerminalDevice device;
    std::string tried;
    if (!openTerminalDevice(device, tried) || tcgetattr(device.in, &saved_) != 0) {
        std::fprintf(stderr,
                     "vlmsetup: no terminal to run in (%s).\nRun it in a terminal of at least "
                     "80 x 25 cells, or set VLMSETUP_SCRIPT=FILE to run a script\nwithout one "
                     "(vlmsetup --help tells more).\n",
                     tried.empty() ? "its settings cannot be read" : tried.c_str());
        if (device.in >= 0) close(device.in);
        if (device.out >= 0) close(device.out);
        return false;
    }
    in_ = device.in;
    out_ = device.out;
    controllingTerminal_ = device.controlling;
    return true;
}

void TerminalHost::ensureOpen() {
    if (opened_ || closed_) return;
    if (!open()) std::exit(1);
}

void TerminalHost::ready() {
    ensureOpen();
    if (opened_ && tooSmall_) waitForSize();
}

int TerminalHost::videoMode() const {
    const_cast<TerminalHost*>(this)->ensureOpen();
    return mode_;
}

void TerminalHost::setVideoMode(int mode) {
    ensureOpen();
    mode_ = mode;
}

void TerminalHost::setRows(int rows) {
    ensureOpen();
    // The many-line mode exists as far as the terminal is tall enough for it.
    checkSize();
    const int most = std::min(kMaxScreenRows, std::max(25, termRows_));
    rows_ = std::clamp(rows, 25, most);
    checkSize();
    cells_.forget();
}

bool TerminalHost::mousePresent() const {
    const_cast<TerminalHost*>(this)->ensureOpen();
    return traits_.mouse;
}

// ---------------------------------------------------------------- signals and size

void TerminalHost::serviceSignals() {
    if (signals::resized()) {
        signals::clearResized();
        checkSize();
        cells_.forget();
        if (tooSmall_) waitForSize();
    }
    if (process_signals::stopRequested() && !terminating_) {
        terminating_ = true;
        if (terminateHandler_) terminateHandler_();
        shutdown();
        std::exit(1);
    }
}

void TerminalHost::hangUp() {
    // No input can come any more: the run ends as on SIGHUP, and a wait within that
    // ending (which would never be answered) ends the process.
    if (terminating_) {
        shutdown();
        std::exit(1);
    }
    process_signals::requestStop();
}

void TerminalHost::checkSize() {
    if (!opened_) return;
    winsize ws{};
    if (ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        termColumns_ = ws.ws_col;
        termRows_ = ws.ws_row;
    } else {
        termColumns_ = kScreenColumns;
        termRows_ = rows_;
    }
    tooSmall_ = termColumns_ < kScreenColumns || termRows_ < rows_;
}

void TerminalHost::pollOrResize(pollfd (&fds)[2]) {
    if (controllingTerminal_) {
        poll(fds, 2, -1);
        return;
    }
    const int columns = termColumns_, rows = termRows_;
    while (poll(fds, 2, kSizeLookMs) == 0) {
        checkSize();
        if (termColumns_ != columns || termRows_ != rows) return;
    }
}

void TerminalHost::waitForSize() {
    while (tooSmall_ && !closed_) {
        std::string request = "\x1b[0m" + traits_.clear;
        const std::vector<std::string> lines =
            enlargeRequest(termColumns_, termRows_, kScreenColumns, rows_);
        for (std::size_t i = 0; i < lines.size(); ++i) request += (i ? "\r\n" : "") + lines[i];
        writeAll(out_, request);
        cells_.forget();
        pollfd fds[2] = {{in_, POLLIN, 0}, {signals::wakeFd(), POLLIN, 0}};
        pollOrResize(fds);
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) hangUp();
        if (fds[0].revents & POLLIN) readInput();
        if (fds[1].revents & POLLIN) signals::drainWake();
        if (signals::resized()) {
            signals::clearResized();
            checkSize();
        }
        if (process_signals::stopRequested()) {
            tooSmall_ = false; // let the end of the run draw what it must
            serviceSignals();
        }
    }
}

// ---------------------------------------------------------------- input

void TerminalHost::readInput() {
    char buf[4096];
    const ssize_t n = read(in_, buf, sizeof buf);
    std::size_t got = 0;
    if (n > 0) {
        got = static_cast<std::size_t>(n);
        lastReadMs_ = nowMs();
        // A full buffer may leave more behind, which raises no new signal.
        if (got == sizeof buf) signals::noteInput();
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        hangUp();
    }
    input_.decode(std::string_view(buf, got), nowMs() - lastReadMs_ >= kEscapeTimeoutMs, *this);
}

void TerminalHost::decodeWaiting() {
    input_.decode({}, nowMs() - lastReadMs_ >= kEscapeTimeoutMs, *this);
}

void TerminalHost::key(std::uint16_t word) {
    if (word == keys::kF12) {
        // The disk-change key belongs to the machine, not to the program; where no disk is
        // asked for it changes nothing and beeps.
        if (!dos::diskChangeKey() && opened_) ringBell();
        return;
    }
    if (keys_.size() < kMaxKeys) keys_.push_back(word);
    ++produced_;
}

void TerminalHost::ctrlBreak() {
    keys_.push_back(0);
    ++produced_;
    if (breakHandler_) breakHandler_();
}

void TerminalHost::mouse(const TerminalMouse& report) {
    const bool motion = report.action == TerminalMouse::Action::Motion;
    // A terminal larger than the page: a press beside or below it belongs to no cell of
    // the page and is ignored, and so is its release. A press on the page whose pointer
    // leaves it is held at the page's edge, as the mouse driver holds the pointer.
    const bool outside =
        report.col < 0 || report.col >= kScreenColumns || report.row < 0 || report.row >= rows_;
    if (report.action == TerminalMouse::Action::Press && outside) {
        ignoredButtons_ |= report.button;
        return;
    }
    if (report.action != TerminalMouse::Action::Motion && (ignoredButtons_ & report.button)) {
        ignoredButtons_ &= ~report.button;
        if (report.action == TerminalMouse::Action::Release) return;
    }
    const int x = std::min(std::max(report.col, 0), kScreenColumns - 1) * (mode_ < 2 ? 16 : 8);
    const int y = std::min(std::max(report.row, 0), rows_ - 1) * 8;
    const int bit = report.button;
    int condition = 0;
    if (motion) {
        condition = 1;
    } else if (report.action == TerminalMouse::Action::Release) {
        reportButtons_ &= ~bit;
        condition = bit == 1 ? 4 : bit == 2 ? 16 : 64;
    } else {
        reportButtons_ |= bit;
        condition = bit == 1 ? 2 : bit == 2 ? 8 : 32;
    }
    if (motion && !reports_.empty()) {
        MouseReport& last = reports_.newest();
        if (last.motion && last.buttons == reportButtons_) {
            // Consecutive drags: only the latest position matters.
            last.x = x;
            last.y = y;
            ++produced_;
            return;
        }
    }
    if (reports_.size() < kMaxReports) reports_.push({reportButtons_, x, y, motion});
    ++produced_;
    if (mouseHandler_ && (mouseMask_ & condition)) mouseHandler_(condition, reportButtons_, x, y);
}

// ---------------------------------------------------------------- keyboard, mouse

std::uint16_t TerminalHost::peekKey() {
    ready();
    if (!opened_) return 0;
    if (process_signals::stopRequested() || signals::resized()) serviceSignals();
    if (signals::takeInput() || !asyncInput_) {
        readInput();
    } else if (input_.waiting()) {
        decodeWaiting(); // an Escape waiting for its 50 ms
    }
    // Busy stretches look very often: the clock is read on every 64th look only.
    if ((++looks_ & 63) == 0) flushScreen(false);
    return keys_.empty() ? 0 : keys_.front();
}

std::uint16_t TerminalHost::readKey() {
    ready();
    if (!opened_) return 0;
    while (keys_.empty()) waitEvents(-1);
    const std::uint16_t word = keys_.front();
    keys_.pop_front();
    return word;
}

void TerminalHost::flushKeys() {
    ready();
    if (!opened_) return;
    if (signals::takeInput() || !asyncInput_) readInput();
    keys_.clear();
}

void TerminalHost::mouseState(int& buttons, int& x, int& y) {
    ready();
    if (!traits_.mouse || !opened_) {
        buttons = x = y = 0;
        return;
    }
    if (process_signals::stopRequested() || signals::resized()) serviceSignals();
    if (signals::takeInput() || !asyncInput_) readInput();
    reports_.takeOldest(buttons_, mouseX_, mouseY_);
    buttons = buttons_;
    x = mouseX_;
    y = mouseY_;
}

void TerminalHost::beep(int) {
    ready();
    if (!opened_) return;
    flushScreen(true);
    ringBell();
}

void TerminalHost::ringBell() {
    writeAll(out_, traits_.bell.empty() ? std::string("\a") : traits_.bell);
}

// ---------------------------------------------------------------- waiting

bool TerminalHost::waitEvents(int timeoutMs) {
    const unsigned long before = produced_;
    const long long deadline = timeoutMs >= 0 ? nowMs() + timeoutMs : 0;
    for (;;) {
        serviceSignals();
        if (signals::takeInput() || input_.waiting()) readInput();
        if (produced_ != before) return true;
        flushScreen(true);
        int wait = -1;
        const long long now = nowMs();
        if (timeoutMs >= 0) {
            if (now >= deadline) return false;
            wait = static_cast<int>(deadline - now);
        }
        if (input_.waiting()) {
            const int escape = static_cast<int>(lastReadMs_ + kEscapeTimeoutMs - now);
            const int left = escape < 1 ? 1 : escape;
            if (wait < 0 || left < wait) wait = left;
        }
        const int wakeRead = signals::wakeFd();
        pollfd fds[2] = {{in_, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        const int n = poll(fds, wakeRead >= 0 ? 2 : 1, wait);
        if (n > 0) {
            if (fds[0].revents & POLLIN) {
                signals::takeInput();
                readInput();
            } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                hangUp();
            }
            if (wakeRead >= 0 && (fds[1].revents & POLLIN)) signals::drainWake();
        }
    }
}

bool TerminalHost::inputWaiting() const {
    // Every report still queued is handed out before a wait blocks: one that changed
    // nothing (a drag to the cell already known) may stand before a press or a release.
    return !keys_.empty() || !reports_.empty() || produced_ != seenByWait_;
}

void TerminalHost::waitForInput() {
    ready();
    if (!opened_) return;
    if (!inputWaiting()) waitEvents(-1);
    seenByWait_ = produced_;
}

bool TerminalHost::timedWait(int ms) {
    ready();
    if (!opened_) return false;
    bool arrived = inputWaiting();
    if (!arrived) arrived = waitEvents(ms);
    seenByWait_ = produced_;
    return arrived;
}

// ---------------------------------------------------------------- drawing

void TerminalHost::refresh() {
    ready();
    if (process_signals::stopRequested() || signals::resized()) serviceSignals();
    flushScreen(false);
}

void TerminalHost::flushScreen(bool force) {
    if (!opened_ || closed_ || tooSmall_) return;
    const long long now = nowMs();
    if (!force && now - lastFlushMs_ < kBusyRefreshMs) return;
    lastFlushMs_ = now;
    std::string out;
    cells_.draw(video_, rows_, mode_, cursorRow_, cursorCol_, cursorShape_, out);
    if (!out.empty()) writeAll(out_, out);
}

// ---------------------------------------------------------------- giving the terminal back

void TerminalHost::restoreTerminal() {
    writeAll(out_, restoreText_);
    tcsetattr(in_, TCSAFLUSH, &saved_);
    if (!finalText_) return;
    std::string text = finalConsoleText(video_, cursorRow_, cursorCol_);
    std::string lines;
    for (char c : text) {
        if (c == '\n') lines += '\r';
        lines += c;
    }
    writeAll(out_, lines);
}

void TerminalHost::shutdown() {
    if (!opened_ || closed_) return;
    closed_ = true;
    // A stop that comes while the terminal is given back stops the process once it is
    // back, instead of a stop handler taking it again.
    const signals::StopHold hold;
    restoreTerminal();
    // No more SIGIO once the handlers go back to what they were.
    const int flags = fcntl(in_, F_GETFL);
    if (flags >= 0) fcntl(in_, F_SETFL, flags & ~O_ASYNC);
    signals::remove();
    close(in_);
    close(out_);
    in_ = out_ = -1;
    signals::closeWakePipe();
    opened_ = false;
}

} // namespace vlm
