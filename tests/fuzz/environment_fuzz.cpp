// libFuzzer target: the environment the installer reads, VLMSETUP_DRIVE_A, _C and _D,
// VLMSETUP_DRIVE_SIZE_C, TEMP, TMP, PATH, INIT, HOME and XDG_DATA_HOME, of any values.
// Input: two bytes whose low ten bits say which of those ten variables are set, in that
// order; then the values of the set ones, separated by NUL bytes. A value, or a part of it
// after a colon, that begins with "/" is taken below a scratch folder (which holds a few
// folders, a file and a link), so that every absolute path names a place of the test's
// own; the working directory is a folder there too.
// Oracles, from the rules of the drive variables and the DOS-form environment:
// - with any drive variable set (even to nothing), exactly the drives with a non-empty
//   directory are mapped, with as many disks as the value has non-empty parts, the first in
//   the drive; without one, A: is the working directory and C: is the data folder below an
//   existing XDG_DATA_HOME or HOME, or no drive with a problem that says so;
// - a drive size is a problem exactly when it is no decimal number;
// - the current drive is the mapped drive whose folder holds the working directory most
//   closely, else A:, else the first mapped drive;
// - TEMP, TMP and INIT are unset when empty, kept when in DOS form, and otherwise the DOS
//   path of the same host place on the drive that holds it most closely, each component a
//   DOS name; PATH is split at colons and keeps, joined by semicolons, the elements that
//   have such a DOS path without a semicolon; no other variable is read; names are matched
//   in any case.
#include "host_places.h"
#include "platform/dos/dos.h"
#include "platform/dos/dos_names.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using fuzz_places::realPlace;
using fuzz_places::within;

namespace {

const char* const kNames[] = {"VLMSETUP_DRIVE_A",
                              "VLMSETUP_DRIVE_C",
                              "VLMSETUP_DRIVE_D",
                              "VLMSETUP_DRIVE_SIZE_C",
                              "TEMP",
                              "TMP",
                              "PATH",
                              "INIT",
                              "HOME",
                              "XDG_DATA_HOME"};
constexpr int kVariables = 10;
constexpr int kDriveLetters[] = {1, 3, 4}; // the drives of the first three variables

std::string top;    // the scratch folder
std::string cwd;    // the working directory inside it, as the host gives it
std::string caller; // the fuzzer's own working directory, given back after each input

// The fuzzer's paths (corpus, findings) may be relative to its own working directory.
void leaveScratch() {
    if (!caller.empty() && ::chdir(caller.c_str()) != 0) std::abort();
}

[[noreturn]] void finding(const char* what, const std::string& detail = "") {
    leaveScratch();
    std::fprintf(stderr, "environment oracle: %s %s\n", what, detail.c_str());
    std::abort();
}

// Makes the scratch folder the first time, and enters its working directory.
void enterScratch() {
    if (!top.empty()) {
        if (::chdir(cwd.c_str()) != 0) finding("cannot enter the scratch folder");
        return;
    }
    char* own = ::getcwd(nullptr, 0);
    caller = own ? own : "/";
    std::free(own);
    char name[] = "/tmp/vlmfuzz-envXXXXXX";
    if (!::mkdtemp(name)) finding("no temporary directory");
    top = name;
    for (const char* dir : {"work", "a/sub", "a/long name", "c/TEMP", "c/WINDOWS", "home"})
        fs::create_directories(top + "/" + dir);
    if (std::FILE* f = std::fopen((top + "/file.txt").c_str(), "wb")) std::fclose(f);
    fs::create_directory_symlink("a", top + "/link");
    if (::chdir((top + "/work").c_str()) != 0) finding("cannot enter the scratch folder");
    char* here = ::getcwd(nullptr, 0);
    cwd = here ? here : "";
    std::free(here);
    // Every drive variable this target does not set is unset for good.
    for (char d = 'A'; d <= 'Z'; ++d) {
        ::unsetenv((std::string("VLMSETUP_DRIVE_") + d).c_str());
        ::unsetenv((std::string("VLMSETUP_DRIVE_SIZE_") + d).c_str());
    }
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(top, ignored);
    });
}

