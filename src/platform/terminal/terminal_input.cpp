#include "platform/terminal/terminal_input.h"

#include "platform/dos/cp437.h"
#include "platform/terminal/key_words.h"

namespace vlm {

namespace {

constexpr char kEsc = '\x1b';
constexpr int kMaxParams = 4;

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

// The key word of ESC [ n ~ (the VT220 editing and function keys); 0 for an unknown n.
std::uint16_t tildeKey(int n, bool ctrl) {
    switch (n) {
    case 1:
    case 7:
        return ctrl ? keys::kCtrlHome : keys::kHome;
    case 2:
        return keys::kInsert;
    case 3:
        return keys::kDelete;
    case 4:
    case 8:
        return ctrl ? keys::kCtrlEnd : keys::kEnd;
    case 5:
        return ctrl ? keys::kCtrlPageUp : keys::kPageUp;
    case 6:
        return ctrl ? keys::kCtrlPageDown : keys::kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return keys::functionKey(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return keys::functionKey(n - 11);
    case 23:
        return keys::kF11;
    case 24:
        return keys::kF12;
    default:
        return 0;
    }
}

// The key word of a control sequence's final character with its parameters; 0 for a
// sequence that is no key (focus reports and the like).
std::uint16_t csiKey(char final, int count, const int* params) {
    const int modifier = count >= 2 ? params[1] : 1;
    const bool ctrl = modifier >= 2 && ((modifier - 1) & 4) != 0;
    if (const std::uint16_t word = cursorKey(final, ctrl)) return word;
    switch (final) {
    case 'Z':
        return keys::kShiftTab;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return keys::functionKey(final - 'P' + 1);
    case '~':
        return tildeKey(count >= 1 ? params[0] : 0, ctrl);
    default:
        return 0;
    }
}

// The key word of ESC O and a final character: the cursor keys (Ctrl with a 5 before the
// final), the Ctrl arrows of rxvt, F1 to F4 and the keypad in application mode; 0 for
// any other.
std::uint16_t ss3Key(char c, bool ctrl) {
    // Home and End in this form take no modifier.
    if (const std::uint16_t word = cursorKey(c, ctrl && c != 'H' && c != 'F')) return word;
    switch (c) {
    case 'a':
    case 'b':
    case 'c':
    case 'd':
        return cursorKey(static_cast<char>(c - 'a' + 'A'), true);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return keys::functionKey(c - 'P' + 1);
    case 'M':
        return keys::kEnter;
    case 'X':
        return keys::keyWordForChar('=');
    default:
        // The keypad: ESC O j .. y are * + , - . / 0 .. 9.
        if (c >= 'j' && c <= 'y') return keys::keyWordForChar("*+,-./0123456789"[c - 'j']);
        return 0;
    }
}

bool inRange(char c, unsigned char low, unsigned char high) {
    const auto u = static_cast<unsigned char>(c);
    return u >= low && u <= high;
}

// The numbers of a parameter string ("1;5", "<0;11;4"): at most four, each held to 100000.
int readParams(std::string_view text, int* params) {
    int count = 0, value = 0;
    bool any = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            any = true;
            if (value > 100000) value = 100000;
        } else if (c == ';') {
            if (count < kMaxParams) params[count++] = value;
            value = 0;
            any = false;
        }
    }
    if ((any || count > 0) && count < kMaxParams) params[count++] = value;
    return count;
}

} // namespace

void TerminalInput::addKeyString(std::string text, std::uint16_t word) {
    keyStrings_.push_back({std::move(text), word});
}

void TerminalInput::decode(std::string_view bytes, bool timedOut, TerminalInputSink& sink) {
    pending_.append(bytes);
    while (!pending_.empty()) {
        const auto c = static_cast<unsigned char>(pending_[0]);
        if (c == 0x1B) {
            std::size_t length = 0;
            const Match m = escape(length, sink);
            if (m == Match::Complete) {
                pending_.erase(0, length);
                continue;
            }
            if (m == Match::Incomplete && !timedOut) return;
            // A lone Escape (or one followed by an ordinary character).
            pending_.erase(0, 1);
            sink.key(keys::kEscape);
            continue;
        }
        if (!character(timedOut, sink)) return;
    }
}

bool TerminalInput::character(bool timedOut, TerminalInputSink& sink) {
    const auto c = static_cast<unsigned char>(pending_[0]);
    if (c == 0x03) {
        pending_.erase(0, 1);
        sink.ctrlBreak();
        return true;
    }
    if (c < 0x80) {
        pending_.erase(0, 1);
        sink.key(keys::keyWordForChar(c));
        return true;
    }
    const int n = utf8Length(c);
    if (n > 1 && pending_.size() < static_cast<std::size_t>(n) && !timedOut) return false;
    std::size_t pos = 0;
    const char32_t u = decodeUtf8(pending_, pos);
    pending_.erase(0, pos);
    const int cp = unicodeToCp437(u);
    if (cp > 0) sink.key(keys::keyWordForChar(static_cast<std::uint8_t>(cp)));
    return true;
}

