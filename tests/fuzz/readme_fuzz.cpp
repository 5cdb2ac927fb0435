// libFuzzer target: the readme reader and the text viewer on arbitrary bytes, with memory
// running out at any allocation. Input: a width byte, an allocation byte (0xFF: plenty,
// otherwise allocations fail after that many more), an operations count n, n operation
// bytes (navigation and deletion), then the readme file.
// Oracles: every display line fits the width and holds only printable characters and
// blanks; without backspaces, the characters other than blanks come out in the order they
// stand in the file and none is lost (a last line without a line break included). The viewer holds
// the lines it was given (cut to its width) as far as memory allowed, reports a shortage with its
// message, always shows a run of its lines from the one its cursor row implies, and once
// failed draws nothing more.
#include "display/installdisplay.h"
#include "display/readme_reader.h"
#include "display/text.h"
#include "platform/memory.h"
#include "platform/memory_host.h"
#include "platform/stream.h"
#include "ui/console.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTop = 2, kLeft = 1, kBottom = 22, kRight = 40, kAttr = 0x1E;

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "readme oracle: %s\n", what);
    std::abort();
}

vlm::MemoryHost& machine() {
    static vlm::MemoryHost* host = [] {
        auto* h = new vlm::MemoryHost();
        h->onExhausted = [] { finding("the viewer waited for input"); };
        vlm::setHost(h);
        return h;
    }();
    return *host;
}

int memoryFile() {
    static int fd = memfd_create("vlm-readme-fuzz", 0);
    if (fd < 0) finding("no memory file");
    return fd;
}

// The file as a text-mode read gives it: CR LF read as LF, the end at a Ctrl-Z.
std::string textModeContents(const std::string& raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == 0x1A) break;
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        out += raw[i];
    }
    return out;
}

std::string withoutBlanks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c > 0x20 && c < 0x7F) out += c;
    return out;
}

std::vector<std::string> readLines(const std::string& raw, int width) {
    const int fd = memoryFile();
    if (ftruncate(fd, 0) != 0) finding("cannot reset the memory file");
    if (!raw.empty() && pwrite(fd, raw.data(), raw.size(), 0) != static_cast<ssize_t>(raw.size()))
        finding("cannot fill the memory file");
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    vlm::Stream* file = vlm::Stream::openHost(path.c_str(), "rt");
    if (!file) finding("cannot open the memory file");
    vlm::ReadmeReader reader;
    std::vector<std::string> lines;
    char line[vlm::kDisplayLineBytes + 2];
    const std::size_t limit = raw.size() + 2; // each call reads at least one byte or ends
    while (reader.readWrappedLine(*file, width, line)) {
        const std::string text(line);
        if (text.size() > static_cast<std::size_t>(width)) finding("a line wider than the width");
        for (char c : text)
            if (c < 0x20 || c > 0x7E) finding("a control or high byte in a line");
        lines.push_back(text);
        if (lines.size() > 2 * limit + 2) finding("lines without end");
    }
    vlm::destroy(file);

    const std::string content = textModeContents(raw);
    if (content.find('\b') == std::string::npos) {
        std::string shown;
        for (const std::string& l : lines) shown += withoutBlanks(l);
        const std::string all = withoutBlanks(content);
        if (all.compare(0, shown.size(), shown) != 0) finding("characters changed or reordered");
        // A last line without a line break is shown too.
        if (shown.size() < all.size()) finding("characters lost");
    }
    return lines;
}

std::string rowText(int row) {
    std::string text;
    for (int c = kLeft; c <= kRight; ++c) text += static_cast<char>(machine().charAt(row, c));
    return text;
}

std::string padded(const std::string& text) {
    std::string out = text.substr(0, kRight - kLeft + 1);
    out.resize(kRight - kLeft + 1, ' ');
    return out;
}

bool shortageShown() {
    std::string text;
    for (int c = vlm::kTextErrorCol; c < 80; ++c)
        text += static_cast<char>(machine().charAt(vlm::kTextErrorRow, c));
    return text.compare(0, std::char_traits<char>::length(vlm::kTextShortageMessage),
                        vlm::kTextShortageMessage) == 0;
}

void clearShortage() {
    vlm::fillRect(vlm::makeCell(' ', 0x07), vlm::kTextErrorRow, 0, vlm::kTextErrorRow, 79);
}

// The viewer's lines, read by walking it with memory as plenty; the current line stays.
std::vector<std::string> documentOf(vlm::TextViewer& viewer) {
    vlm::failAllocationsAfter(-1);
    const int current = viewer.currentLine;
    std::vector<std::string> lines;
    for (int n = 1; n <= viewer.lineCount; ++n) {
        viewer.goToLine(n);
        lines.emplace_back(viewer.editText(), viewer.editLength());
    }
    viewer.goToLine(current);
    return lines;
}

// The rectangle shows the document from the line the cursor row implies (or the current
// line, when that is no line), blank rows after its end.
void checkScreen(const vlm::TextViewer& viewer, const std::vector<std::string>& doc) {
    if (viewer.currentLine < 1 || viewer.currentLine > viewer.lineCount ||
        doc.size() != viewer.lineCount)
        finding("the current line lies outside the document");
    int first = viewer.currentLine - viewer.cursorRow;
    if (first < 1 || first > viewer.lineCount) first = viewer.currentLine;
    for (int r = 0; r < viewer.height; ++r) {
        const int n = first + r;
        const std::string expected = n <= viewer.lineCount ? padded(doc[n - 1]) : padded("");
        if (rowText(kTop + r) != expected) {
            std::fprintf(stderr,
                         "row %d shows '%s', line %d is '%s' (current %d of %d, cursor row %d)\n",
                         r, rowText(kTop + r).c_str(), n, expected.c_str(), viewer.currentLine,
                         viewer.lineCount, viewer.cursorRow);
            finding("the rectangle does not show the document");
        }
    }
}