// Parts beginning with "/" are taken below the scratch folder.
std::string rooted(const std::string& value) {
    std::string out;
    std::size_t i = 0;
    for (;;) {
        const std::size_t j = value.find(':', i);
        const std::string part = value.substr(i, j - i);
        out += (!part.empty() && part[0] == '/') ? top + part : part;
        if (j == std::string::npos) return out;
        out += ':';
        i = j + 1;
    }
}

std::vector<std::string> split(const std::string& s, char at) {
    std::vector<std::string> out;
    std::size_t i = 0;
    for (;;) {
        const std::size_t j = s.find(at, i);
        out.push_back(s.substr(i, j - i));
        if (j == std::string::npos) return out;
        i = j + 1;
    }
}

// A mapping's directory as the drives take it: absolute from the working directory, with
// "." and empty components dropped and ".." kept as written.
std::string absolute(const std::string& dir) {
    const std::string path = (!dir.empty() && dir[0] == '/') ? dir : cwd + "/" + dir;
    std::string out;
    for (const std::string& part : split(path, '/'))
        if (!part.empty() && part != ".") out += "/" + part;
    return out.empty() ? "/" : out;
}

bool isDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::string trimmedSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

bool dosForm(const std::string& v) {
    return v.size() >= 2 && ((v[0] >= 'A' && v[0] <= 'Z') || (v[0] >= 'a' && v[0] <= 'z')) &&
           v[1] == ':';
}

// The drive whose folder holds a host place most closely; 0 when none does.
int closestDrive(const std::string& place) {
    int best = 0;
    std::size_t length = 0;
    for (int d = 1; d <= 26; ++d) {
        if (!vlm::dos::driveValid(d)) continue;
        std::error_code ec;
        const fs::path root = fs::canonical(vlm::dos::hostRoot(d), ec);
        if (ec || !within(place, root.string())) continue;
        if (best == 0 || root.string().size() > length) {
            best = d;
            length = root.string().size();
        }
    }
    return best;
}