TerminalInput::Match TerminalInput::escape(std::size_t& length, TerminalInputSink& sink) {
    const std::string& p = pending_;
    // The terminal's own key strings first (terminfo), the longest that matches, unless a
    // longer one may still come.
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
        sink.key(bestWord);
        return Match::Complete;
    }
    if (p.size() < 2) return Match::Incomplete;
    Match m = Match::None;
    if (p[1] == '[')
        m = csi(length, sink);
    else if (p[1] == 'O')
        m = ss3(length, sink);
    if (m == Match::None && prefix) return Match::Incomplete;
    return m;
}

TerminalInput::Match TerminalInput::ss3(std::size_t& length, TerminalInputSink& sink) {
    const std::string& p = pending_;
    if (p.size() < 3) return Match::Incomplete;
    std::size_t i = 2;
    while (i < p.size() && p[i] >= '0' && p[i] <= '9') ++i; // ESC O 5 D style modifiers
    if (i >= p.size()) return Match::Incomplete;
    length = i + 1;
    if (const std::uint16_t word = ss3Key(p[i], i > 2 && p[2] == '5')) sink.key(word);
    return Match::Complete;
}

TerminalInput::Match TerminalInput::linuxFunctionKey(std::size_t& length, TerminalInputSink& sink) {
    const std::string& p = pending_;
    if (p.size() < 4) return Match::Incomplete;
    length = 4;
    if (p[3] >= 'A' && p[3] <= 'E') sink.key(keys::functionKey(p[3] - 'A' + 1));
    return Match::Complete;
}

TerminalInput::Match TerminalInput::x10Mouse(std::size_t& length, TerminalInputSink& sink) {
    const std::string& p = pending_;
    if (p.size() < 6) return Match::Incomplete;
    length = 6;
    const int b = static_cast<unsigned char>(p[3]) - 32;
    const int col = static_cast<unsigned char>(p[4]) - 32;
    const int row = static_cast<unsigned char>(p[5]) - 32;
    if ((b & 3) == 3 && !(b & 32)) {
        // The release of whichever button was down.
        const int code = buttonsDown_ & 1 ? 0 : buttonsDown_ & 2 ? 2 : 1;
        mouse(code, col, row, true, sink);
    } else {
        mouse(b, col, row, false, sink);
    }
    return Match::Complete;
}

TerminalInput::Match TerminalInput::csi(std::size_t& length, TerminalInputSink& sink) {
    const std::string& p = pending_;
    // ESC [ [ A..E: the Linux console's F1 to F5.
    if (p.size() >= 3 && p[2] == '[') return linuxFunctionKey(length, sink);
    // ESC [ M b x y: an old-style mouse report (when SGR reports are not understood).
    if (p.size() >= 3 && p[2] == 'M') return x10Mouse(length, sink);
    // Parameter bytes, intermediate bytes, the final byte.
    std::size_t i = 2;
    while (i < p.size() && inRange(p[i], 0x30, 0x3F)) ++i;
    while (i < p.size() && inRange(p[i], 0x20, 0x2F)) ++i;
    if (i >= p.size()) return Match::Incomplete;
    const char final = p[i];
    if (!inRange(final, 0x40, 0x7E)) {
        length = i; // a broken sequence: drop it
        return Match::Complete;
    }
    length = i + 1;
    const bool sgrMouse = p[2] == '<';
    const std::size_t start = sgrMouse ? 3 : 2;
    int params[kMaxParams] = {0, 0, 0, 0};
    const int count = readParams(std::string_view(p).substr(start, i - start), params);
    if (sgrMouse) {
        if ((final == 'M' || final == 'm') && count >= 3)
            mouse(params[0], params[1], params[2], final == 'm', sink);
    } else if (const std::uint16_t word = csiKey(final, count, params)) {
        sink.key(word);
    }
    return Match::Complete;
}

void TerminalInput::mouse(int code, int col, int row, bool release, TerminalInputSink& sink) {
    if (code & 64) return; // wheel
    const bool motion = (code & 32) != 0;
    static constexpr int kBit[4] = {1, 4, 2, 0}; // SGR left, middle, right, none
    const int bit = kBit[code & 3];
    if (bit == 0 && !motion) return;
    TerminalMouse report;
    report.button = bit;
    report.col = col - 1;
    report.row = row - 1;
    if (motion) {
        report.action = TerminalMouse::Action::Motion;
    } else if (release) {
        report.action = TerminalMouse::Action::Release;
        buttonsDown_ &= ~bit;
    } else {
        report.action = TerminalMouse::Action::Press;
        buttonsDown_ |= bit;
    }
    sink.mouse(report);
}

} // namespace vlm
