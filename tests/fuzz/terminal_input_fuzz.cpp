// libFuzzer target: the terminal input decoder on arbitrary bytes. Whatever the bytes, the
// key words, breaks and mouse reports must not depend on how the terminal's reads cut
// them: the bytes in one read, one byte to a read, cut once at every point (at many
// points of a long input), and cut into pieces of the fuzzer's choosing all give the
// same events. After the host's timed-
// out call (no byte for the length of a lone Escape) nothing may be left waiting.
//
// A second mode checks the events themselves: the input is read as a list of events
// (printable characters, control codes, UTF-8 characters of code page 437, cursor, editing
// and function keys in the forms terminals send them, SGR mouse reports, Ctrl-C, a lone
// Escape followed by the pause), sent as the terminal sends them in reads of the input's
// choosing and cut into pieces; exactly those events must come out, in order.
//
// Input: the first byte picks the mode (top bit set: the list of events), the terminal's
// own key strings and the pieces' lengths; the rest is what the terminal sends, or the
// list of events.
#include "platform/terminal/key_words.h"
#include "platform/terminal/terminal_input.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Event {
    enum class Kind { Key, Break, Mouse };
    Kind kind = Kind::Key;
    std::uint16_t word = 0;
    vlm::TerminalMouse mouse;
    bool operator==(const Event& o) const {
        return kind == o.kind && word == o.word && mouse.action == o.mouse.action &&
               mouse.button == o.mouse.button && mouse.col == o.mouse.col &&
               mouse.row == o.mouse.row;
    }
};

Event keyEvent(std::uint16_t word) {
    return {Event::Kind::Key, word, {}};
}

class Recorder : public vlm::TerminalInputSink {
  public:
    std::vector<Event> events;
    void key(std::uint16_t word) override { events.push_back(keyEvent(word)); }
    void ctrlBreak() override { events.push_back({Event::Kind::Break, 0, {}}); }
    void mouse(const vlm::TerminalMouse& report) override {
        // One button or none, never several.
        if (report.button != 0 && report.button != 1 && report.button != 2 && report.button != 4)
            __builtin_trap();
        events.push_back({Event::Kind::Mouse, 0, report});
    }
};

struct KeyString {
    const char* text;
    std::uint16_t word;
};

// Key strings as terminfo gives them for a few common terminals; several are prefixes of
// one another or of sequences the generic reading knows.
const KeyString kXterm[] = {
    {"\x1bOA", vlm::keys::kUp},
    {"\x1bOB", vlm::keys::kDown},
    {"\x1bOH", vlm::keys::kHome},
    {"\x1bOF", vlm::keys::kEnd},
    {"\x1b[5~", vlm::keys::kPageUp},
    {"\x1b[3~", vlm::keys::kDelete},
    {"\x1b[Z", vlm::keys::kShiftTab},
    {"\x1bOM", vlm::keys::kEnter},
    {"\x1b[1;5D", vlm::keys::kCtrlLeft},
    {"\x1bOP", vlm::keys::kF1},
    {"\x1b[15~", 0x3F00},
    {"\x1b[24~", vlm::keys::kF12},
};
const KeyString kLinux[] = {
    {"\x1b[[A", vlm::keys::kF1},  {"\x1b[[E", 0x3F00},        {"\x1b[1~", vlm::keys::kHome},
    {"\x1b[4~", vlm::keys::kEnd}, {"\x1b[A", vlm::keys::kUp},
};
const KeyString kRxvt[] = {
    {"\x1b[11~", vlm::keys::kF1},    {"\x1bOd", vlm::keys::kCtrlLeft},
    {"\x1b[7~", vlm::keys::kHome},   {"\x1b[7^", vlm::keys::kCtrlHome},
    {"\x1b[2$", vlm::keys::kInsert},
};

void addKeyStrings(vlm::TerminalInput& input, unsigned choice) {
    auto add = [&input](const auto& table) {
        for (const KeyString& k : table) input.addKeyString(k.text, k.word);
    };
    switch (choice & 3) {
    case 1:
        add(kXterm);
        break;
    case 2:
        add(kLinux);
        break;
    case 3:
        add(kRxvt);
        break;
    default:
        break;
    }
}

// The events of `bytes` read in pieces that end at `cuts` (increasing, inside the bytes),
// then the host's timed-out look.
std::vector<Event> decodeCut(std::string_view bytes, const std::vector<std::size_t>& cuts,
                             unsigned choice) {
    vlm::TerminalInput input;
    addKeyStrings(input, choice);
    Recorder sink;
    std::size_t at = 0;
    for (const std::size_t cut : cuts) {
        input.decode(bytes.substr(at, cut - at), false, sink);
        at = cut;
    }
    input.decode(bytes.substr(at), false, sink);
    input.decode({}, true, sink);
    if (input.waiting()) __builtin_trap();
    return std::move(sink.events);
}

