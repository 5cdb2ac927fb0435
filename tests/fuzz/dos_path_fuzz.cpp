// libFuzzer target: a typed DOS path, as the user types a directory or a program path and
// as the installer then uses it on a drive. The input is the text (up to its first NUL).
// Oracles:
// - the path check (PathName) answers what a second, plain reading of its rules answers
//   (the error code, and for an accepted text its drive, directory, name, extension and
//   the full path built from them), and an accepted text's full path reads back to the
//   same parts;
// - each component read as DOS reads it is a DOS name that reads as itself again, matches
//   itself and "*.*" as a pattern, and is the same name in any letter case;
// - on drive C: (a folder holding files, a link inside it and a link to a folder outside
//   it), the text as a path, after "C:" and after "C:\" resolves to a host path under the
//   drive's folder, never through "." or "..", and never into the folder outside; a
//   directory or file made by that path is made under the drive's folder with a name DOS
//   sees again, and removed by its DOS path; nothing ever appears outside.
#include "host_places.h"
#include "options/pathname.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"
#include "platform/memory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using fuzz_places::realPlace;
using fuzz_places::within;

namespace {

[[noreturn]] void finding(const char* what, const std::string& text) {
    std::fprintf(stderr, "path oracle: %s: \"%s\"\n", what, text.c_str());
    std::abort();
}

// ---- the path check, read plainly ----

struct Parts {
    char drive = 0;
    bool hasDirectory = false;
    std::string directory, name, extension;
};

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool anyOf(const std::string& s, const char* set) {
    return s.find_first_of(set) != std::string::npos;
}

// The checks of the given parts, in their order.
int checkParts(char drive, const std::string* dir, const std::string& name, const std::string* ext,
               Parts& out) {
    const char* forbidden = vlm::kDefaultForbidden;
    if (drive) {
        const char d = (drive >= 'a' && drive <= 'z') ? static_cast<char>(drive - 32) : drive;
        if (d < 'A' || d > 'Z') return 340;
        out.drive = d;
    }
    if (!name.empty()) {
        if (name.size() > 8) return 344;
        if (anyOf(name, forbidden)) return 346;
        out.name = upper(name);
    }
    if (ext && !ext->empty()) {
        if (ext->size() > 3) return 345;
        if (anyOf(*ext, forbidden)) return 346;
        out.extension = upper(*ext);
    }
    if (dir) {
        // Only the first forbidden character counts, and a full stop lets the rest through.
        const std::size_t bad = dir->find_first_of(forbidden);
        if (bad != std::string::npos && (*dir)[bad] != '.') return 346;
        std::size_t length = dir->size();
        std::size_t last = 0;
        bool measure = true;
        for (std::size_t i = 0; i < dir->size(); ++i) {
            if ((*dir)[i] != '\\') continue;
            if (i + 1 == dir->size()) {
                length = dir->size() - 1;
                measure = false;
                break;
            }
            if ((*dir)[i + 1] == '\\') return 346;
            last = i + 1;
        }
        if (measure && dir->size() - last > 12) return 343;
        if (length > 64) return 342;
        out.hasDirectory = true;
        out.directory = upper(*dir);
    }
    return 0;
}

// The reading of a typed text; *colonFirst tells that a colon came first in its part,
// where the two readings may give different refusals.
int plainParse(const std::string& text, Parts& out, bool* colonFirst) {
    *colonFirst = false;
    const std::size_t slash = text.rfind('\\');
    if (slash != std::string::npos && slash > 0 && text[slash - 1] == '\\') return 346;
    std::string dir, name = text, ext;
    const bool hasDir = slash != std::string::npos;
    if (hasDir) {
        dir = text.substr(0, slash);
        name = text.substr(slash + 1);
    }
    const std::size_t dot = name.rfind('.');
    const bool hasExt = dot != std::string::npos;
    if (hasExt) {
        ext = name.substr(dot + 1);
        name.resize(dot);
    }
    char drive = 0;
    std::string& holder = hasDir ? dir : name;
    const std::size_t colon = holder.find(':');
    if (colon != std::string::npos) {
        if (colon > 1) return 341;
        if (colon == 0) *colonFirst = true;
        drive = holder[0];
        holder.erase(0, colon + 1);
    }
    if (name.empty()) return 347;
    return checkParts(drive, hasDir ? &dir : nullptr, name, hasExt ? &ext : nullptr, out);
}

std::string plainFullPath(const Parts& p) {
    std::string out;
    if (p.drive) out = std::string(1, p.drive) + ":";
    out += p.directory;
    if (p.directory.empty() || p.directory.back() != '\\') out += '\\';
    out += p.name;
    if (!p.extension.empty()) out += "." + p.extension;
    return out;
}

void checkPathName(const std::string& text) {
    vlm::PathName path;
    const int code = path.parse(text.c_str());
    Parts plain;
    bool colonFirst = false;
    const int expected = plainParse(text, plain, &colonFirst);
    if (colonFirst ? (code == 0) != (expected == 0) : code != expected)
        finding(("the check answers " + std::to_string(code) + ", the rules " +
                 std::to_string(expected))
                    .c_str(),
                text);
    if (code != 0) return;
    const std::string directory = path.directory ? path.directory : "";
    if (path.drive != plain.drive || (path.directory != nullptr) != plain.hasDirectory ||
        directory != plain.directory || plain.name != path.name ||
        plain.extension != path.extension)
        finding("other parts", text);
    const char* full = path.buildFullPath();
    if (!full || plainFullPath(plain) != full) finding("another full path", text);
    vlm::PathName again;
    if (again.parse(full) != 0 || again.drive != path.drive || std::strcmp(again.name, path.name) ||
        std::strcmp(again.extension, path.extension) ||
        std::string(again.directory ? again.directory : "") != directory)
        finding("the full path reads back otherwise", text);
}

// ---- components as DOS reads them ----

void checkComponents(const std::string& text) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of("\\/", start);
        const std::string part = text.substr(start, end - start);
        std::string read, twice;
        if (vlm::dos::detail::readComponent(part, read)) {
            if (!vlm::dos::detail::validName(read, true))
                finding("a component read to no name", part);
            if (!vlm::dos::detail::readComponent(read, twice) || twice != read)
                finding("a component read does not read as itself", part);
            if (read.size() > 12) finding("a component read longer than 8.3", part);
            if (!vlm::dos::detail::sameName(read, upper(read))) finding("case matters", part);
            if (read[0] != '.' && (!vlm::dos::detail::matchesPattern(read, "*.*") ||
                                   !vlm::dos::detail::matchesPattern(read, read)))
                finding("a name does not match itself or *.*", part);
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

// ---- the path on drive C: ----

struct Sandbox {
    std::string top, drive, driveReal, outside;
};

const Sandbox& sandbox() {
    static Sandbox box;
    if (!box.top.empty()) return box;
    char name[] = "/tmp/vlmfuzz-pathsXXXXXX";
    if (!::mkdtemp(name)) finding("no temporary directory", name);
    box.top = name;
    box.drive = box.top + "/c";
    box.outside = box.top + "/outside";
    fs::create_directories(box.drive + "/SUB");
    fs::create_directories(box.outside);
    for (const char* file : {"/SUB/FILE.TXT", "/Lower.txt", "/\xC3\x89T\xC3\x89.TXT"})
        if (std::FILE* f = std::fopen((box.drive + file).c_str(), "wb")) std::fclose(f);
    fs::create_directory_symlink("SUB", box.drive + "/IN");
    fs::create_directory_symlink("../outside", box.drive + "/OUT");
    box.driveReal = fs::canonical(box.drive);
    for (char d = 'A'; d <= 'Z'; ++d) {
        const std::string var = std::string("VLMSETUP_DRIVE_") + d;
        ::unsetenv(var.c_str());
        ::unsetenv(("VLMSETUP_DRIVE_SIZE_" + std::string(1, d)).c_str());
    }
    ::setenv("VLMSETUP_DRIVE_C", box.drive.c_str(), 1);
    vlm::dos::initDrives();
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(sandbox().top, ignored);
    });
    return box;
}

