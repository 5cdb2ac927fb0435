// libFuzzer target: the script driver's reader on arbitrary text.
// Oracles: a script loads exactly when each of its lines reads, and a refused script names
// its first bad line; every command read keeps its fields in range (cells on the screen,
// one mouse button, an attribute byte, texts of code page 437 characters); a command reads
// the same when written out again in its plain form, with leading blanks, with a CR line
// end, or with "now" before it (which only input lines take); a line behind "#" is a
// comment.
#include "platform/dos/cp437.h"
#include "platform/script_host.h"
#include "platform/terminal/key_words.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using Kind = vlm::ScriptLine::Kind;

[[noreturn]] void finding(const char* what, std::string_view line) {
    std::fprintf(stderr, "script oracle: %s: \"%.*s\"\n", what, static_cast<int>(line.size()),
                 line.data());
    std::abort();
}

const char* const kKeyNames[] = {
    "Enter",  "Esc",   "Tab",    "Backspace", "Up",  "Down", "Left",   "Right",
    "Home",   "End",   "PgUp",   "PgDn",      "Ins", "Del",  "C-Left", "C-Right",
    "C-Home", "C-End", "C-PgUp", "C-PgDn",    "F1",  "F2",   "F3",     "F4",
    "F5",     "F6",    "F7",     "F8",        "F9",  "F10",  "F11"};

const char* buttonName(int bit) {
    return bit == 1 ? "left" : bit == 2 ? "right" : "middle";
}

std::string cell(const vlm::ScriptLine& l) {
    return std::to_string(l.row) + " " + std::to_string(l.col);
}

// The command in its plain form; "" when it has none to compare.
std::string plainForm(const vlm::ScriptLine& l) {
    switch (l.kind) {
    case Kind::Key: {
        for (const char* name : kKeyNames) {
            std::uint16_t word = 0;
            if (vlm::keys::keyWordForName(name, word) && word == l.key)
                return std::string("key ") + name;
        }
        const std::uint8_t c = static_cast<std::uint8_t>(l.key & 0xFF);
        if (vlm::keys::keyWordForChar(c) != l.key) return "";
        std::string text = "key ";
        vlm::appendUtf8(text, vlm::cp437ToUnicode(c));
        return text;
    }
    case Kind::Break:
        return "key Break";
    case Kind::DiskKey:
        return "key F12";
    case Kind::Type:
        return "type " + l.text;
    case Kind::Press:
        return "press " + cell(l) + " " + buttonName(l.button);
    case Kind::Release:
        return "release " + cell(l) + " " + buttonName(l.button);
    case Kind::Click:
        return "click " + cell(l) + " " + buttonName(l.button);
    case Kind::Move:
        return "move " + cell(l);
    case Kind::Disk:
        return l.count ? "disk " + std::to_string(l.count) : "disk";
    case Kind::Expect:
        return "expect " + l.text;
    case Kind::ExpectAt:
        return "expect-at " + cell(l) + " " + l.text;
    case Kind::ExpectAttr: {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", l.attr);
        return "expect-attr " + cell(l) + " " + hex;
    }
    case Kind::Snapshot:
        return l.text.empty() ? "snapshot" : "snapshot " + l.text;
    case Kind::Idle:
        return "idle " + std::to_string(l.count);
    }
    return "";
}

bool sameCommand(const vlm::ScriptLine& a, const vlm::ScriptLine& b) {
    return a.kind == b.kind && a.key == b.key && a.text == b.text && a.row == b.row &&
           a.col == b.col && a.button == b.button && a.attr == b.attr && a.count == b.count;
}

void checkFields(const vlm::ScriptLine& l, std::string_view line) {
    if (l.row < 0 || l.row > 49 || l.col < 0 || l.col > 79) finding("a cell off the screen", line);
    if (l.button != 1 && l.button != 2 && l.button != 4) finding("not one mouse button", line);
    if (l.attr < 0 || l.attr > 255) finding("an attribute beyond a byte", line);
    if (l.count < 0) finding("a negative count", line);
    if (l.kind == Kind::Type) {
        if (l.text.empty()) finding("an empty text to type", line);
        for (char32_t u : vlm::utf8ToUnicode(l.text))
            if (vlm::unicodeToCp437(u) <= 0)
                finding("a typed character outside code page 437", line);
    }
    if (l.now && !vlm::isInputLine(l.kind)) finding("now before a line that is no input", line);
}

// Reads one line and holds it to the other forms of the same command.
int checkLine(std::string_view line, int number) {
    vlm::ScriptLine parsed;
    std::string error;
    const int r = vlm::parseScriptLine(line, number, parsed, error);
    if (r < 0 && error.empty()) finding("a refusal without a reason", line);
    if (r <= 0) return r;
    checkFields(parsed, line);
    if (parsed.number != number) finding("the line number lost", line);

    const std::string whole(line);
    vlm::ScriptLine again;
    if (vlm::parseScriptLine(" \t" + whole, number, again, error) != 1 ||
        !sameCommand(parsed, again) || again.now != parsed.now)
        finding("leading blanks change the command", line);
    if ((whole.empty() || whole.back() != '\r') &&
        (vlm::parseScriptLine(whole + "\r", number, again, error) != 1 ||
         !sameCommand(parsed, again)))
        finding("a CR line end changes the command", line);
    vlm::ScriptLine comment;
    if (vlm::parseScriptLine("#" + whole, number, comment, error) != 0)
        finding("a comment read as a command", line);

    // A text that ends in CR has no plain form: the CR would be read as the line end.
    const std::string plain =
        !parsed.text.empty() && parsed.text.back() == '\r' ? std::string() : plainForm(parsed);
    if (!plain.empty()) {
        if (vlm::parseScriptLine(plain, number, again, error) != 1 || !sameCommand(parsed, again))
            finding("the plain form reads differently", line);
        if (!parsed.now) {
            const int withNow = vlm::parseScriptLine("now " + plain, number, again, error);
            if (vlm::isInputLine(parsed.kind)
                    ? withNow != 1 || !again.now || !sameCommand(parsed, again)
                    : withNow != -1)
                finding("now before the command is taken wrongly", line);
        }
    }
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int number = 0, firstCommand = 0, firstBad = 0;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        ++number;
        const int r = checkLine(line, number);
        if (r > 0 && !firstCommand) firstCommand = number;
        if (r < 0 && !firstBad) firstBad = number;
    }
    vlm::ScriptHost host;
    std::string error;
    const bool loaded = host.loadText(text, error);
    if (loaded != (firstBad == 0))
        finding("the script loads against its lines", text.substr(0, 80));
    if (!loaded && error.rfind("script line " + std::to_string(firstBad) + ": ", 0) != 0)
        finding("the refusal does not name the first bad line", error);
    if (loaded && host.nextLineNumber() != (firstCommand ? firstCommand : 1))
        finding("the script does not start at its first command", text.substr(0, 80));
    return 0;
}
