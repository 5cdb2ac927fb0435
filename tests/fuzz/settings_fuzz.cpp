// libFuzzer target: the writers of other programs' settings files on arbitrary contents.
// The first byte picks the writer and its circumstances, the rest is the old file:
//   bits 0-1  0, 1: progman.ini (bit 2: the group file vlm30.grp is there; bit 3: the
//             file is spelled PROGMAN.INI on the host)
//             2: wmt.ini (bits 2-3 pick the key; the value's length and bytes come next)
//             3: vde.cfg in the INIT directory and in the destination's bin directory
//   bits 4-7  0: memory as plenty; otherwise allocations fail after (value - 1) more
// Oracles: the Program Manager file is either left byte for byte as it was, with no backup
// and no temporary file, or holds the old text up to its first Ctrl-Z (as text mode reads
// and writes it back: CR LF for every line end) with one new group entry inserted, followed
// by the old bytes from that Ctrl-Z on exactly as they were; when those hold more than
// Ctrl-Z bytes, the entry went into a section that ended before the Ctrl-Z. It keeps the
// host's spelling of its name, and the backup is the old file byte for byte with its time.
// The prototyper file keeps its name and length and changes only in the bytes after its
// key, which receive the value within the key's line. The stale development settings files
// are gone and their neighbours unchanged.
#include "config/envreset.h"
#include "config/progman.h"
#include "config/wmtini.h"
#include "options/install_config.h"
#include "platform/dos/dos.h"
#include "platform/memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kKeys[] = {"AutoOpen=", "BMP=", "ICO=", "CUR="};
const vlm::dos::DateTime kOldTime{1994, 3, 10, 12, 34, 56};
const std::string kEntryPath = "C:\\WINDOWS\\vlm30.grp";

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "settings oracle: %s\n", what);
    std::abort();
}

// Drive C: in a fresh directory for the whole run, with its WINDOWS, INIT and bin folders.
const fs::path& root() {
    static fs::path dir;
    if (dir.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string name =
            std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/vlmfuzz-settingsXXXXXX";
        if (!mkdtemp(name.data())) finding("no temporary directory");
        dir = name;
        setenv("VLMSETUP_DRIVE_C", name.c_str(), 1);
        for (char d = 'A'; d <= 'Z'; ++d) {
            if (d == 'C') continue;
            std::string var = std::string("VLMSETUP_DRIVE_") + d;
            unsetenv(var.c_str());
        }
        setenv("INIT", "C:\\CFG\\", 1);
        vlm::dos::initDrives();
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        });
    }
    return dir;
}

void emptyDirectory(const fs::path& dir) {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    fs::create_directories(dir);
}

void writeHost(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) finding("cannot write the old file");
}

