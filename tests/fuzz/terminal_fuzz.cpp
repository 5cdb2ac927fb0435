// libFuzzer target: the terminal input decoder on arbitrary bytes. The first byte picks
// whether the terminal has key strings of its own; the rest is what the terminal sent.
// Oracle: the bytes read in one piece, split in two at every point, or one at a time give
// the same key words, breaks and mouse reports in the same order, once the pause that ends
// a lone Escape has come; every mouse report names one button or none.
#include "platform/terminal_input.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void finding(const char* what, std::size_t at) {
    std::fprintf(stderr, "terminal oracle: %s (split at %zu)\n", what, at);
    std::abort();
}

class Record : public vlm::TerminalInputSink {
  public:
    void key(std::uint16_t word) override { events.push_back(0x10000u | word); }
    void ctrlBreak() override { events.push_back(0x20000u); }
    void mouse(const vlm::TerminalMouse& r) override {
        if (r.button != 0 && r.button != 1 && r.button != 2 && r.button != 4)
            finding("a mouse report with several buttons", 0);
        events.push_back(0x30000u | static_cast<unsigned>(r.action) << 12 |
                         static_cast<unsigned>(r.button));
        events.push_back(static_cast<std::uint32_t>(r.col) << 16 |
                         static_cast<std::uint16_t>(r.row));
    }
    std::vector<std::uint32_t> events;
};

vlm::TerminalInput decoder(bool keyStrings) {
    vlm::TerminalInput input;
    if (keyStrings) {
        input.addKeyString("\x1bOA", 0x4800);
        input.addKeyString("\x1b[11~", 0x3B00);
        input.addKeyString("\x1b[H", 0x4700);
        input.addKeyString("\x7f", 0x0E08);
    }
    return input;
}

std::vector<std::uint32_t> decodePieces(bool keyStrings, std::string_view bytes,
                                        const std::vector<std::size_t>& cuts) {
    vlm::TerminalInput input = decoder(keyStrings);
    Record record;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        input.decode(bytes.substr(from, cut - from), false, record);
        from = cut;
    }
    input.decode(bytes.substr(from), false, record);
    // The pause after the last byte: what still waits is read as it stands.
    for (int i = 0; i < 4 && input.waiting(); ++i) input.decode({}, true, record);
    if (input.waiting()) finding("bytes still waiting after the pause", cuts.empty() ? 0 : cuts[0]);
    return record.events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 300) return 0;
    const bool keyStrings = data[0] & 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<std::uint32_t> whole = decodePieces(keyStrings, bytes, {});
    for (std::size_t at = 1; at < bytes.size(); ++at)
        if (decodePieces(keyStrings, bytes, {at}) != whole)
            finding("a split changes what is read", at);
    std::vector<std::size_t> every;
    for (std::size_t at = 1; at < bytes.size(); ++at) every.push_back(at);
    if (decodePieces(keyStrings, bytes, every) != whole)
        finding("bytes one at a time read differently", 0);
    return 0;
}
