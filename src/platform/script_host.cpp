/*
 * Drives the program from a script: the text is parsed whole into a list of lines, which is then
 * played through one cursor, next_, shared by the waits, the looks and the shutdown. Keys and
 * texts go into a queue of key words and mouse lines into a queue of reports, and produced_ counts
 * these deliveries. The waits compare it with seenByWait_ to see whether the program already has
 * input to work on. Expectations and snapshots met on the way to the next input line are run
 * against the screen in memory. A script must be loaded before the first wait, since an empty list
 * fails there.
 */
#include "platform/script_host.h"

#include "platform/dos/cp437.h"
#include "platform/dos/dos.h"
#include "platform/process_signals.h"
#include "platform/terminal/key_words.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace vlm {

namespace {

using Kind = ScriptLine::Kind;

// Reads the next space-separated word from `rest`, leaving `rest` after it and one space.
std::string_view nextWord(std::string_view& rest) {
    const std::size_t end = rest.find(' ');
    std::string_view word = rest.substr(0, end);
    // Exactly one space is dropped, so the texts of type and expect keep their further leading
    // spaces: "expect  A" (two spaces) looks for " A". Between numbers a doubled space gives an
    // empty word, which readNumber refuses.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return word;
}

// Takes decimal digits only, no sign, and leaves `out` alone on failure. The length cap keeps n at
// or below 999999, so the sum cannot overflow an int.
bool readNumber(std::string_view word, int limit, int& out) {
    if (word.empty() || word.size() > 6) return false;
    int n = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n > limit) return false;
    out = n;
    return true;
}

// An empty word counts as left, which is what makes BUTTON optional. The values are single bits
// because deliver combines them into the set of buttons held down.
bool readButton(std::string_view word, int& bit) {
    if (word.empty() || word == "left")
        bit = 1;
    else if (word == "right")
        bit = 2;
    else if (word == "middle")
        bit = 4;
    else
        return false;
    return true;
}