void runViewer(const std::vector<std::string>& given, long failAfter, const std::uint8_t* ops,
               std::size_t opCount) {
    clearShortage();
    const int beeps = machine().beeps();
    vlm::failAllocationsAfter(failAfter);
    auto* viewer = new vlm::TextViewer(kTop, kLeft, kBottom, kRight, kAttr);
    bool shortage = viewer->status != 0;
    std::size_t appended = 0;
    for (const std::string& line : given) {
        if (shortage) break;
        if (viewer->appendLine(line.c_str()) != 1) {
            shortage = true;
            break;
        }
        ++appended;
    }
    if (shortage != (machine().beeps() != beeps) || shortage != shortageShown())
        finding("a shortage without its report, or a report without a shortage");
    if (!viewer->failed && viewer->status == 0) {
        const std::vector<std::string> doc = documentOf(*viewer);
        // The lines given, cut to the width, then the open line (empty, or the line whose
        // new line could not be opened).
        if (doc.size() != appended + 1 && doc.size() != appended + 2) finding("lines lost");
        for (std::size_t i = 0; i < doc.size(); ++i) {
            const bool open = i + 1 == doc.size();
            const std::string want = i < given.size() ? given[i].substr(0, kRight - kLeft + 1) : "";
            if (open ? !(doc[i].empty() || doc[i] == want) : doc[i] != want)
                finding("a line differs from the line given");
        }
    }

    std::vector<std::string> doc;
    bool known = false;
    if (!viewer->failed && viewer->status == 0) {
        doc = documentOf(*viewer);
        viewer->redrawFrom(0);
        checkScreen(*viewer, doc);
        known = true;
        vlm::failAllocationsAfter(failAfter >= 0 ? static_cast<long>(ops[0] % 8) : -1);
    }
    for (std::size_t i = 0; i < opCount; ++i) {
        const int beepsBefore = machine().beeps();
        const bool wasFailed = viewer->failed || viewer->status != 0;
        std::string before;
        if (wasFailed)
            for (int r = 0; r < 25; ++r) before += machine().rowText(r);
        const int current = viewer->currentLine;
        if (std::getenv("README_FUZZ_TRACE"))
            std::fprintf(stderr, "op %d at line %d of %d, cursor row %d\n", ops[i] % 8, current,
                         viewer->lineCount, viewer->cursorRow);
        switch (ops[i] % 8) {
        case 0:
            viewer->lineUp();
            break;
        case 1:
            viewer->lineDown();
            break;
        case 2:
            viewer->pageUp();
            break;
        case 3:
            viewer->pageDown();
            break;
        case 4:
            viewer->goToStart();
            break;
        case 5:
            viewer->goToEnd();
            break;
        case 6:
            viewer->deleteLine();
            // The current line goes; the only line is emptied instead.
            if (known && doc.size() > 1)
                doc.erase(doc.begin() + (current - 1));
            else if (known)
                doc[0].clear();
            break;
        default:
            // The whole rectangle, as the display redraws it (a redraw from the current
            // line's row down comes with each deletion).
            viewer->redrawFrom(0);
            break;
        }
        if (wasFailed) {
            std::string after;
            for (int r = 0; r < 25; ++r) after += machine().rowText(r);
            if (after != before || machine().beeps() != beepsBefore)
                finding("a failed viewer drew");
            continue;
        }
        if (machine().beeps() != beepsBefore) {
            if (!shortageShown()) finding("a shortage without its message");
            known = false;
            if (viewer->failed) continue;
        }
        if (viewer->failed) finding("the viewer failed without a report");
        if (!known) {
            // After a shortage the document is read afresh and drawn whole.
            const std::vector<std::string> now = documentOf(*viewer);
            doc = now;
            viewer->redrawFrom(0);
            vlm::failAllocationsAfter(-1);
            known = true;
        }
        checkScreen(*viewer, doc);
    }
    vlm::failAllocationsAfter(-1);
    delete viewer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    machine();
    vlm::consoleReset();
    const int width = data[0] % (vlm::kDisplayLineBytes - 1) + 1;
    const long failAfter = data[1] == 0xFF ? -1 : data[1];
    const std::size_t opCount = std::min<std::size_t>(data[2] % 32, size - 3);
    const std::uint8_t* ops = data + 3;
    const std::string raw(reinterpret_cast<const char*>(data + 3 + opCount), size - 3 - opCount);

    const std::vector<std::string> lines = readLines(raw, width);
    std::vector<std::string> given = lines;
    // The viewer also takes raw lines: any byte but the terminator.
    std::string piece;
    for (char c : raw) {
        if (c == '\n') {
            given.push_back(piece);
            piece.clear();
        } else if (c != '\0') {
            piece += c;
        }
    }
    static const std::uint8_t kNoOps[1] = {0};
    runViewer(given, failAfter, opCount ? ops : kNoOps, opCount);
    return 0;
}
