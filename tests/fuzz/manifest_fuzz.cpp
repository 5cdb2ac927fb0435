// libFuzzer target: vlmpack's manifest reader on arbitrary text.
// Oracles: a refused manifest is named with a line of the file and a reason; a manifest
// read holds at least one disk, disk numbers from 1 to 99 once each, archive numbers (any
// 16-bit value) once each, one readme archive at most, archive file names of the form NAME.vlm, and
// member names the installer accepts, in the order of their lines. The same text with CR LF
// line ends, or with a comment or a blank line added at the end, reads the same.
#include "archive/archive.h"
#include "archive/member_name.h"
#include "manifest.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

namespace {

using vlm::pack::Manifest;

// Writes each input to a temporary file, because the parser takes a path, and parses it from
// there. A manifest that is accepted is checked for order and uniqueness, and a refusal for the
// form of its message. Three respelled copies of the text must then give the same manifest or the
// very same error. All of these reads overwrite one file at one path, so the error strings share a
// prefix and can be compared whole. A broken rule ends in an abort, which libFuzzer reports as a
// crash on that input.
[[noreturn]] void finding(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "manifest oracle: %s %s\n", what, detail.c_str());
    std::abort();
}

// The directory is made on the first call and kept for the life of the process, so later calls
// return the same path.
const std::string& manifestPath() {
    static std::string path;
    if (path.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string dir =
            std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/vlmfuzz-manifestXXXXXX";
        // mkdtemp replaces the six X characters in place, so they must stay at the end of the
        // template and the string must be writable.
        if (!mkdtemp(dir.data())) finding("no temporary directory");
        path = dir + "/disks.manifest";
        // atexit takes a plain function, so the lambda can capture nothing and reaches the
        // directory name through this static. It is constructed before the handler is registered
        // and is therefore destroyed after the handler has run. An abort skips the handler and
        // leaves the directory behind.
        static const std::string remove = dir;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(remove, ignored);
        });
    }
    return path;
}

bool read(const std::string& text, Manifest& manifest, std::string& error) {
    {
        // The inner block closes the stream, which flushes the text before the parser opens the
        // file. Binary mode keeps the bytes as given, and truncation drops the rest of a longer
        // earlier text.
        std::ofstream out(manifestPath(), std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) finding("cannot write the manifest");
    }
    return vlm::pack::parseManifest(manifestPath(), manifest, error);
}

// Line numbers are compared too, so a variant may add text only within a line or after the last
// one.
bool same(const Manifest& a, const Manifest& b) {
    if (a.disks.size() != b.disks.size()) return false;
    for (std::size_t d = 0; d < a.disks.size(); ++d) {
        const auto& x = a.disks[d];
        const auto& y = b.disks[d];
        if (x.number != y.number || x.notice != y.notice || x.line != y.line ||
            x.archives.size() != y.archives.size())
            return false;
        for (std::size_t i = 0; i < x.archives.size(); ++i) {
            const auto& p = x.archives[i];
            const auto& q = y.archives[i];
            if (p.fileName != q.fileName || p.readme != q.readme || p.optionMask != q.optionMask ||
                p.number != q.number || p.line != q.line || p.members.size() != q.members.size())
                return false;
            for (std::size_t m = 0; m < p.members.size(); ++m) {
                const auto& s = p.members[m];
                const auto& t = q.members[m];
                if (s.hostPath != t.hostPath || s.dosName != t.dosName ||
                    s.versionStamp != t.versionStamp || s.time.fromFile != t.time.fromFile ||
                    s.time.value != t.time.value || s.line != t.line)
                    return false;
            }
        }
    }
    return true;
}

void checkSound(const Manifest& m, int lines) {
    if (m.disks.empty()) finding("a manifest without a disk");
    std::set<int> disks;
    std::set<unsigned> numbers;
    int readmes = 0, lastLine = 0;
    for (const auto& disk : m.disks) {
        if (disk.number < 1 || disk.number > 99 || !disks.insert(disk.number).second)
            finding("a disk number out of range or twice");
        if (disk.line <= lastLine || disk.line > lines) finding("a disk out of line order");
        lastLine = disk.line;
        for (const auto& archive : disk.archives) {
            if (archive.line <= lastLine || archive.line > lines)
                finding("an archive out of line order");
            lastLine = archive.line;
            if (archive.readme) {
                ++readmes;
                if (archive.fileName != "readme.z") finding("a readme archive not named readme.z");
            } else {
                // Only archives other than the readme enter this set, so a readme's number may
                // equal another archive's.
                if (!numbers.insert(archive.number).second) finding("an archive number twice");
                // The base has 1 to 8 characters and three follow the first dot: in DISK1.vlm the
                // dot is at 5 and the size is 9.
                const std::size_t dot = archive.fileName.find('.');
                if (dot == std::string::npos || dot == 0 || dot > 8 ||
                    archive.fileName.size() != dot + 4)
                    finding("an archive file name that is not NAME.vlm", archive.fileName);
            }
            for (const auto& member : archive.members) {
                if (member.line <= lastLine || member.line > lines)
                    finding("a member out of line order");
                lastLine = member.line;
                if (member.hostPath.empty()) finding("a member without a host file");
                const std::string& name = member.dosName;
                // The added one is the terminating NUL, which counts towards the limit and is also
                // in the length given to checkMemberName.
                if (name.empty() || name.size() + 1 > static_cast<std::size_t>(vlm::kMaxNameBytes))
                    finding("a member name of a length the archive cannot hold", name);
                const auto* bytes = reinterpret_cast<const unsigned char*>(name.c_str());
                if (vlm::checkMemberName(bytes, static_cast<int>(name.size()) + 1) !=
                    vlm::NameCheck::Ok)
                    finding("a member name the installer refuses", name);
            }
        }
    }
    if (readmes > 1) finding("two readme archives");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int lines = 0;
    for (char c : text) lines += c == '\n';
    // A last line without a line break counts as well: "a\nb" has two lines, "a\n" one and an
    // empty text none.
    if (!text.empty() && text.back() != '\n') ++lines;

    Manifest manifest;
    std::string error;
    const bool ok = read(text, manifest, error);
    if (ok) {
        checkSound(manifest, lines);
    } else {
        const std::string prefix = manifestPath() + ":";
        if (error.rfind(prefix, 0) != 0)
            finding("a refusal that does not name the manifest", error);
        const std::size_t colon = error.find(": ", prefix.size());
        if (colon == std::string::npos || colon + 2 >= error.size())
            finding("a refusal without a reason", error);
        const int line = std::atoi(error.c_str() + prefix.size());
        if (line < 0 || line > lines) finding("a refusal naming no line of the file", error);
    }

    // Other spellings of the same text.
    std::string crlf;
    for (char c : text) {
        // A line that already ends in CR LF gets a second CR here and must still read the same.
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    // The line break is completed first, so that the added comment stands on its own line instead
    // of joining the last one.
    const std::string ended = text.empty() || text.back() == '\n' ? text : text + "\n";
    for (const std::string& variant : {crlf, ended + "# the end\n", ended + "\n"}) {
        Manifest other;
        std::string otherError;
        const bool otherOk = read(variant, other, otherError);
        // Errors must match to the letter, line number included, so a refusal raised at the end of
        // the text may not move with the added line.
        if (otherOk != ok || (ok && !same(manifest, other)) || (!ok && otherError != error))
            finding("a different spelling of the same text reads differently", ok ? "" : error);
    }
    return 0;
}