// Takes two words off the front of `rest`, so the caller goes on with what follows the cell. The
// row is held only to the tallest screen here; the rows of the current screen are known when the
// line runs, and check compares them then.
bool readCell(std::string_view& rest, ScriptLine& out, std::string& error) {
    if (!readNumber(nextWord(rest), kMaxScreenRows - 1, out.row)) {
        error = "ROW must be a number from 0 to 49";
        return false;
    }
    if (!readNumber(nextWord(rest), kScreenColumns - 1, out.col)) {
        error = "COL must be a number from 0 to 79";
        return false;
    }
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// Besides telling runToInput where to stop, this decides which lines may carry `now` and which
// leftover lines shutdown reports as not used.
bool isInputLine(Kind kind) {
    switch (kind) {
    case Kind::Key:
    case Kind::Break:
    case Kind::DiskKey:
    case Kind::Type:
    case Kind::Press:
    case Kind::Release:
    case Kind::Move:
    case Kind::Click:
        return true;
    default:
        return false;
    }
}

namespace {

// Sets the reason and refuses the line.
bool refuse(std::string& error, std::string why) {
    error = std::move(why);
    return false;
}

// The readers of the words after each command; `rest` is the line after the command and
// one space. Each fills `out` (whose kind the command table has set) or refuses the line.
using LineReader = bool (*)(std::string_view rest, ScriptLine& out, std::string& error);

// Named keys are tried before single characters. Break and F12 replace the kind that the command
// table set, since they are delivered in their own way and carry no key word.
bool readKeyLine(std::string_view rest, ScriptLine& out, std::string& error) {
    std::uint16_t word = 0;
    const std::u32string chars = utf8ToUnicode(rest);
    if (rest == "Break") {
        out.kind = Kind::Break;
    } else if (rest == "F12") {
        out.kind = Kind::DiskKey;
    } else if (keys::keyWordForName(rest, word)) {
        out.key = word;
    } else if (chars.size() == 1 && unicodeToCp437(chars[0]) > 0) {
        out.key = keys::keyWordForChar(static_cast<std::uint8_t>(unicodeToCp437(chars[0])));
    } else {
        return refuse(error, "unknown key \"" + std::string(rest) + "\"");
    }
    return true;
}

bool readTypeLine(std::string_view rest, ScriptLine& out, std::string& error) {
    // Each character is checked here so that deliver can convert the text again and cast to a byte
    // without a test of its own.
    for (char32_t u : utf8ToUnicode(rest))
        if (unicodeToCp437(u) <= 0)
            return refuse(error, "a character of the text is not in code page 437");
    out.text = std::string(rest);
    if (out.text.empty()) return refuse(error, "type needs a text");
    return true;
}

// press, release and click: ROW COL [BUTTON].
bool readButtonLine(std::string_view rest, ScriptLine& out, std::string& error) {
    if (!readCell(rest, out, error)) return false;
    // The button word is taken off first, so the test of `rest` after it sees only words beyond
    // the button: "press 5 10" and "press 5 10 right" pass, "press 5 10 right 3" does not.
    if (!readButton(nextWord(rest), out.button) || !rest.empty())
        return refuse(error, "BUTTON must be left, right or middle");
    return true;
}

bool readMoveLine(std::string_view rest, ScriptLine& out, std::string& error) {
    if (!readCell(rest, out, error)) return false;
    if (!rest.empty()) return refuse(error, "move takes ROW and COL only");
    return true;
}

bool readDiskLine(std::string_view rest, ScriptLine& out, std::string& error) {
    // A bare "disk" leaves the count at 0, which means the next disk; a written 0 is refused so
    // that it cannot be taken for that.
    if (!rest.empty() && (!readNumber(rest, 999, out.count) || out.count == 0))
        return refuse(error, "N must be a disk number from 1");
    return true;
}

bool readExpectLine(std::string_view rest, ScriptLine& out, std::string& error) {
    out.text = std::string(rest);
    if (out.text.empty()) return refuse(error, "expect needs a text");
    return true;
}

bool readExpectAtLine(std::string_view rest, ScriptLine& out, std::string& error) {
    if (!readCell(rest, out, error)) return false;
    // The whole remainder is the text, spaces included. Whether it fits on the row is left to
    // check.
    out.text = std::string(rest);
    if (out.text.empty()) return refuse(error, "expect-at needs a text");
    return true;
}

bool readExpectAttrLine(std::string_view rest, ScriptLine& out, std::string& error) {
    if (!readCell(rest, out, error)) return false;
    if (rest.size() != 2 || hexDigit(rest[0]) < 0 || hexDigit(rest[1]) < 0)
        return refuse(error, "HEX must be two hexadecimal digits");
    // The first digit is the high half: "1F" gives 1 * 16 + 15 = 31.
    out.attr = hexDigit(rest[0]) * 16 + hexDigit(rest[1]);
    return true;
}

// Never refuses: an empty name is allowed, and check puts the line number in its place.
bool readSnapshotLine(std::string_view rest, ScriptLine& out, std::string&) {
    out.text = std::string(rest);
    return true;
}

bool readIdleLine(std::string_view rest, ScriptLine& out, std::string& error) {
    if (!readNumber(rest, 1000000, out.count)) return refuse(error, "idle needs a count");
    return true;
}

// One row of the command table. The kind is stored in the line before `read` runs, so a reader may
// still replace it.
struct Command {
    std::string_view word;
    Kind kind;
    LineReader read;
};

// A new command needs a row here, a Kind, and a place in check or deliver; isInputLine must list
// it too if it hands input to the program.
constexpr Command kCommands[] = {
    {"key", Kind::Key, readKeyLine},
    {"type", Kind::Type, readTypeLine},
    {"press", Kind::Press, readButtonLine},
    {"release", Kind::Release, readButtonLine},
    {"click", Kind::Click, readButtonLine},
    {"move", Kind::Move, readMoveLine},
    {"disk", Kind::Disk, readDiskLine},
    {"expect", Kind::Expect, readExpectLine},
    {"expect-at", Kind::ExpectAt, readExpectAtLine},
    {"expect-attr", Kind::ExpectAttr, readExpectAttrLine},
    {"snapshot", Kind::Snapshot, readSnapshotLine},
    {"idle", Kind::Idle, readIdleLine},
};

const Command* commandNamed(std::string_view word) {
    for (const Command& command : kCommands)
        if (command.word == word) return &command;
    return nullptr;
}

} // namespace

int parseScriptLine(std::string_view line, int number, ScriptLine& out, std::string& error) {
    // Scripts with CR LF line ends work because the CR is dropped here; left in, it would become
    // part of the last word or text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') return 0;
    // Starts from the defaults, so values of an earlier line in the same `out` cannot leak into
    // this one.
    out = ScriptLine{};
    out.number = number;
    // Keeps the indentation and any `now`, so messages show the line as the script has it.
    out.source = std::string(line);
    std::string_view rest = line.substr(first);
    std::string_view word = nextWord(rest);
    if (word == "now") {
        out.now = true;
        word = nextWord(rest);
    }
    const Command* command = commandNamed(word);
    if (!command) {
        error = "unknown command \"" + std::string(word) + "\"";
        return -1;
    }
    out.kind = command->kind;
    if (!command->read(rest, out, error)) return -1;
    // Tested after the reader has run, when the kind is final. An expectation or a disk line has
    // nothing to hand over at a look, so `now` before it is an error.
    if (out.now && !isInputLine(out.kind)) {
        error = "now goes only before an input line";
        return -1;
    }
    return 1;
}

std::string formatSnapshot(const VideoMemory& video, int rows, std::string_view name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "--- ";
    out += name;
    out += " ---\n";
    for (int row = 0; row < rows; ++row) {
        out += cellsToUtf8(video.cells[row], kScreenColumns);
        out += '\n';
    }
    out += "--- attributes ---\n";
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < kScreenColumns; ++col) {
            // The high byte of a cell is its attribute and the low byte its character: the cell
            // 0x1F41 is written here as 1F.
            const int attr = video.cells[row][col] >> 8;
            out += kHex[attr >> 4];
            out += kHex[attr & 15];
        }
        out += '\n';
    }
    return out;
}