bool outsideEmpty(const Sandbox& box) {
    DIR* d = ::opendir(box.outside.c_str());
    if (!d) return false;
    bool empty = true;
    while (dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) empty = false;
    ::closedir(d);
    return empty;
}

void checkHostPath(const Sandbox& box, const std::string& dosPath) {
    const std::string host = vlm::dos::hostPath(dosPath);
    if (host.empty()) return;
    if (!within(host, box.drive)) finding("a host path outside the drive", dosPath);
    const std::string rel = host.substr(box.drive.size());
    for (std::size_t i = 0; i < rel.size();) {
        std::size_t j = rel.find('/', i + 1);
        if (j == std::string::npos) j = rel.size();
        const std::string part = rel.substr(i + 1, j - i - 1);
        if (part.empty() || part == "." || part == "..") finding("a host path by . or ..", dosPath);
        i = j;
    }
    std::string place = realPlace(host);
    if (!within(place, box.driveReal)) finding("a host path that leads outside the drive", dosPath);

    // Make it, as a directory and as a file, where nothing is yet.
    struct stat st {};
    if (::lstat(host.c_str(), &st) == 0) return;
    if (vlm::dos::makeDirectory(dosPath) == 0) {
        if (::lstat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            finding("a directory made is not at its host path", dosPath);
        place = realPlace(host);
        if (!within(place, box.driveReal)) finding("a directory made outside the drive", dosPath);
        if (!vlm::dos::detail::dosName(fs::path(host).filename().string()))
            finding("a directory made with a name DOS does not see", dosPath);
        if (::rmdir(host.c_str()) != 0) finding("a directory made cannot be removed", dosPath);
    }
    if (vlm::Stream* s = vlm::dos::openFile(dosPath, "wb")) {
        vlm::destroy(s);
        if (::lstat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            finding("a file made is not at its host path", dosPath);
        if (!within(realPlace(host), box.driveReal))
            finding("a file made outside the drive", dosPath);
        if (!vlm::dos::detail::dosName(fs::path(host).filename().string()))
            finding("a file made with a name DOS does not see", dosPath);
        if (vlm::dos::removeFile(dosPath) != 0 || ::lstat(host.c_str(), &st) == 0)
            finding("a file made is not removed by its DOS path", dosPath);
    }
    if (!outsideEmpty(box)) finding("something appeared outside the drive", dosPath);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Sandbox& box = sandbox();
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    if (text.size() > 200) return 0; // the callers pass at most 71 characters
    checkPathName(text);
    checkComponents(text);
    checkHostPath(box, text);
    checkHostPath(box, "C:" + text);
    checkHostPath(box, "C:\\" + text);
    return 0;
}
