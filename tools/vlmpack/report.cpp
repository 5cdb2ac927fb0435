/*
 * Prints messages through stdio and draws a progress line with direct writes to standard error.
 * Report owns the Progress and clears its line before printing a message, so the text does not run
 * on from it; the next draw brings the line back. A new item redraws at once, byte counts only
 * after an interval, and drawnLength_ remembers how much is on screen to be blanked.
 */
#include "report.h"

#include <cstdarg>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vlm::pack {

namespace {

constexpr auto kDrawInterval = std::chrono::milliseconds(100);

// Columns of the terminal on standard error (80 when it does not say).
std::size_t terminalColumns() {
    struct winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

void writeAll(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) return; // a display that cannot be written is not worth an error
        done += static_cast<std::size_t>(n);
    }
}

void print(std::FILE* out, const char* prefix, const char* format, std::va_list args) {
    if (prefix) std::fputs(prefix, out);
    std::vfprintf(out, format, args);
    std::fputc('\n', out);
}

} // namespace

// Units are steps of 1024: 1023 gives "1023 bytes", 1536 gives "1.5 KB".
std::string byteText(std::uint64_t bytes) {
    char text[32];
    if (bytes < 1024)
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    else if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024);
    else
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024 * 1024));
    return text;
}

Progress::Progress(bool wanted) : enabled_(wanted && ::isatty(STDERR_FILENO)) {}

// Draws nothing itself; setting lastDraw_ to now holds back the first draw by at() for one
// interval.
void Progress::start(std::uint64_t totalBytes) {
    total_ = totalBytes;
    done_ = 0;
    start_ = lastDraw_ = std::chrono::steady_clock::now();
}

void Progress::item(const std::string& what) {
    what_ = what;
    if (enabled_) draw();
}

void Progress::at(std::uint64_t doneBytes) {
    // Kept even when nothing is shown, since add() and done() build on it.
    done_ = doneBytes;
    if (!enabled_) return;
    if (std::chrono::steady_clock::now() - lastDraw_ >= kDrawInterval) draw();
}

void Progress::draw() {
    const auto now = std::chrono::steady_clock::now();
    lastDraw_ = now;
    std::string line = "vlmpack: " + what_ + "  " + byteText(done_);
    if (total_ > 0) line += " of " + byteText(total_);
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // Just after the start the elapsed time is too short to give a useful rate, so none is shown.
    if (seconds >= 0.05)
        line += "  " + byteText(static_cast<std::uint64_t>(static_cast<double>(done_) / seconds)) +
                "/s";
    const std::size_t columns = terminalColumns();
    // One column stays free: a line that filled the width could wrap, and the carriage return
    // would then go back only to the start of the last row.
    if (line.size() >= columns) line.resize(columns - 1);
    std::string out = "\r" + line;
    // A shorter line is padded over the remains of the longer one: after 60 characters, a line of
    // 52 gets 8 spaces.
    if (drawnLength_ > line.size()) out.append(drawnLength_ - line.size(), ' ');
    drawnLength_ = line.size();
    writeAll(out);
}

void Progress::clear() {
    if (!enabled_ || drawnLength_ == 0) return;
    writeAll("\r" + std::string(drawnLength_, ' ') + "\r");
    drawnLength_ = 0;
}

Report::Report(Verbosity verbosity)
    : verbosity_(verbosity), progress_(verbosity != Verbosity::Quiet) {}

void Report::info(const char* format, ...) {
    if (quiet()) return;
    progress_.clear();
    std::va_list args;
    va_start(args, format);
    print(stdout, nullptr, format, args);
    va_end(args);
}

void Report::detail(const char* format, ...) {
    if (!verbose()) return;
    progress_.clear();
    std::va_list args;
    va_start(args, format);
    print(stdout, nullptr, format, args);
    va_end(args);
}

void Report::result(const char* format, ...) {
    progress_.clear();
    std::va_list args;
    va_start(args, format);
    print(stdout, nullptr, format, args);
    va_end(args);
}

void Report::error(const char* format, ...) {
    progress_.clear();
    // Buffered normal output goes out first, so that the two streams keep their order when both
    // end up in the same place.
    std::fflush(stdout);
    std::va_list args;
    va_start(args, format);
    print(stderr, "vlmpack: ", format, args);
    va_end(args);
}

void Report::warning(const char* format, ...) {
    progress_.clear();
    std::fflush(stdout);
    std::va_list args;
    va_start(args, format);
    print(stderr, "vlmpack: warning: ", format, args);
    va_end(args);
}

} // namespace vlm::pack
