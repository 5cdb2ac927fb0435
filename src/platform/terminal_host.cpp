#include "platform/terminal_host.h"

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/key_words.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// The terminfo functions of ncurses, declared here because <term.h> defines hundreds of
// lower-case macros (lines, buttons, bell, ...) that collide with ordinary names.
extern "C" {
int setupterm(const char* term, int fd, int* err);
char* tigetstr(const char* name);
int tigetnum(const char* name);
char* tiparm(const char* format, ...);
}

namespace vlm {

namespace {

// ---- state shared with the signal handlers (they only set flags and write bytes) ----
volatile std::sig_atomic_t inputArrived = 1;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t terminateAsked = 0;
int wakeRead = -1, wakeWrite = -1;
// What a crash or a second terminate signal needs to give the terminal back.
int emergencyIn = -1, emergencyOut = -1;
termios savedTermios;
bool termiosSaved = false;
char emergencyText[512];
std::size_t emergencyLength = 0;
// What taking the terminal again after a stop (SIGTSTP, then SIGCONT) needs.
termios rawTermios;
char setupText[256];
std::size_t setupLength = 0;
struct sigaction stopAction, previousStop;
TerminalHost* activeHost = nullptr;

constexpr int kCatchSignals[] = {SIGIO, SIGWINCH, SIGTERM, SIGHUP, SIGINT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT};
struct sigaction previousCatch[std::size(kCatchSignals)];
struct sigaction previousCrash[std::size(kCrashSignals)];

constexpr int kEscapeTimeoutMs = 50;
constexpr int kBusyRefreshMs = 30;
constexpr int kMaxKeys = 256;
constexpr int kMaxReports = 64;

long long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void wake() {
    if (wakeWrite >= 0) {
        const char b = 1;
        [[maybe_unused]] ssize_t r = write(wakeWrite, &b, 1);
    }
}

void emergencyRestore() {
    if (emergencyOut >= 0 && emergencyLength > 0) {
        [[maybe_unused]] ssize_t r = write(emergencyOut, emergencyText, emergencyLength);
    }
    if (emergencyIn >= 0 && termiosSaved) tcsetattr(emergencyIn, TCSAFLUSH, &savedTermios);
}

void onSignal(int sig) {
    const int saved = errno;
    switch (sig) {
    case SIGIO:
        inputArrived = 1;
        break;
    case SIGWINCH:
        resized = 1;
        wake();
        break;
    default:
        // A second request while the first is being handled ends the run at once.
        if (terminateAsked) {
            emergencyRestore();
            _exit(1);
        }
        terminateAsked = 1;
        wake();
        break;
    }
    errno = saved;
}

void onCrash(int sig, siginfo_t* info, void*) {
    emergencyRestore();
    // The handler that was there before (the default, or a sanitizer's report) takes over.
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
        if (kCrashSignals[i] == sig) sigaction(sig, &previousCrash[i], nullptr);
    // A fault of the processor repeats when the handler returns; anything else is raised.
    if (info && info->si_code > 0 && sig != SIGABRT && sig != SIGQUIT) return;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

// Stopped from outside: the terminal goes back to the shell while the program sleeps,
// and is taken again (alternate screen, raw input, a full redraw) when it continues.
void onStop(int) {
    const int saved = errno;
    emergencyRestore();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    // Continued.
    sigaction(SIGTSTP, &stopAction, nullptr);
    if (emergencyIn >= 0) tcsetattr(emergencyIn, TCSAFLUSH, &rawTermios);
    if (emergencyOut >= 0 && setupLength > 0) {
        [[maybe_unused]] ssize_t r = write(emergencyOut, setupText, setupLength);
    }
    resized = 1; // redraw everything
    wake();
    errno = saved;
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

// Drops terminfo padding ("$<5>", "$<2*/>"): delays that no terminal of today needs.
std::string withoutPadding(const char* s) {
    std::string out;
    for (; *s; ++s) {
        if (s[0] == '$' && s[1] == '<') {
            const char* end = s + 2;
            while (*end &&
                   ((*end >= '0' && *end <= '9') || *end == '.' || *end == '*' || *end == '/'))
                ++end;
            if (*end == '>') {
                s = end;
                continue;
            }
        }
        out += *s;
    }
    return out;
}

std::string capability(const char* name) {
    char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
    return withoutPadding(s);
}

// A parameterised terminfo string with its arguments filled in.
std::string format(const std::string& cap, int a, int b = 0) {
    const char* s = tiparm(cap.c_str(), a, b);
    return s ? withoutPadding(s) : std::string();
}

// 256-colour palette entries nearest to the 16 VGA colours.
constexpr int kVga256[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                             240, 63, 83, 87, 203, 207, 227, 231};
// ANSI colour numbers of the BIOS colours 0 to 7 (the orders differ in red and blue).
constexpr int kBiosToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void appendNumber(std::string& out, int n) {
    out += std::to_string(n);
}

// The key word of a cursor key by the final character of its sequence (A to D the arrows,
// H Home, F End), with Ctrl held or not; 0 for any other final character.
std::uint16_t cursorKey(char final, bool ctrl) {
    switch (final) {
    case 'A':
        return ctrl ? keys::kCtrlUp : keys::kUp;
    case 'B':
        return ctrl ? keys::kCtrlDown : keys::kDown;
    case 'C':
        return ctrl ? keys::kCtrlRight : keys::kRight;
    case 'D':
        return ctrl ? keys::kCtrlLeft : keys::kLeft;
    case 'H':
        return ctrl ? keys::kCtrlHome : keys::kHome;
    case 'F':
        return ctrl ? keys::kCtrlEnd : keys::kEnd;
    default:
        return 0;
    }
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

void TerminalHost::probeTerminal() {
    if (probed_) return;
    probed_ = true;
    const char* term = std::getenv("TERM");
    termName_ = term ? term : "";
    const char* noColour = std::getenv("NO_COLOR");
    noColour_ = noColour != nullptr && noColour[0] != '\0';
    int err = 0;
    const int fd = in_ >= 0 ? in_ : STDOUT_FILENO;
    const bool terminfo = setupterm(nullptr, fd, &err) == 0;
    const bool xtermLike = termName_.rfind("xterm", 0) == 0 || termName_.rfind("tmux", 0) == 0 ||
                           termName_.rfind("screen", 0) == 0;
    if (terminfo) {
        colours_ = tigetnum("colors");
        if (colours_ < 0 || capability("setaf").empty()) colours_ = 0;
        enterCa_ = capability("smcup");
        exitCa_ = capability("rmcup");
        keypadOn_ = capability("smkx");
        keypadOff_ = capability("rmkx");
        cursorHide_ = capability("civis");
        cursorShow_ = capability("cnorm");
        clear_ = capability("clear");
        bell_ = capability("bel");
        cupFormat_ = capability("cup");
        cursorStyle_ = capability("Ss");
        cursorStyleReset_ = capability("Se");
        mouse_ = !capability("kmous").empty() || xtermLike;
        static const struct {
            const char* name;
            std::uint16_t word;
        } kKeys[] = {
            {"kcuu1", keys::kUp},          {"kcud1", keys::kDown},
            {"kcub1", keys::kLeft},        {"kcuf1", keys::kRight},
            {"khome", keys::kHome},        {"kend", keys::kEnd},
            {"kpp", keys::kPageUp},        {"knp", keys::kPageDown},
            {"kich1", keys::kInsert},      {"kdch1", keys::kDelete},
            {"kcbt", keys::kShiftTab},     {"kent", keys::kEnter},
            {"kLFT5", keys::kCtrlLeft},    {"kRIT5", keys::kCtrlRight},
            {"kHOM5", keys::kCtrlHome},    {"kEND5", keys::kCtrlEnd},
            {"kPRV5", keys::kCtrlPageUp},  {"kNXT5", keys::kCtrlPageDown},
            {"kUP5", keys::kCtrlUp},       {"kDN5", keys::kCtrlDown},
            {"kf1", keys::functionKey(1)}, {"kf2", keys::functionKey(2)},
            {"kf3", keys::functionKey(3)}, {"kf4", keys::functionKey(4)},
            {"kf5", keys::functionKey(5)}, {"kf6", keys::functionKey(6)},
            {"kf7", keys::functionKey(7)}, {"kf8", keys::functionKey(8)},
            {"kf9", keys::functionKey(9)}, {"kf10", keys::functionKey(10)},
            {"kf11", keys::kF11},          {"kf12", keys::kF12},
        };
        for (const auto& k : kKeys) {
            std::string s = capability(k.name);
            if (s.size() >= 2 && s[0] == '\x1b') keyStrings_.push_back({s, k.word});
        }
    } else if (xtermLike || termName_.empty()) {
        // No terminfo entry: the xterm conventions that nearly every terminal follows.
        colours_ = 8;
        enterCa_ = "\x1b[?1049h";
        exitCa_ = "\x1b[?1049l";
        cursorHide_ = "\x1b[?25l";
        cursorShow_ = "\x1b[?12l\x1b[?25h";
        clear_ = "\x1b[H\x1b[2J";
        bell_ = "\a";
        cupFormat_ = "\x1b[%i%p1%d;%p2%dH";
        mouse_ = true;
    }
    if (xtermLike && cursorStyle_.empty()) {
        cursorStyle_ = "\x1b[%p1%d q";
        cursorStyleReset_ = "\x1b[0 q";
    }
    if (colours_ == 0 || noColour_) mode_ = 7;
}

bool TerminalHost::open() {
    if (opened_) return true;
    if (closed_) return false;
    in_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    out_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (in_ < 0 || out_ < 0 || tcgetattr(in_, &savedTermios) != 0) {
        std::fprintf(stderr, "vlmsetup: no terminal to run in (VLMSETUP_SCRIPT runs a script "
                             "instead)\n");
        if (in_ >= 0) close(in_);
        if (out_ >= 0) close(out_);
        in_ = out_ = -1;
        return false;
    }
    probeTerminal();
    if (cupFormat_.empty()) {
        std::fprintf(stderr, "vlmsetup: the terminal \"%s\" cannot place the cursor\n",
                     termName_.c_str());
        close(in_);
        close(out_);
        in_ = out_ = -1;
        return false;
    }
    termiosSaved = true;
    opened_ = true;
    activeHost = this;

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = pipeFds[0];
        wakeWrite = pipeFds[1];
    }

    // What every way out writes to give the terminal back.
    std::string restore = "\x1b[0m";
    if (mouse_) restore += "\x1b[?1006l\x1b[?1002l";
    restore += cursorShow_ + cursorStyleReset_ + "\x1b[?7h" + keypadOff_ + exitCa_;
    emergencyLength = std::min(restore.size(), sizeof emergencyText);
    std::memcpy(emergencyText, restore.data(), emergencyLength);
    emergencyIn = in_;
    emergencyOut = out_;

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kCatchSignals); ++i)
        sigaction(kCatchSignals[i], &sa, &previousCatch[i]);
    struct sigaction crash {};
    crash.sa_sigaction = onCrash;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = SA_SIGINFO;
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
        sigaction(kCrashSignals[i], &crash, &previousCrash[i]);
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
    inputArrived = 1;

    termios raw = savedTermios;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(in_, TCSAFLUSH, &raw);
    rawTermios = raw;

    std::string setup = enterCa_ + keypadOn_ + "\x1b[?7l";
    if (mouse_) setup += "\x1b[?1002h\x1b[?1006h";
    writeAll(out_, setup);
    setupLength = std::min(setup.size(), sizeof setupText);
    std::memcpy(setupText, setup.data(), setupLength);
    stopAction = {};
    stopAction.sa_handler = onStop;
    sigemptyset(&stopAction.sa_mask);
    stopAction.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &stopAction, &previousStop);
    shownValid_ = false;
    checkSize();
    if (tooSmall_) waitForSize();
    return true;
}

void TerminalHost::ensureOpen() {
    if (opened_ || closed_) return;
    if (!open()) std::exit(1);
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
    shownValid_ = false;
}

bool TerminalHost::colourOutput() const {
    return colours_ > 0 && !noColour_ && mode_ != 7;
}

bool TerminalHost::mousePresent() const {
    const_cast<TerminalHost*>(this)->ensureOpen();
    return mouse_;
}

// ---------------------------------------------------------------- signals and size

void TerminalHost::serviceSignals() {
    if (resized) {
        resized = 0;
        checkSize();
        shownValid_ = false;
        if (tooSmall_) waitForSize();
    }
    if (terminateAsked && !terminating_) {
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
    terminateAsked = 1;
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

void TerminalHost::waitForSize() {
    while (tooSmall_ && !closed_) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Please enlarge the terminal to at least %d x %d (it is %d x %d now)",
                      kScreenColumns, rows_, termColumns_, termRows_);
        std::string line = "\x1b[0m" + clear_;
        line.append(text, std::min<std::size_t>(std::strlen(text), termColumns_ - 1));
        writeAll(out_, line);
        shownValid_ = false;
        pollfd fds[2] = {{in_, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        poll(fds, 2, -1);
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) hangUp();
        if (fds[0].revents & POLLIN) readInput();
        if (fds[1].revents & POLLIN) {
            char buf[64];
            while (read(wakeRead, buf, sizeof buf) > 0) {
            }
        }
        if (resized) {
            resized = 0;
            checkSize();
        }
        if (terminateAsked) {
            tooSmall_ = false; // let the end of the run draw what it must
            serviceSignals();
        }
    }
}

// ---------------------------------------------------------------- input decoding

void TerminalHost::readInput() {
    char buf[4096];
    const ssize_t n = read(in_, buf, sizeof buf);
    if (n > 0) {
        pending_.append(buf, static_cast<std::size_t>(n));
        lastReadMs_ = nowMs();
        // A full buffer may leave more behind, which raises no new signal.
        if (static_cast<std::size_t>(n) == sizeof buf) inputArrived = 1;
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        hangUp();
    }
    decodeInput();
}

void TerminalHost::emitKey(std::uint16_t word) {
    if (word == keys::kF12) {
        // The disk-change key belongs to the machine, not to the program.
        dos::insertNextDisks();
        return;
    }
    if (keys_.size() < kMaxKeys) keys_.push_back(word);
    ++produced_;
}

void TerminalHost::emitBreak() {
    keys_.push_back(0);
    ++produced_;
    if (breakHandler_) breakHandler_();
}

void TerminalHost::decodeMouse(int code, int col, int row, bool release) {
    if (code & 64) return; // wheel
    const bool motion = (code & 32) != 0;
    const int x = std::min(std::max(col - 1, 0), kScreenColumns - 1) * (mode_ < 2 ? 16 : 8);
    const int y = std::min(std::max(row - 1, 0), rows_ - 1) * 8;
    static constexpr int kBit[4] = {1, 4, 2, 0}; // SGR left, middle, right, none
    const int bit = kBit[code & 3];
    if (bit == 0 && !motion) return;
    int condition = 0;
    if (motion) {
        condition = 1;
    } else if (release) {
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

TerminalHost::Match TerminalHost::decodeCsi(std::size_t& length) {
    const std::string& p = pending_;
    // ESC [ [ A..E: the Linux console's F1 to F5.
    if (p.size() >= 3 && p[2] == '[') {
        if (p.size() < 4) return Match::Incomplete;
        length = 4;
        if (p[3] >= 'A' && p[3] <= 'E') emitKey(keys::functionKey(p[3] - 'A' + 1));
        return Match::Complete;
    }
    // ESC [ M b x y: an old-style mouse report (when SGR reports are not understood).
    if (p.size() >= 3 && p[2] == 'M') {
        if (p.size() < 6) return Match::Incomplete;
        length = 6;
        const int b = static_cast<unsigned char>(p[3]) - 32;
        const int col = static_cast<unsigned char>(p[4]) - 32;
        const int row = static_cast<unsigned char>(p[5]) - 32;
        if ((b & 3) == 3 && !(b & 32)) {
            // release of whichever button was down
            const int code = reportButtons_ & 1 ? 0 : reportButtons_ & 2 ? 2 : 1;
            decodeMouse(code, col, row, true);
        } else {
            decodeMouse(b, col, row, false);
        }
        return Match::Complete;
    }
    std::size_t i = 2;
    while (i < p.size() && static_cast<unsigned char>(p[i]) >= 0x30 &&
           static_cast<unsigned char>(p[i]) <= 0x3F)
        ++i;
    while (i < p.size() && static_cast<unsigned char>(p[i]) >= 0x20 &&
           static_cast<unsigned char>(p[i]) <= 0x2F)
        ++i;
    if (i >= p.size()) return Match::Incomplete;
    const unsigned char final = static_cast<unsigned char>(p[i]);
    if (final < 0x40 || final > 0x7E) {
        length = i; // a broken sequence: drop it
        return Match::Complete;
    }
    length = i + 1;
    const bool sgrMouse = p[2] == '<';
    int params[4] = {0, 0, 0, 0};
    int count = 0;
    {
        int value = 0;
        bool any = false;
        for (std::size_t j = sgrMouse ? 3 : 2; j < i; ++j) {
            const char c = p[j];
            if (c >= '0' && c <= '9') {
                value = value * 10 + (c - '0');
                any = true;
                if (value > 100000) value = 100000;
            } else if (c == ';') {
                if (count < 4) params[count++] = value;
                value = 0;
                any = false;
            }
        }
        if ((any || count > 0) && count < 4) params[count++] = value;
    }
    if (sgrMouse) {
        if ((final == 'M' || final == 'm') && count >= 3)
            decodeMouse(params[0], params[1], params[2], final == 'm');
        return Match::Complete;
    }
    const int modifier = count >= 2 ? params[1] : 1;
    const bool ctrl = modifier >= 2 && ((modifier - 1) & 4) != 0;
    if (const std::uint16_t word = cursorKey(final, ctrl)) {
        emitKey(word);
        return Match::Complete;
    }
    switch (final) {
    case 'Z':
        emitKey(keys::kShiftTab);
        break;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        emitKey(keys::functionKey(final - 'P' + 1));
        break;
    case '~': {
        const int n = count >= 1 ? params[0] : 0;
        switch (n) {
        case 1:
        case 7:
            emitKey(ctrl ? keys::kCtrlHome : keys::kHome);
            break;
        case 2:
            emitKey(keys::kInsert);
            break;
        case 3:
            emitKey(keys::kDelete);
            break;
        case 4:
        case 8:
            emitKey(ctrl ? keys::kCtrlEnd : keys::kEnd);
            break;
        case 5:
            emitKey(ctrl ? keys::kCtrlPageUp : keys::kPageUp);
            break;
        case 6:
            emitKey(ctrl ? keys::kCtrlPageDown : keys::kPageDown);
            break;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            emitKey(keys::functionKey(n - 10));
            break;
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            emitKey(keys::functionKey(n - 11));
            break;
        case 23:
            emitKey(keys::kF11);
            break;
        case 24:
            emitKey(keys::kF12);
            break;
        default:
            break;
        }
        break;
    }
    default:
        break; // focus reports and the like
    }
    return Match::Complete;
}

TerminalHost::Match TerminalHost::decodeEscape(std::size_t& length) {
    const std::string& p = pending_;
    // The terminal's own key strings first (terminfo), the longest that matches.
    bool prefix = false;
    std::size_t best = 0;
    std::uint16_t bestWord = 0;
    for (const KeyString& k : keyStrings_) {
        if (p.size() >= k.text.size()) {
            if (p.compare(0, k.text.size(), k.text) == 0 && k.text.size() > best) {
                best = k.text.size();
                bestWord = k.word;
            }
        } else if (k.text.compare(0, p.size(), p) == 0) {
            prefix = true;
        }
    }
    if (best > 0 && !prefix) {
        length = best;
        emitKey(bestWord);
        return Match::Complete;
    }
    if (p.size() < 2) return Match::Incomplete;
    Match m = Match::None;
    if (p[1] == '[') {
        m = decodeCsi(length);
    } else if (p[1] == 'O') {
        if (p.size() < 3) return Match::Incomplete;
        std::size_t i = 2;
        while (i < p.size() && p[i] >= '0' && p[i] <= '9') ++i; // ESC O 5 D style modifiers
        if (i >= p.size()) return Match::Incomplete;
        const char c = p[i];
        const bool ctrl = i > 2 && p[2] == '5';
        length = i + 1;
        m = Match::Complete;
        // Home and End in this form take no modifier; rxvt sends ESC O a to d for the
        // Ctrl arrows.
        if (const std::uint16_t word = cursorKey(c, ctrl && c != 'H' && c != 'F')) {
            emitKey(word);
            return m;
        }
        switch (c) {
        case 'a':
        case 'b':
        case 'c':
        case 'd':
            emitKey(cursorKey(static_cast<char>(c - 'a' + 'A'), true));
            break;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            emitKey(keys::functionKey(c - 'P' + 1));
            break;
        case 'M':
            emitKey(keys::kEnter);
            break;
        default:
            // The keypad in application mode: ESC O j .. y are * + , - . / 0 .. 9.
            if (c >= 'j' && c <= 'y')
                emitKey(keys::keyWordForChar("*+,-./0123456789"[c - 'j']));
            else if (c == 'X')
                emitKey(keys::keyWordForChar('='));
            break;
        }
    }
    if (m == Match::None && prefix) return Match::Incomplete;
    if (m == Match::Complete && best > length) {
        // Unlikely: a longer terminfo string also matched; the generic reading won.
    }
    return m;
}

void TerminalHost::decodeInput() {
    while (!pending_.empty()) {
        const auto c = static_cast<unsigned char>(pending_[0]);
        const bool timedOut = nowMs() - lastReadMs_ >= kEscapeTimeoutMs;
        if (c == 0x1B) {
            std::size_t length = 0;
            const Match m = decodeEscape(length);
            if (m == Match::Complete) {
                pending_.erase(0, length);
                continue;
            }
            if (m == Match::Incomplete && !timedOut) return;
            // A lone Escape (or one followed by an ordinary character).
            pending_.erase(0, 1);
            emitKey(keys::kEscape);
            continue;
        }
        if (c == 0x03) {
            pending_.erase(0, 1);
            emitBreak();
            continue;
        }
        if (c < 0x80) {
            pending_.erase(0, 1);
            emitKey(keys::keyWordForChar(c));
            continue;
        }
        const int n = utf8Length(c);
        if (n > 1 && pending_.size() < static_cast<std::size_t>(n) && !timedOut) return;
        std::size_t pos = 0;
        const char32_t u = decodeUtf8(pending_, pos);
        pending_.erase(0, pos);
        const int cp = unicodeToCp437(u);
        if (cp > 0) emitKey(keys::keyWordForChar(static_cast<std::uint8_t>(cp)));
    }
}

// ---------------------------------------------------------------- keyboard, mouse

std::uint16_t TerminalHost::peekKey() {
    ensureOpen();
    if (!opened_) return 0;
    if (terminateAsked || resized) serviceSignals();
    if (inputArrived || !asyncInput_) {
        inputArrived = 0;
        readInput();
    } else if (!pending_.empty()) {
        decodeInput(); // an Escape waiting for its 50 ms
    }
    // Busy stretches look very often: the clock is read on every 64th look only.
    if ((++looks_ & 63) == 0) flushScreen(false);
    return keys_.empty() ? 0 : keys_.front();
}

std::uint16_t TerminalHost::readKey() {
    ensureOpen();
    if (!opened_) return 0;
    while (keys_.empty()) waitEvents(-1);
    const std::uint16_t word = keys_.front();
    keys_.pop_front();
    return word;
}

void TerminalHost::flushKeys() {
    ensureOpen();
    if (!opened_) return;
    if (inputArrived || !asyncInput_) {
        inputArrived = 0;
        readInput();
    }
    keys_.clear();
}

void TerminalHost::mouseState(int& buttons, int& x, int& y) {
    ensureOpen();
    if (!mouse_ || !opened_) {
        buttons = x = y = 0;
        return;
    }
    if (terminateAsked || resized) serviceSignals();
    if (inputArrived || !asyncInput_) {
        inputArrived = 0;
        readInput();
    }
    reports_.takeOldest(buttons_, mouseX_, mouseY_);
    buttons = buttons_;
    x = mouseX_;
    y = mouseY_;
}

void TerminalHost::beep(int) {
    ensureOpen();
    if (!opened_) return;
    flushScreen(true);
    writeAll(out_, bell_.empty() ? std::string("\a") : bell_);
}

// ---------------------------------------------------------------- waiting

bool TerminalHost::waitEvents(int timeoutMs) {
    const unsigned long before = produced_;
    const long long deadline = timeoutMs >= 0 ? nowMs() + timeoutMs : 0;
    for (;;) {
        serviceSignals();
        if (inputArrived || !pending_.empty()) {
            inputArrived = 0;
            readInput();
        }
        if (produced_ != before) return true;
        flushScreen(true);
        int wait = -1;
        const long long now = nowMs();
        if (timeoutMs >= 0) {
            if (now >= deadline) return false;
            wait = static_cast<int>(deadline - now);
        }
        if (!pending_.empty()) {
            const int escape = static_cast<int>(lastReadMs_ + kEscapeTimeoutMs - now);
            const int left = escape < 1 ? 1 : escape;
            if (wait < 0 || left < wait) wait = left;
        }
        pollfd fds[2] = {{in_, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        const int n = poll(fds, wakeRead >= 0 ? 2 : 1, wait);
        if (n > 0) {
            if (fds[0].revents & POLLIN) {
                inputArrived = 0;
                readInput();
            } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                hangUp();
            }
            if (wakeRead >= 0 && (fds[1].revents & POLLIN)) {
                char buf[64];
                while (read(wakeRead, buf, sizeof buf) > 0) {
                }
            }
        }
    }
}

void TerminalHost::waitForInput() {
    ensureOpen();
    if (!opened_) return;
    if (keys_.empty() && produced_ == seenByWait_) waitEvents(-1);
    seenByWait_ = produced_;
}

bool TerminalHost::timedWait(int ms) {
    ensureOpen();
    if (!opened_) return false;
    bool arrived = !keys_.empty() || produced_ != seenByWait_;
    if (!arrived) arrived = waitEvents(ms);
    seenByWait_ = produced_;
    return arrived;
}

// ---------------------------------------------------------------- drawing

void TerminalHost::refresh() {
    if (!opened_) {
        ensureOpen();
    }
    if (terminateAsked || resized) serviceSignals();
    flushScreen(false);
}

void TerminalHost::attributeCodes(std::string& out, std::uint8_t attr) const {
    out += "\x1b[0";
    const int fg = attr & 0x0F, bg = attr >> 4;
    if (colourOutput()) {
        if (colours_ >= 256) {
            out += ";38;5;";
            appendNumber(out, kVga256[fg]);
            out += ";48;5;";
            appendNumber(out, kVga256[bg]);
        } else {
            const int f = kBiosToAnsi[fg & 7], b = kBiosToAnsi[bg & 7];
            if (fg & 8) {
                if (colours_ >= 16) {
                    out += ";9";
                } else {
                    out += ";1;3";
                }
            } else {
                out += ";3";
            }
            appendNumber(out, f);
            out += (bg & 8) && colours_ >= 16 ? ";10" : ";4";
            appendNumber(out, b);
        }
    } else {
        // Monochrome adapter: underline, bright, reverse video and invisible cells.
        const int f = fg & 7, b = bg & 7;
        if (fg & 8) out += ";1";
        if (b != 0) {
            out += ";7";
        } else if (f == 1) {
            out += ";4";
        }
    }
    out += 'm';
}

void TerminalHost::flushScreen(bool force) {
    if (!opened_ || closed_ || tooSmall_) return;
    const long long now = nowMs();
    if (!force && now - lastFlushMs_ < kBusyRefreshMs) return;
    lastFlushMs_ = now;
    if (shownMode_ != mode_) {
        shownMode_ = mode_;
        shownValid_ = false;
    }
    std::string out;
    if (!shownValid_) {
        out += "\x1b[0m";
        out += clear_;
        for (auto& row : shown_)
            for (auto& cell : row) cell = 0xFFFFFFFF;
        shownValid_ = true;
        shownCursorRow_ = -1;
        shownCursorStyle_ = -1;
    }
    int atRow = -1, atCol = -1;
    int attr = -1;
    bool cursorHidden = false;
    for (int row = 0; row < rows_; ++row) {
        for (int col = 0; col < kScreenColumns; ++col) {
            const std::uint16_t cell = video_.cells[row][col];
            if (shown_[row][col] == cell) continue;
            if (!cursorHidden) {
                out += cursorHide_;
                cursorHidden = true;
            }
            shown_[row][col] = cell;
            if (row != atRow || col != atCol) {
                out += format(cupFormat_, row, col);
                atRow = row;
                atCol = col;
            }
            const int a = cell >> 8;
            if (a != attr) {
                attributeCodes(out, static_cast<std::uint8_t>(a));
                attr = a;
            }
            std::uint8_t ch = cell & 0xFF;
            if (!colourOutput() && (a & 0x77) == 0) ch = ' '; // invisible on a monochrome screen
            appendUtf8(out, cp437ToUnicode(ch));
            ++atCol;
            if (atCol >= kScreenColumns) atRow = -1; // the terminal holds the cursor at the margin
        }
    }
    // The hardware cursor: position and shape; hidden by the shape or off the page.
    const int start = (cursorShape_ >> 8) & 0x1F, end = cursorShape_ & 0x1F;
    const bool hidden = (cursorShape_ & 0x2000) || start > end || cursorRow_ < 0 ||
                        cursorRow_ >= rows_ || cursorCol_ < 0 || cursorCol_ >= kScreenColumns;
    const int style = hidden ? 0 : (start <= 2 ? 1 : 3); // blinking block or underline
    if (cursorHidden || style != shownCursorStyle_ || cursorRow_ != shownCursorRow_ ||
        cursorCol_ != shownCursorCol_) {
        if (hidden) {
            if (!cursorHidden) out += cursorHide_;
        } else {
            out += format(cupFormat_, cursorRow_, cursorCol_);
            if (style != shownCursorStyle_ && !cursorStyle_.empty())
                out += format(cursorStyle_, style);
            out += cursorShow_;
        }
        shownCursorStyle_ = style;
        shownCursorRow_ = cursorRow_;
        shownCursorCol_ = cursorCol_;
    }
    if (!out.empty()) writeAll(out_, out);
}

// ---------------------------------------------------------------- giving the terminal back

void TerminalHost::restoreTerminal() {
    writeAll(out_, emergencyText, emergencyLength);
    tcsetattr(in_, TCSAFLUSH, &savedTermios);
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
    restoreTerminal();
    emergencyIn = emergencyOut = -1;
    emergencyLength = 0;
    // No more SIGIO once the handlers go back to what they were.
    const int flags = fcntl(in_, F_GETFL);
    if (flags >= 0) fcntl(in_, F_SETFL, flags & ~O_ASYNC);
    close(in_);
    close(out_);
    in_ = out_ = -1;
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
        sigaction(kCrashSignals[i], &previousCrash[i], nullptr);
    for (std::size_t i = 0; i < std::size(kCatchSignals); ++i)
        sigaction(kCatchSignals[i], &previousCatch[i], nullptr);
    sigaction(SIGTSTP, &previousStop, nullptr);
    setupLength = 0;
    if (wakeRead >= 0) close(wakeRead);
    if (wakeWrite >= 0) close(wakeWrite);
    wakeRead = wakeWrite = -1;
    opened_ = false;
}

} // namespace vlm
