// The terminal's input bytes as key words, Ctrl-Break and mouse reports: the sequences
// that terminals send, one table, each also split at every byte.
#include "platform/terminal/terminal_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vlm {
namespace {

// Writes what the decoder hands out as short lines: "key 4800", "break",
// "press 1 at 10,3" (button, column, row).
class Recorder : public TerminalInputSink {
  public:
    std::vector<std::string> seen;
    void key(std::uint16_t word) override {
        char text[16];
        std::snprintf(text, sizeof text, "key %04X", word);
        seen.push_back(text);
    }
    void ctrlBreak() override { seen.push_back("break"); }
    void mouse(const TerminalMouse& m) override {
        const char* action = m.action == TerminalMouse::Action::Press     ? "press"
                             : m.action == TerminalMouse::Action::Release ? "release"
                                                                          : "motion";
        seen.push_back(std::string(action) + " " + std::to_string(m.button) + " at " +
                       std::to_string(m.col) + "," + std::to_string(m.row));
    }
};

struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> expected;
};

std::string x10(int b, int col, int row) {
    return std::string("\x1b[M") + char(32 + b) + char(32 + col) + char(32 + row);
}

const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        // Cursor and editing keys, plain and with modifiers (5 is Ctrl, 2 Shift).
        {"up", "\x1b[A", {"key 4800"}},
        {"down", "\x1b[B", {"key 5000"}},
        {"right", "\x1b[C", {"key 4D00"}},
        {"left", "\x1b[D", {"key 4B00"}},
        {"home", "\x1b[H", {"key 4700"}},
        {"end", "\x1b[F", {"key 4F00"}},
        {"ctrl left", "\x1b[1;5D", {"key 7300"}},
        {"ctrl right", "\x1b[1;5C", {"key 7400"}},
        {"ctrl home", "\x1b[1;5H", {"key 7700"}},
        {"ctrl end", "\x1b[1;5F", {"key 7500"}},
        {"ctrl up", "\x1b[1;5A", {"key 8D00"}},
        {"ctrl down", "\x1b[1;5B", {"key 9100"}},
        {"shift up is up", "\x1b[1;2A", {"key 4800"}},
        {"ctrl shift left", "\x1b[1;6D", {"key 7300"}},
        {"page up", "\x1b[5~", {"key 4900"}},
        {"page down", "\x1b[6~", {"key 5100"}},
        {"ctrl page up", "\x1b[5;5~", {"key 8400"}},
        {"ctrl page down", "\x1b[6;5~", {"key 7600"}},
        {"insert", "\x1b[2~", {"key 5200"}},
        {"delete", "\x1b[3~", {"key 5300"}},
        {"vt home", "\x1b[1~", {"key 4700"}},
        {"vt end", "\x1b[4~", {"key 4F00"}},
        {"rxvt ctrl home", "\x1b[7;5~", {"key 7700"}},
        {"shift tab", "\x1b[Z", {"key 0F00"}},
        // SS3 forms.
        {"ss3 up", "\x1bOA", {"key 4800"}},
        {"ss3 home", "\x1bOH", {"key 4700"}},
        {"ss3 end", "\x1bOF", {"key 4F00"}},
        {"ss3 ctrl left", "\x1bO5D", {"key 7300"}},
        {"ss3 home takes no ctrl", "\x1bO5H", {"key 4700"}},
        {"rxvt ctrl up", "\x1bOa", {"key 8D00"}},
        {"rxvt ctrl left", "\x1bOd", {"key 7300"}},
        {"ss3 f1", "\x1bOP", {"key 3B00"}},
        {"ss3 f4", "\x1bOS", {"key 3E00"}},
        {"keypad enter", "\x1bOM", {"key 1C0D"}},
        {"keypad 0", "\x1bOp", {"key 0B30"}},
        {"keypad plus", "\x1bOk", {"key 0D2B"}},
        {"keypad equals", "\x1bOX", {"key 0D3D"}},
        // Function keys.
        {"csi f1", "\x1b[P", {"key 3B00"}},
        {"f1", "\x1b[11~", {"key 3B00"}},
        {"f5", "\x1b[15~", {"key 3F00"}},
        {"f6", "\x1b[17~", {"key 4000"}},
        {"f10", "\x1b[21~", {"key 4400"}},
        {"f11", "\x1b[23~", {"key 8500"}},
        {"f12", "\x1b[24~", {"key 8600"}},
        {"linux f1", "\x1b[[A", {"key 3B00"}},
        {"linux f5", "\x1b[[E", {"key 3F00"}},
        // Sequences that are no key.
        {"focus report", "\x1b[I", {}},
        {"unknown tilde", "\x1b[99~", {}},
        {"broken sequence dropped", "\x1b[1\x01", {"key 1E01"}},
        // SGR mouse reports: press, drag and release, other buttons, the wheel.
        {"left press", "\x1b[<0;11;4M", {"press 1 at 10,3"}},
        {"drag", "\x1b[<32;13;6M", {"motion 1 at 12,5"}},
        {"left release", "\x1b[<0;13;6m", {"release 1 at 12,5"}},
        {"right press", "\x1b[<2;5;5M", {"press 2 at 4,4"}},
        {"middle release", "\x1b[<1;5;5m", {"release 4 at 4,4"}},
        {"motion with no button", "\x1b[<35;5;5M", {"motion 0 at 4,4"}},
        {"wheel", "\x1b[<64;5;5M", {}},
        {"far cell", "\x1b[<0;120;40M", {"press 1 at 119,39"}},
        {"press drag release",
         "\x1b[<0;11;4M\x1b[<32;12;4M\x1b[<0;12;4m",
         {"press 1 at 10,3", "motion 1 at 11,3", "release 1 at 11,3"}},
        // Old-style mouse reports: the release names the button that was down.
        {"x10 right press and release",
         x10(2, 5, 6) + x10(3, 5, 6),
         {"press 2 at 4,5", "release 2 at 4,5"}},
        // Characters: ASCII, control codes, Ctrl-C, UTF-8 mapped to code page 437.
        {"letter", "a", {"key 1E61"}},
        {"capital", "Z", {"key 2C5A"}},
        {"enter", "\r", {"key 1C0D"}},
        {"backspace", "\x7f", {"key 0E08"}},
        {"ctrl a", "\x01", {"key 1E01"}},
        {"ctrl c is break", "\x03", {"break"}},
        {"e acute", "\xc3\xa9", {"key 0082"}},
        {"box corner", "\xe2\x95\x94", {"key 00C9"}},
        {"check mark", "\xe2\x9c\x93", {"key 00FB"}},
        {"no such character", "\xe2\x82\xac", {}},
        {"keys in a row", "\x1b[A\x1b[Bx", {"key 4800", "key 5000", "key 2D78"}},
        // A lone Escape: told once no byte followed in time.
        {"lone escape", "\x1b", {"key 011B"}},
        {"escape and a letter", "\x1bx", {"key 011B", "key 2D78"}},
        {"escape escape up", "\x1b\x1b[A", {"key 011B", "key 4800"}},
    };
    return table;
}

