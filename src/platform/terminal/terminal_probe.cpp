/*
 * Builds a TerminalTraits from the environment, the terminfo entry and, where there is no entry,
 * built-in xterm strings. setupterm has to load the entry before a capability can be looked up, so
 * probeTerminal calls it first and picks the source by its result. Absent strings come out empty,
 * and the host tests for that. terminfoFormat later fills numbers into stored templates such as
 * cupFormat.
 */
#include "platform/terminal/terminal_probe.h"

#include "platform/terminal/key_words.h"

#include <cstdlib>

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

// Drops terminfo padding ("$<5>", "$<2*/>"): delays that no terminal of today needs.
std::string withoutPadding(const char* s) {
    std::string out;
    for (; *s; ++s) {
        if (s[0] == '$' && s[1] == '<') {
            const char* end = s + 2;
            while (*end &&
                   ((*end >= '0' && *end <= '9') || *end == '.' || *end == '*' || *end == '/'))
                ++end;
            // Only a closed run counts as padding: "\a$<100/>" gives "\a", while a "$<" without
            // its ">" is copied as text. The loop's own ++s then steps over the ">".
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
    // tigetstr gives null for a capability the entry lacks and -1 for a name that is no string
    // capability; neither may be read as text.
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
    return withoutPadding(s);
}

void readTerminfo(TerminalTraits& t, bool xtermLike) {
    t.colours = tigetnum("colors");
    // tigetnum is negative when the entry has no count. A count without setaf, the string that
    // sets the foreground, also ends as 0, which makes the host use mode 7.
    if (t.colours < 0 || capability("setaf").empty()) t.colours = 0;
    t.enterCa = capability("smcup");
    t.exitCa = capability("rmcup");
    t.keypadOn = capability("smkx");
    t.keypadOff = capability("rmkx");
    t.cursorHide = capability("civis");
    t.cursorShow = capability("cnorm");
    t.clear = capability("clear");
    t.bell = capability("bel");
    t.cupFormat = capability("cup");
    t.cursorStyle = capability("Ss");
    t.cursorStyleReset = capability("Se");
    t.mouse = !capability("kmous").empty() || xtermLike;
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
        // These strings win over the decoder's generic reading, so a one-byte string, such as "\r"
        // for kent, is left to that reading.
        if (s.size() >= 2 && s[0] == '\x1b') t.keyStrings.push_back({s, k.word});
    }
}

// No terminfo entry: the xterm conventions that nearly every terminal follows.
void xtermConventions(TerminalTraits& t) {
    t.colours = 8;
    t.enterCa = "\x1b[?1049h";
    t.exitCa = "\x1b[?1049l";
    t.cursorHide = "\x1b[?25l";
    t.cursorShow = "\x1b[?12l\x1b[?25h";
    t.clear = "\x1b[H\x1b[2J";
    t.bell = "\a";
    // %i makes both arguments count from 1: row 4, column 9 gives "\x1b[5;10H".
    t.cupFormat = "\x1b[%i%p1%d;%p2%dH";
    t.mouse = true;
}

} // namespace

TerminalTraits probeTerminal(int fd) {
    TerminalTraits t;
    const char* term = std::getenv("TERM");
    t.name = term ? term : "";
    const char* noColour = std::getenv("NO_COLOR");
    t.noColour = noColour != nullptr && noColour[0] != '\0';
    int err = 0;
    // With a null name setupterm takes TERM itself; with err given it returns an error instead of
    // printing a message and ending the process.
    const bool terminfo = setupterm(nullptr, fd, &err) == 0;
    const bool xtermLike = t.name.rfind("xterm", 0) == 0 || t.name.rfind("tmux", 0) == 0 ||
                           t.name.rfind("screen", 0) == 0;
    // A named terminal with neither an entry nor an xterm-like name keeps the defaults: cupFormat
    // stays empty and the host refuses to open it.
    if (terminfo)
        readTerminfo(t, xtermLike);
    else if (xtermLike || t.name.empty())
        xtermConventions(t);
    // Both strings are replaced together, so that the reset matches the style set; style 4 gives
    // "\x1b[4 q".
    if (xtermLike && t.cursorStyle.empty()) {
        t.cursorStyle = "\x1b[%p1%d q";
        t.cursorStyleReset = "\x1b[0 q";
    }
    return t;
}

std::string terminfoFormat(const std::string& cap, int a, int b) {
    // tiparm returns a buffer of its own that a later call may overwrite, so the text is copied at
    // once.
    const char* s = tiparm(cap.c_str(), a, b);
    return s ? withoutPadding(s) : std::string();
}

} // namespace vlm