// A DOS path names `host`: on the drive that holds it most closely, by DOS names.
void checkDosPath(const std::string& dos, const std::string& host, const char* what) {
    if (!dosForm(dos) || dos[0] < 'A' || dos[0] > 'Z' || dos.size() < 3 || dos[2] != '\\')
        finding("a translated path not in DOS form:", std::string(what) + " " + dos);
    const int drive = dos[0] - 'A' + 1;
    const std::string place = trimmedSlash(realPlace(absolute(host)));
    if (closestDrive(place) != drive)
        finding("a translated path on another drive:", std::string(what) + " " + dos);
    std::string rebuilt = vlm::dos::hostRoot(drive);
    if (dos.size() > 3) {
        for (const std::string& name : split(dos.substr(3), '\\')) {
            if (!vlm::dos::detail::validName(name, true))
                finding("a translated path with no DOS name in it:", dos);
            rebuilt += "/" + vlm::dos::hostSpelling(name);
        }
    }
    if (trimmedSlash(realPlace(rebuilt)) != place)
        finding("a translated path names another place:", std::string(what) + " " + dos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    enterScratch();
    const unsigned set = data[0] | (data[1] << 8);
    const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::vector<std::string> fields = split(rest, '\0');
    std::vector<std::string> values(kVariables);
    std::vector<bool> present(kVariables, false);
    std::size_t next = 0;
    for (int i = 0; i < kVariables; ++i) {
        if (!(set & (1u << i))) {
            ::unsetenv(kNames[i]);
            continue;
        }
        present[i] = true;
        values[i] = rooted(next < fields.size() ? fields[next] : "");
        ++next;
        ::setenv(kNames[i], values[i].c_str(), 1);
    }
    vlm::dos::initDrives();

    // The drive table.
    const bool anyMapping = present[0] || present[1] || present[2];
    for (int d = 1; d <= 26; ++d) {
        int variable = -1;
        for (int i = 0; i < 3; ++i)
            if (kDriveLetters[i] == d) variable = i;
        std::vector<std::string> disks;
        if (anyMapping) {
            if (variable >= 0 && present[variable])
                for (const std::string& part : split(values[variable], ':'))
                    if (!part.empty()) disks.push_back(absolute(part));
        } else if (d == 1) {
            disks.push_back(cwd);
        } else if (d == 3) {
            const std::string& xdg = values[9];
            const std::string& home = values[8];
            if (present[9] && !xdg.empty() && xdg[0] == '/') {
                if (isDirectory(xdg)) disks.push_back(absolute(xdg + "/vlmsetup/c"));
            } else if (present[8] && !home.empty() && home[0] == '/') {
                if (isDirectory(home)) disks.push_back(absolute(home + "/.local/share/vlmsetup/c"));
            }
        }
        if (vlm::dos::driveValid(d) != !disks.empty())
            finding("another set of drives; drive", std::string(1, static_cast<char>('A' + d - 1)));
        if (disks.empty()) continue;
        if (vlm::dos::diskCount(d) != static_cast<int>(disks.size()))
            finding("another number of disks in", std::string(1, static_cast<char>('A' + d - 1)));
        if (vlm::dos::hostRoot(d) != disks[0])
            finding("another first disk:", vlm::dos::hostRoot(d));
    }

    // The problems of the set-up.
    bool sizeProblem = false, sizeMaybe = false;
    if (present[3]) {
        const std::string& v = values[3];
        const bool digits = !v.empty() && v.find_first_not_of("0123456789") == std::string::npos;
        const std::size_t first = digits ? v.find_first_not_of('0') : 0;
        const std::size_t significant = first == std::string::npos ? 0 : v.size() - first;
        sizeProblem = !digits;
        sizeMaybe = digits && significant > 17; // beyond 10^17 a refusal may be right
    }
    const bool cProblem = !anyMapping && !vlm::dos::driveValid(3);
    const std::vector<std::string> problems = vlm::dos::driveSetupProblems();
    bool sawSize = false, sawC = false;
    for (const std::string& p : problems) {
        if (p.rfind("VLMSETUP_DRIVE_SIZE_C=", 0) == 0)
            sawSize = true;
        else if (p.rfind("drive C: has no folder: ", 0) == 0)
            sawC = true;
        else
            finding("an unknown problem:", p);
    }
    if ((sawSize != sizeProblem && !sizeMaybe) || sawC != cProblem ||
        problems.size() != static_cast<std::size_t>(sawSize) + sawC)
        finding("other problems of the set-up");

    // The current drive.
    const std::string here = trimmedSlash(realPlace(cwd));
    int expected = closestDrive(here);
    if (expected == 0) {
        expected = 1;
        if (!vlm::dos::driveValid(1))
            for (int d = 26; d >= 1; --d)
                if (vlm::dos::driveValid(d)) expected = d;
    }
    if (vlm::dos::currentDrive() != expected) finding("another current drive");

    // TEMP, TMP and INIT.
    for (int i : {4, 5, 7}) {
        std::string value;
        const bool got = vlm::dos::getEnv(kNames[i], value);
        const std::string& v = values[i];
        if (!present[i] || v.empty()) {
            if (got) finding("an unset or empty variable is read:", kNames[i]);
            continue;
        }
        if (dosForm(v)) {
            if (!got || value != v) finding("a DOS-form value is not kept:", kNames[i]);
            continue;
        }
        const std::string dos = vlm::dos::dosPathOf(v);
        if (got != !dos.empty() || (got && value != dos))
            finding("another translation of", kNames[i]);
        if (got) checkDosPath(value, v, kNames[i]);
    }
    // PATH.
    {
        std::string value;
        const bool got = vlm::dos::getEnv("PATH", value);
        const std::string& v = values[6];
        std::string expect;
        if (present[6] && dosForm(v)) {
            expect = v;
        } else if (present[6]) {
            for (const std::string& element : split(v, ':')) {
                if (element.empty()) continue;
                const std::string dos = vlm::dos::dosPathOf(element);
                if (dos.empty() || dos.find(';') != std::string::npos) continue;
                checkDosPath(dos, element, "PATH");
                expect += (expect.empty() ? "" : ";") + dos;
            }
        }
        if (got != !expect.empty() || (got && value != expect)) finding("another PATH:", value);
    }
    // Names in any case; nothing else is read.
    std::string a, b;
    const bool upperTemp = vlm::dos::getEnv("TEMP", a);
    if (vlm::dos::getEnv("temp", b) != upperTemp || a != b) finding("TEMP read by case");
    for (const char* other : {"HOME", "XDG_DATA_HOME", "VLMSETUP_DRIVE_A", "TEMPX", ""})
        if (vlm::dos::getEnv(other, a)) finding("another variable read:", other);
    leaveScratch();
    return 0;
}