void expectSame(const std::vector<Event>& reference, const std::vector<Event>& other) {
    if (reference != other) __builtin_trap();
}

// ---------------------------------------------------------------- a list of events

// Keys in the forms terminals send them (xterm and its kin, rxvt, the Linux console).
const KeyString kSequences[] = {
    {"\x1b[A", vlm::keys::kUp},
    {"\x1b[B", vlm::keys::kDown},
    {"\x1b[C", vlm::keys::kRight},
    {"\x1b[D", vlm::keys::kLeft},
    {"\x1bOA", vlm::keys::kUp},
    {"\x1bOB", vlm::keys::kDown},
    {"\x1bOC", vlm::keys::kRight},
    {"\x1bOD", vlm::keys::kLeft},
    {"\x1b[H", vlm::keys::kHome},
    {"\x1b[F", vlm::keys::kEnd},
    {"\x1bOH", vlm::keys::kHome},
    {"\x1bOF", vlm::keys::kEnd},
    {"\x1b[1~", vlm::keys::kHome},
    {"\x1b[4~", vlm::keys::kEnd},
    {"\x1b[7~", vlm::keys::kHome},
    {"\x1b[8~", vlm::keys::kEnd},
    {"\x1b[5~", vlm::keys::kPageUp},
    {"\x1b[6~", vlm::keys::kPageDown},
    {"\x1b[2~", vlm::keys::kInsert},
    {"\x1b[3~", vlm::keys::kDelete},
    {"\x1b[Z", vlm::keys::kShiftTab},
    {"\x1b[1;5A", vlm::keys::kCtrlUp},
    {"\x1b[1;5B", vlm::keys::kCtrlDown},
    {"\x1b[1;5C", vlm::keys::kCtrlRight},
    {"\x1b[1;5D", vlm::keys::kCtrlLeft},
    {"\x1b[1;5H", vlm::keys::kCtrlHome},
    {"\x1b[1;5F", vlm::keys::kCtrlEnd},
    {"\x1b[5;5~", vlm::keys::kCtrlPageUp},
    {"\x1b[6;5~", vlm::keys::kCtrlPageDown},
    {"\x1bOa", vlm::keys::kCtrlUp},
    {"\x1bOd", vlm::keys::kCtrlLeft},
    {"\x1bOP", 0x3B00},
    {"\x1bOQ", 0x3C00},
    {"\x1bOR", 0x3D00},
    {"\x1bOS", 0x3E00},
    {"\x1b[11~", 0x3B00},
    {"\x1b[15~", 0x3F00},
    {"\x1b[17~", 0x4000},
    {"\x1b[18~", 0x4100},
    {"\x1b[19~", 0x4200},
    {"\x1b[20~", 0x4300},
    {"\x1b[21~", 0x4400},
    {"\x1b[23~", vlm::keys::kF11},
    {"\x1b[24~", vlm::keys::kF12},
    {"\x1b[[A", 0x3B00},
    {"\x1b[[E", 0x3F00},
    {"\x1bOM", vlm::keys::kEnter},
};

// Characters typed as Unicode that code page 437 has, with their code page 437 codes.
const struct {
    const char* utf8;
    std::uint8_t cp437;
} kCharacters[] = {
    {"\xc3\xa9", 0x82},     {"\xc3\xbc", 0x81},     {"\xc3\x84", 0x8E},     {"\xc3\x9f", 0xE1},
    {"\xe2\x94\x80", 0xC4}, {"\xe2\x95\x90", 0xCD}, {"\xe2\x96\x91", 0xB0}, {"\xcf\x80", 0xE3},
    {"\xe2\x96\x80", 0xDF}, {"\xc2\xa3", 0x9C},
};

// Control codes other than Ctrl-C, as the keyboard gives them.
const std::uint8_t kControls[] = {0x01, 0x02, 0x08, 0x09, 0x0D, 0x0A, 0x1A, 0x7F};

// One read of the terminal; `pause` when no byte follows it for the length of a lone Escape.
struct Read {
    std::string bytes;
    bool pause = false;
};

struct Script {
    std::vector<Read> reads;
    std::vector<Event> expected;
};