// ---------------------------------------------------------------- ScriptHost

ScriptHost::~ScriptHost() {
    if (log_) std::fclose(log_);
}

bool ScriptHost::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the script " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return loadText(text.str(), error);
}

// The whole script is checked before any line of it runs; the first bad line stops the load. Blank
// and comment lines are not stored but are counted, so the numbers in messages agree with the
// file.
bool ScriptHost::loadText(std::string_view text, std::string& error) {
    lines_.clear();
    next_ = 0;
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // After a final newline the remaining text is empty and the loop ends, so no extra blank
        // line is counted.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        ScriptLine parsed;
        std::string why;
        const int r = parseScriptLine(line, number, parsed, why);
        if (r < 0) {
            error = "script line " + std::to_string(number) + ": " + std::string(line) + ": " + why;
            return false;
        }
        if (r > 0) lines_.push_back(std::move(parsed));
    }
    const char* noColour = std::getenv("NO_COLOR");
    // Only a NO_COLOR with a value selects mode 7; set but empty, it counts as absent.
    if (noColour && noColour[0]) mode_ = 7;
    return true;
}

int ScriptHost::nextLineNumber() const {
    if (next_ < lines_.size()) return lines_[next_].number;
    // Past the end this is one more than the number of the last stored line, or 1 for an empty
    // script, so fail can subtract 1 to name the line the script ended after.
    return lines_.empty() ? 1 : lines_.back().number + 1;
}