std::string readHost(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The old file's text as a text-mode read and write give it back: CR LF and a lone LF both
// become CR LF, and the text ends at a Ctrl-Z.
std::string throughTextMode(const std::string& old) {
    std::string out;
    for (std::size_t i = 0; i < old.size(); ++i) {
        const char c = old[i];
        if (c == 0x1A) break;
        if (c == '\r' && i + 1 < old.size() && old[i + 1] == '\n') continue;
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The old file's bytes from its first Ctrl-Z on, which a text read never sees.
std::string behindCtrlZ(const std::string& old) {
    const std::size_t at = old.find('\x1A');
    return at == std::string::npos ? std::string() : old.substr(at);
}

// True when a line of the text from `at` on begins, after blanks, with "[": a section
// starts there.
bool sectionLineFrom(const std::string& text, std::size_t at) {
    for (std::size_t p = at; p < text.size(); ++p) {
        if (p != at && text[p - 1] != '\n') continue;
        std::size_t q = p;
        while (q < text.size() && (text[q] == ' ' || (text[q] >= '\t' && text[q] <= '\r'))) ++q;
        if (q < text.size() && text[q] == '[') return true;
    }
    return false;
}

bool isDecimalEntry(const std::string& text, std::size_t at, std::size_t& end) {
    static const std::string kStart = "Group";
    if (text.compare(at, kStart.size(), kStart) != 0) return false;
    std::size_t p = at + kStart.size();
    const std::size_t digits = p;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p;
    if (p == digits || text[digits] == '0') return false;
    const std::string tail = "=" + kEntryPath + "\r\n";
    if (text.compare(p, tail.size(), tail) != 0) return false;
    end = p + tail.size();
    return true;
}

// `now` is `before` with one of the additions the writer makes inserted: a group entry
// "GroupN=path" on a line of its own at a line start, or at the end (after a line end when
// the old text lacked one) a new entry or a new [Groups] section holding Group1. *where
// receives the position of the addition.
bool isOneAddition(const std::string& before, const std::string& now, std::size_t* where) {
    if (now.size() <= before.size()) return false;
    const std::size_t extra = now.size() - before.size();
    std::size_t prefix = 0;
    while (prefix < before.size() && before[prefix] == now[prefix]) ++prefix;
    for (std::size_t at = 0; at <= prefix; ++at) {
        if (before.compare(at, std::string::npos, now, at + extra, std::string::npos) != 0)
            continue;
        const std::string added = now.substr(at, extra);
        *where = at;
        const bool atEnd = at == before.size();
        const bool atLineStart = at == 0 || before[at - 1] == '\n';
        std::size_t from = 0;
        if (atEnd && !atLineStart && added.compare(0, 2, "\r\n") == 0)
            from = 2;
        else if (!atLineStart)
            continue;
        if (atEnd && added.compare(from, std::string::npos,
                                   "[Groups]\r\nGroup1=" + kEntryPath + "\r\n") == 0)
            return true;
        std::size_t end = 0;
        if (isDecimalEntry(added, from, end) && end == added.size()) return true;
    }
    return false;
}

void checkProgman(const std::string& old, bool groupFile, bool upperCase) {
    const fs::path windows = root() / "WINDOWS";
    const std::string iniName = upperCase ? "PROGMAN.INI" : "progman.ini";
    emptyDirectory(windows);
    writeHost(windows / iniName, old);
    if (vlm::dos::setFileTime("C:\\WINDOWS\\progman.ini", kOldTime) != 0)
        finding("cannot date the old file");
    if (groupFile) writeHost(windows / "vlm30.grp", "group");

    vlm::registerGroup("C:\\WINDOWS");
    vlm::failAllocationsAfter(-1);

    const std::string now = readHost(windows / iniName);
    std::vector<std::string> expected = {iniName};
    if (fs::exists(windows / "progman.bak")) {
        expected.push_back("progman.bak");
        if (readHost(windows / "progman.bak") != old)
            finding("the backup differs from the old file");
        vlm::dos::DateTime t;
        if (vlm::dos::getFileTime("C:\\WINDOWS\\progman.bak", t) != 0 || t.year != kOldTime.year ||
            t.month != kOldTime.month || t.day != kOldTime.day || t.hour != kOldTime.hour ||
            t.minute != kOldTime.minute || t.second / 2 != kOldTime.second / 2)
            finding("the backup lost the old file's time");
        const std::string text = throughTextMode(old);
        const std::string rest = behindCtrlZ(old);
        std::size_t at = 0;
        if (now.size() < rest.size() || now.compare(now.size() - rest.size(), rest.size(), rest))
            finding("the bytes behind a Ctrl-Z did not stay as they were");
        if (!isOneAddition(text, now.substr(0, now.size() - rest.size()), &at))
            finding("the new progman.ini is not the old one with one entry added");
        if (rest.find_first_not_of('\x1A') != std::string::npos && !sectionLineFrom(text, at))
            finding("an entry added to a section that may go on behind a Ctrl-Z");
    } else if (now != old) {
        finding("progman.ini changed without a backup");
    }
    if (groupFile) expected.push_back("vlm30.grp");
    std::sort(expected.begin(), expected.end());
    if (listing(windows) != expected) finding("files left in the Windows directory");
}

void checkWmt(const std::string& old, const char* key, const std::string& value, bool memoryShort) {
    const fs::path windows = root() / "WINDOWS";
    emptyDirectory(windows);
    writeHost(windows / "wmt.ini", old);

    vlm::setPrototyperKey("C:\\WINDOWS", key, value.c_str());
    vlm::failAllocationsAfter(-1);

    const std::string now = readHost(windows / "wmt.ini");
    if (listing(windows) != std::vector<std::string>{"wmt.ini"})
        finding("files made beside wmt.ini, or its name changed");
    if (now.size() != old.size()) finding("wmt.ini changed its length");
    const std::size_t keyLength = std::strlen(key);
    // The first line that starts with the key when nothing before it could begin one: the
    // scan must stop there.
    std::size_t sure = std::string::npos;
    const std::size_t firstByte = old.find(key[0]);
    if (firstByte != std::string::npos && old.compare(firstByte, keyLength, key) == 0 &&
        (firstByte == 0 || old[firstByte - 1] == '\n' || old[firstByte - 1] == '\r'))
        sure = firstByte + keyLength;
    auto fits = [&](std::size_t at) {
        if (at + value.size() > old.size()) return false;
        for (std::size_t i = at; i < at + value.size(); ++i)
            if (old[i] == '\n' || old[i] == '\r') return false;
        return true;
    };
    if (now == old) {
        if (!memoryShort && sure != std::string::npos && fits(sure) &&
            old.compare(sure, value.size(), value) != 0)
            finding("the key at a line start was not set");
        return;
    }
    std::size_t first = 0;
    while (old[first] == now[first]) ++first;
    std::size_t last = old.size() - 1;
    while (old[last] == now[last]) --last;
    // The changed bytes lie inside the value's place right after an occurrence of the key.
    for (std::size_t at = first >= value.size() ? first - value.size() + 1 : 0; at <= first; ++at) {
        if (at < keyLength || old.compare(at - keyLength, keyLength, key) != 0) continue;
        if (last >= at + value.size() || !fits(at)) continue;
        if (now.compare(at, value.size(), value) != 0) continue;
        if (sure != std::string::npos && at != sure) finding("a later key was set than the first");
        return;
    }
    finding("wmt.ini changed elsewhere than after its key");
}

void checkEnvironmentReset(const std::string& old) {
    const fs::path cfg = root() / "CFG";
    const fs::path bin = root() / "VLM" / "BIN";
    emptyDirectory(cfg);
    emptyDirectory(bin);
    for (const fs::path& dir : {cfg, bin}) {
        writeHost(dir / "vde.cfg", old);
        writeHost(dir / "vde.bak", old);
    }
    vlm::InstallConfig config{};
    std::snprintf(config.destinationPath, sizeof config.destinationPath, "C:\\VLM");
    vlm::resetEnvironmentConfig(config);
    vlm::failAllocationsAfter(-1);
    for (const fs::path& dir : {cfg, bin}) {
        if (listing(dir) != std::vector<std::string>{"vde.bak"})
            finding("vde.cfg not removed alone");
        if (readHost(dir / "vde.bak") != old) finding("a neighbour of vde.cfg changed");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    root();
    const unsigned mode = data[0];
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const long failAfter = static_cast<long>(mode >> 4) - 1;

    switch (mode & 3) {
    case 0:
    case 1:
        vlm::failAllocationsAfter(failAfter);
        checkProgman(rest, (mode & 4) != 0, (mode & 8) != 0);
        break;
    case 2: {
        if (rest.empty()) return 0;
        const std::size_t length =
            std::min<std::size_t>(static_cast<unsigned char>(rest[0]) % 64, rest.size() - 1);
        std::string value = rest.substr(1, length);
        value.erase(std::remove(value.begin(), value.end(), '\0'), value.end());
        vlm::failAllocationsAfter(failAfter);
        checkWmt(rest.substr(1 + length), kKeys[(mode >> 2) & 3], value, failAfter >= 0);
        break;
    }
    default:
        vlm::failAllocationsAfter(failAfter);
        checkEnvironmentReset(rest);
        break;
    }
    vlm::failAllocationsAfter(-1);
    return 0;
}