// Decodes `parts` in order, then once more after the Escape time.
std::vector<std::string> decodeInParts(const std::vector<std::string>& parts) {
    TerminalInput input;
    Recorder r;
    for (const std::string& p : parts) input.decode(p, false, r);
    input.decode({}, true, r);
    EXPECT_FALSE(input.waiting());
    return r.seen;
}

TEST(TerminalInput, ReadsEachSequence) {
    for (const Case& c : cases()) EXPECT_EQ(decodeInParts({c.bytes}), c.expected) << c.what;
}

TEST(TerminalInput, ReadsTheSameSplitAtEveryByte) {
    for (const Case& c : cases()) {
        for (std::size_t at = 1; at < c.bytes.size(); ++at) {
            EXPECT_EQ(decodeInParts({c.bytes.substr(0, at), c.bytes.substr(at)}), c.expected)
                << c.what << ", split after byte " << at;
        }
        std::vector<std::string> bytes;
        for (char b : c.bytes) bytes.emplace_back(1, b);
        EXPECT_EQ(decodeInParts(bytes), c.expected) << c.what << ", one byte at a time";
    }
}

TEST(TerminalInput, ASequenceCutOffWaitsForTheRest) {
    const std::string cut[] = {"\x1b",       "\x1b[",   "\x1b[1;5", "\x1bO",
                               "\x1b[<0;11", "\x1b[M!", "\xe2\x95"};
    for (const std::string& bytes : cut) {
        TerminalInput input;
        Recorder r;
        input.decode(bytes, false, r);
        EXPECT_TRUE(r.seen.empty()) << testing::PrintToString(bytes);
        EXPECT_TRUE(input.waiting()) << testing::PrintToString(bytes);
    }
}

TEST(TerminalInput, ACutOffCharacterIsDroppedAfterTheEscapeTime) {
    TerminalInput input;
    Recorder r;
    input.decode("\xe2\x95", false, r);
    input.decode({}, true, r);
    EXPECT_FALSE(input.waiting());
    EXPECT_TRUE(r.seen.empty());
}

TEST(TerminalInput, TheTerminalsOwnKeyStringsWin) {
    TerminalInput input;
    input.addKeyString("\x1b[4h", 0x5200);  // a generic reading sees no key here
    input.addKeyString("\x1bOw", 0x4700);   // the generic reading is the keypad 7
    input.addKeyString("\x1b[11^", 0x3B00); // "\x1b[11" is a prefix of nothing else
    Recorder r;
    input.decode("\x1b[4h\x1bOw\x1b[11^", false, r);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"key 5200", "key 4700", "key 3B00"}));
}

} // namespace
} // namespace vlm