void ScriptHost::writeSnapshot(std::string_view name) {
    const std::string text = formatSnapshot(video_, rows_, name);
    if (logPath_.empty()) return;
    // The log is opened at the first snapshot and kept open. Append mode adds to what the file
    // already holds.
    if (!log_) log_ = std::fopen(logPath_.c_str(), "a");
    if (!log_) return;
    std::fwrite(text.data(), 1, text.size(), log_);
    // Flushed after each snapshot, so that the log is complete up to here however the process ends
    // later.
    std::fflush(log_);
}

// A null `line` means that the script ran out. The screen goes to the log before the message, or
// to standard error when no log is set.
void ScriptHost::fail(const ScriptLine* line, const std::string& reason) {
    if (line) {
        writeSnapshot("line " + std::to_string(line->number));
        std::fprintf(stderr, "script line %d: %s: %s\n", line->number, line->source.c_str(),
                     reason.c_str());
    } else {
        writeSnapshot("end of script");
        std::fprintf(stderr, "script end (after line %d): %s\n", nextLineNumber() - 1,
                     reason.c_str());
    }
    if (logPath_.empty()) {
        // No screen log: the screen goes with the message.
        const std::string text = formatSnapshot(video_, rows_, "screen");
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
    std::fflush(stderr);
    // Set before the hook is called: when the hook returns, readKey finds the flag and leaves its
    // loop instead of waiting for ever.
    failed_ = true;
    if (onFailure) {
        onFailure(2);
        return;
    }
    std::fflush(stdout);
    std::exit(2);
}

// Fills `reason` only when it returns false. Kinds with nothing to check, such as an idle line
// that runToInput passes over, count as met.
bool ScriptHost::check(const ScriptLine& line, std::string& reason) {
    switch (line.kind) {
    case Kind::Expect: {
        const std::u32string want = utf8ToUnicode(line.text);
        // Each row is searched by itself, so a text that runs over the end of a row is not found.
        // Comparing code points rather than UTF-8 bytes keeps one element per cell.
        for (int row = 0; row < rows_; ++row) {
            std::u32string have;
            for (int col = 0; col < kScreenColumns; ++col)
                have += cp437ToUnicode(video_.cells[row][col] & 0xFF);
            if (have.find(want) != std::u32string::npos) return true;
        }
        reason = "\"" + line.text + "\" is not on the screen";
        return false;
    }
    case Kind::ExpectAt: {
        const std::u32string want = utf8ToUnicode(line.text);
        // The length is in characters, not bytes: at column 78 two characters fit (78 + 2 = 80)
        // and three do not.
        if (line.row >= rows_ || line.col + want.size() > kScreenColumns) {
            reason = "the text does not fit on the screen there";
            return false;
        }
        std::string have;
        bool same = true;
        for (std::size_t i = 0; i < want.size(); ++i) {
            const char32_t u = cp437ToUnicode(video_.cells[line.row][line.col + i] & 0xFF);
            appendUtf8(have, u);
            // The loop goes on after a difference so that the reason can show the whole stretch of
            // the screen.
            if (u != want[i]) same = false;
        }
        if (same) return true;
        reason = "row " + std::to_string(line.row) + " column " + std::to_string(line.col) +
                 " shows \"" + have + "\"";
        return false;
    }
    case Kind::ExpectAttr: {
        // A row below the current screen gives -1, which no parsed attribute (0 to 255) equals, so
        // the expectation fails without reading the cell.
        const int attr = line.row < rows_ ? video_.cells[line.row][line.col] >> 8 : -1;
        if (attr == line.attr) return true;
        char text[80];
        std::snprintf(text, sizeof text, "the attribute at row %d column %d is %02X", line.row,
                      line.col, attr & 0xFF);
        reason = text;
        return false;
    }
    case Kind::Snapshot:
        writeSnapshot(line.text.empty() ? "line " + std::to_string(line.number) : line.text);
        return true;
    default:
        return true;
    }
}

void ScriptHost::mouseReport(int buttons, int row, int col, int condition) {
    // Turns the cell into mouse units, 8 to a row and 8 or 16 to a column by the mode: row 5,
    // column 10 is y = 40 and x = 80, or x = 160 in modes 0 and 1.
    const int x = col * (mode_ < 2 ? 16 : 8), y = row * 8;
    reports_.push({buttons, x, y});
    ++produced_;
    // The report is queued and counted before the handler runs, and it is queued whether or not
    // the mask lets the handler have it.
    if (mouseHandler_ && (mouseMask_ & condition)) mouseHandler_(condition, buttons, x, y);
}

void ScriptHost::deliver(const ScriptLine& line) {
    const int bit = line.button;
    // Condition bits for a press: left 2, right 8, middle 32. The release bit is the next one up,
    // hence the shift by one below: 4, 16 and 64. A move is 1.
    const int pressCondition = bit == 1 ? 2 : bit == 2 ? 8 : 32;
    switch (line.kind) {
    case Kind::Key:
        keys_.push_back(line.key);
        ++produced_;
        break;
    case Kind::Break:
        // A zero word is queued as well as the handler called, so a readKey that is waiting
        // returns after a Break.
        keys_.push_back(0);
        ++produced_;
        if (breakHandler_) breakHandler_();
        break;
    case Kind::DiskKey:
        // Nothing is queued or counted here, so a wait for a key goes on to the next script line
        // after it. The beep tells that the key was not taken.
        if (!dos::diskChangeKey()) beep(0);
        break;
    case Kind::Type:
        for (char32_t u : utf8ToUnicode(line.text))
            keys_.push_back(keys::keyWordForChar(static_cast<std::uint8_t>(unicodeToCp437(u))));
        // The whole text counts as one delivery; the waits see its remaining characters by the
        // queue not being empty.
        ++produced_;
        break;
    case Kind::Press:
        // Buttons stay down in scriptButtons_ until their release line, so the moves between a
        // press and a release are reported as a drag.
        scriptButtons_ |= bit;
        mouseReport(scriptButtons_, line.row, line.col, pressCondition);
        break;
    case Kind::Release:
        scriptButtons_ &= ~bit;
        mouseReport(scriptButtons_, line.row, line.col, pressCondition << 1);
        break;
    case Kind::Move:
        mouseReport(scriptButtons_, line.row, line.col, 1);
        break;
    case Kind::Click:
        scriptButtons_ |= bit;
        mouseReport(scriptButtons_, line.row, line.col, pressCondition);
        scriptButtons_ &= ~bit;
        mouseReport(scriptButtons_, line.row, line.col, pressCondition << 1);
        break;
    default:
        break;
    }
}

void ScriptHost::serviceStop() {
    if (!process_signals::stopRequested() || stopping_) return;
    // Set before the handler and the shutdown run: if either looks at the input or waits, the call
    // comes back here and returns at once instead of starting the stop again.
    stopping_ = true;
    if (terminateHandler_) terminateHandler_();
    shutdown();
    std::exit(1);
}

void ScriptHost::runToInput() {
    idle_ = 0; // nothing times out while the program waits for the user
    while (next_ < lines_.size()) {
        const ScriptLine& line = lines_[next_];
        if (isInputLine(line.kind)) serviceStop(); // before the program sees more input
        // Moved on before the line is acted on, so that a handler called by deliver which looks at
        // the input starts from the following line. The reference stays good, as playing the
        // script does not change the list.
        ++next_;
        if (isInputLine(line.kind)) {
            deliver(line);
            return;
        }
        // The count is passed less one: "disk 2" passes 1 and a bare "disk" passes -1.
        if (line.kind == Kind::Disk) {
            // As the disk-change key: only where the program asks for a disk; a change
            // asked for elsewhere waits for that moment.
            dos::diskWhenAsked(line.count - 1);
            continue;
        }
        std::string reason;
        if (!check(line, reason)) {
            fail(&line, reason);
            return;
        }
    }
    fail(nullptr, "the program waits for input and the script has ended");
}

void ScriptHost::lookNow() {
    serviceStop();
    // At most one `now` line is delivered per look. Other lines stay until a wait, so a program
    // that only polls sees no more than the `now` lines.
    if (next_ < lines_.size() && lines_[next_].now) deliver(lines_[next_++]);
}

std::uint16_t ScriptHost::readKey() {
    lookNow();
    // One wait may bring only mouse input, so the loop waits again until a key word is there.
    while (keys_.empty()) {
        waitForInput();
        if (failed_) return 0; // only when a test's failure hook returns
    }
    const std::uint16_t word = keys_.front();
    keys_.pop_front();
    return word;
}

std::uint16_t ScriptHost::peekKey() {
    lookNow();
    return keys_.empty() ? 0 : keys_.front();
}

void ScriptHost::mouseState(int& buttons, int& x, int& y) {
    lookNow();
    // Without a mouse the answer is zeros, and reports already queued are not taken.
    if (!mousePresent_) {
        buttons = x = y = 0;
        return;
    }
    reports_.takeOldest(buttons_, mouseX_, mouseY_);
    buttons = buttons_;
    x = mouseX_;
    y = mouseY_;
}

void ScriptHost::waitForInput() {
    serviceStop();
    ++waits_;
    timeouts_ = 0;
    // The script moves on only when the program has nothing new: a queued key, or any delivery
    // since the last wait, makes this return at once. The counter is needed for the mouse, whose
    // reports do not show in keys_.
    if (keys_.empty() && produced_ == seenByWait_) runToInput();
    seenByWait_ = produced_;
}

// No real time passes: the script alone decides whether the wait ends in input (true) or times out
// (false). Expectations are not run here; the script stands at them until waitForInput.
bool ScriptHost::timedWait(int) {
    ++waits_;
    lookNow();
    if (!keys_.empty() || produced_ != seenByWait_) {
        seenByWait_ = produced_;
        return true;
    }
    // "idle 3" makes this wait and the two after it time out; the fourth then goes on to the
    // following line. A new count is loaded only when the last one is used up.
    if (idle_ == 0 && next_ < lines_.size() && lines_[next_].kind == Kind::Idle)
        idle_ = lines_[next_++].count;
    if (idle_ > 0) {
        --idle_;
        timeouts_ = 0;
        return false;
    }
    if (next_ < lines_.size() && isInputLine(lines_[next_].kind)) {
        timeouts_ = 0;
        deliver(lines_[next_++]);
        seenByWait_ = produced_;
        return true;
    }
    // Timed waits that the script never answers (a button held at the script's end, or an
    // expectation the program does not stop to show) would repeat for ever.
    if (++timeouts_ > kMaxTimeouts) {
        // Counting starts again, so that if the failure hook returns, the failure is not reported
        // at each further wait.
        timeouts_ = 0;
        fail(next_ < lines_.size() ? &lines_[next_] : nullptr,
             "the program keeps waiting with timed waits and the script gives no input");
    }
    return false;
}

void ScriptHost::shutdown() {
    if (shutDown_) return;
    // Set first, so the work is done once even if the program's own ending and a requested stop
    // both come here.
    shutDown_ = true;
    if (finalText_) {
        const std::string text = finalConsoleText(video_, cursorRow_, cursorCol_);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    // The final screen is sent out before the checks, as a failed one may end the process.
    std::fflush(stdout);
    // Expectations after the last wait are checked against the final screen.
    while (next_ < lines_.size()) {
        const ScriptLine& line = lines_[next_++];
        // Input left over is only reported and does not fail the run; a failed expectation does.
        if (isInputLine(line.kind)) {
            std::fprintf(stderr, "script line %d: %s: not used, the program has ended\n",
                         line.number, line.source.c_str());
            continue;
        }
        std::string reason;
        if (!check(line, reason)) {
            fail(&line, reason);
            return;
        }
    }
}

} // namespace vlm