Script makeScript(const std::uint8_t* data, std::size_t size) {
    Script s;
    s.reads.emplace_back();
    std::size_t at = 0;
    const auto next = [&]() -> unsigned { return at < size ? data[at++] : 0; };
    const auto newRead = [&](bool pause) {
        s.reads.back().pause = pause;
        s.reads.emplace_back();
    };
    while (at < size) {
        const unsigned op = next();
        std::string& out = s.reads.back().bytes;
        switch (op & 7) {
        case 0: {
            const auto c = static_cast<std::uint8_t>(0x20 + next() % 95);
            out += static_cast<char>(c);
            s.expected.push_back(keyEvent(vlm::keys::keyWordForChar(c)));
            break;
        }
        case 1: {
            const KeyString& k = kSequences[next() % std::size(kSequences)];
            out += k.text;
            s.expected.push_back(keyEvent(k.word));
            break;
        }
        case 2: {
            // An SGR report: press, release, motion with the button held, or the wheel.
            const unsigned how = next();
            const unsigned index = (how >> 2) % 3; // left, middle, right
            static constexpr int kBit[3] = {1, 4, 2};
            const int col = 1 + static_cast<int>(next()) + (how & 0x40 ? 256 : 0);
            const int row = 1 + static_cast<int>(next());
            int code = static_cast<int>(index);
            char final = 'M';
            vlm::TerminalMouse report;
            report.button = kBit[index];
            report.col = col - 1;
            report.row = row - 1;
            switch (how & 3) {
            case 0:
                report.action = vlm::TerminalMouse::Action::Press;
                break;
            case 1:
                report.action = vlm::TerminalMouse::Action::Release;
                final = 'm';
                break;
            case 2:
                report.action = vlm::TerminalMouse::Action::Motion;
                code += 32;
                break;
            default:
                code = 64 + (how >> 7); // wheel up or down: no report
                break;
            }
            char text[48];
            std::snprintf(text, sizeof text, "\x1b[<%d;%d;%d%c", code, col, row, final);
            out += text;
            if ((how & 3) != 3) s.expected.push_back({Event::Kind::Mouse, 0, report});
            break;
        }
        case 3:
            out += '\x03';
            s.expected.push_back({Event::Kind::Break, 0, {}});
            break;
        case 4: {
            const auto& c = kCharacters[next() % std::size(kCharacters)];
            out += c.utf8;
            s.expected.push_back(keyEvent(vlm::keys::keyWordForChar(c.cp437)));
            break;
        }
        case 5: {
            const std::uint8_t c = kControls[next() % std::size(kControls)];
            out += static_cast<char>(c);
            s.expected.push_back(keyEvent(vlm::keys::keyWordForChar(c)));
            break;
        }
        case 6:
            // Escape pressed alone: the read ends with it and the pause follows.
            out += '\x1b';
            s.expected.push_back(keyEvent(vlm::keys::kEscape));
            newRead(true);
            break;
        default:
            newRead(false);
            break;
        }
    }
    return s;
}

// The events of the script's reads, each cut into pieces of 1 to `longest` bytes (0: not
// cut), their lengths drawn from a generator with `seed`.
std::vector<Event> decodeScript(const Script& s, std::uint32_t seed, unsigned longest) {
    vlm::TerminalInput input;
    Recorder sink;
    for (const Read& r : s.reads) {
        const std::string_view bytes = r.bytes;
        std::size_t at = 0;
        while (longest && bytes.size() - at > 1) {
            seed = seed * 1664525u + 1013904223u;
            const std::size_t piece = 1 + (seed >> 16) % longest;
            if (piece >= bytes.size() - at) break;
            input.decode(bytes.substr(at, piece), false, sink);
            at += piece;
        }
        input.decode(bytes.substr(at), false, sink);
        if (r.pause) input.decode({}, true, sink);
    }
    input.decode({}, true, sink);
    if (input.waiting()) __builtin_trap();
    return std::move(sink.events);
}

void checkScript(const std::uint8_t* data, std::size_t size, unsigned choice) {
    const Script s = makeScript(data, size);
    expectSame(s.expected, decodeScript(s, choice, 0));
    expectSame(s.expected, decodeScript(s, choice, 1));
    expectSame(s.expected, decodeScript(s, choice, 3));
    expectSame(s.expected, decodeScript(s, choice * 0x9E3779B9u + 1, 9));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned choice = data[0];
    if (choice & 0x80) {
        checkScript(data + 1, size - 1, choice);
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<Event> reference = decodeCut(bytes, {}, choice);

    // One byte to a read.
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < bytes.size(); ++i) cuts.push_back(i);
    expectSame(reference, decodeCut(bytes, cuts, choice));

    // Cut once, at every point of a short input and at about 64 points spread over a
    // longer one (each cut decodes the whole input again).
    const std::size_t step = bytes.size() <= 64 ? 1 : bytes.size() / 64;
    for (std::size_t i = 1; i < bytes.size(); i += step)
        expectSame(reference, decodeCut(bytes, {i}, choice));

    // Pieces of 1 to 8 bytes, their lengths drawn from a generator the first byte seeds.
    std::uint32_t state = 0x9E3779B9u ^ (choice * 0x85EBCA6Bu);
    cuts.clear();
    for (std::size_t at = 0;;) {
        state = state * 1664525u + 1013904223u;
        at += 1 + ((state >> 24) & 7);
        if (at >= bytes.size()) break;
        cuts.push_back(at);
    }
    expectSame(reference, decodeCut(bytes, cuts, choice));
    return 0;
}
