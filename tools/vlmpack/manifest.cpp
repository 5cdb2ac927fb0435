/*
 * Reads a text manifest line by line into a tree of disks, archives and members, checking each
 * line as it comes. parseManifest opens the file and hands it to a ManifestReader, which splits a
 * line into words and finds the handler for the first one in a table. The source, version and time
 * lines change settings that later member lines pick up, while archive and member lines attach to
 * the last disk or archive added, so the order of lines matters. The first refused line ends the
 * reading with the error set.
 */
#include "manifest.h"

#include "archive/archive.h"
#include "archive/member_name.h"
#include "host_files.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace vlm::pack {

namespace {

// Splits a line into words; a word in double quotes may hold blanks. A '#' outside quotes
// starts a comment.
bool splitWords(const std::string& line, std::vector<std::string>& words) {
    // The reader passes the same vector for each line, so the words of the line before must go
    // first.
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            // There is no escape for a quote, so a quoted word ends at the very next one. An empty
            // pair of quotes still gives a word, an empty one.
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string::npos) return false;
            words.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            // Only a blank ends an unquoted word, so a '#' or a quote inside it is kept: a#b is
            // one word, while a #b gives just a.
            std::size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
                ++end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

bool parseNumber(const std::string& text, std::uint64_t max, std::uint64_t& value) {
    // strtoull accepts a sign and turns a negative number into a large unsigned one, so a leading
    // sign is refused first.
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success; a value left from an
    // earlier call would refuse a good number.
    errno = 0;
    // Base 0 takes the base from the prefix: 16 and 0x10 both give 16, but 010 is octal and gives
    // 8.
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v > max) return false;
    value = v;
    return true;
}

bool validArchiveFileName(const std::string& name) {
    // A plain DOS 8.3 name ending in .vlm, so that the installer's search finds it.
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos || dot == 0 || dot > 8) return false;
    // The split is at the first dot, so a second dot lands in the extension and is refused:
    // a.b.vlm leaves b.vlm here.
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != "vlm") return false;
    for (std::size_t i = 0; i < dot; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '$') return false;
    }
    return true;
}

// Gives the member name used when the manifest names none: bin/setup.exe becomes BIN\SETUP.EXE.
std::string dosNameOf(const std::string& hostPath) {
    std::string name;
    for (char c : hostPath) {
        name.push_back(c == '/' ? '\\'
                                : static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return name;
}

// The first component of a member name (code page 437 bytes) that is not an 8.3 DOS name as
// it stands, or "" when every one is: the installer would read such a name differently.
std::string firstNonDosPart(const std::string& name) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find('\\', start);
        // For the last component end is npos, and substr cuts the huge count down to what is left
        // of the name.
        const std::string part = name.substr(start, end - start);
        if (!dos::isDosName(part)) return part;
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

} // namespace

// The result is written only once the text is accepted, so a refused text leaves the caller's
// earlier time as it was.
bool parseTime(const std::string& text, TimeSpec& time) {
    if (text == "file") {
        time = TimeSpec{};
        return true;
    }
    if (!text.empty() && text[0] == '@') {
        char* end = nullptr;
        const long long v = std::strtoll(text.c_str() + 1, &end, 10);
        // A lone '@' leaves end at the terminator, just as a good number does, so the size test is
        // what refuses it. A number too large for long long is clamped by strtoll and then fails
        // the range test.
        if (text.size() < 2 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
        time.fromFile = false;
        time.value = v;
        return true;
    }
    dos::DateTime when;
    char tail = 0;
    // The closing %c matches only when something follows the seconds, so 6 fields mean a full
    // match and 7 mean trailing text. A text ending in 10:20:30x gives 7, and the date-only scan
    // below then refuses it as well.
    int fields = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &when.year, &when.month,
                             &when.day, &when.hour, &when.minute, &when.second, &tail);
    if (fields != 6) {
        // A date alone stands for midnight.
        when.hour = when.minute = when.second = 0;
        fields =
            std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &when.year, &when.month, &when.day, &tail);
        // A time cut short, such as T10:20 after the date, does not pass as a date: its 'T' is
        // taken by %c and makes a fourth field.
        if (fields != 3) return false;
    }
    // %d also accepts a sign, so a field can scan as negative and the lower bounds are needed too.
    if (when.month < 1 || when.month > 12 || when.day < 1 || when.day > 31 || when.hour > 23 ||
        when.minute > 59 || when.second > 59 || when.hour < 0 || when.minute < 0 || when.second < 0)
        return false;
    const std::int64_t value = modificationTimeOf(when);
    // MemberJob carries the time in 32 signed bits, so a date beyond that range is refused here
    // instead of being cut later.
    if (value < INT32_MIN || value > INT32_MAX) return false;
    time.fromFile = false;
    time.value = value;
    return true;
}

namespace {

using Words = std::vector<std::string>;

// One reading of a manifest: the statements seen so far and what they set for the lines
// that follow. Each statement word has its handler; a handler that refuses the line sets
// the error and answers false.
class ManifestReader {
  public:
    // The path, manifest and error are held by reference and must outlive the reader. source_ is
    // copied from manifestDir_, which therefore has to stay declared before it.
    ManifestReader(const std::string& path, Manifest& manifest, std::string& error)
        : path_(path), manifest_(manifest), error_(error), manifestDir_(directoryOf(path)),
          source_(manifestDir_) {}

    bool read(std::istream& in);

  private:
    using Handler = bool (ManifestReader::*)(const Words& w, const std::string& line);
    // Pairs a statement word with its handler. Handlers get the raw line besides the words because
    // notice keeps its text unsplit.
    struct Statement {
        const char* word;
        Handler handle;
    };
    static const Statement kStatements[];

    bool statement(const Words& w, const std::string& line);
    bool source(const Words& w, const std::string& line);
    bool version(const Words& w, const std::string& line);
    bool time(const Words& w, const std::string& line);
    bool disk(const Words& w, const std::string& line);
    bool notice(const Words& w, const std::string& line);
    bool archive(const Words& w, const std::string& line);
    bool member(const Words& w, const std::string& line);

    bool archiveName(const Words& w, ManifestArchive& archive, std::size_t& next);
    bool archiveSettings(const Words& w, std::size_t i, ManifestArchive& archive, bool& haveNumber);
    bool addArchive(const ManifestArchive& archive, bool haveNumber);
    bool memberSettings(const Words& w, std::size_t i, ManifestMember& member);
    bool takeMemberName(const std::string& name, ManifestMember& member);

    // Returns false so that a handler can report and leave in one statement.
    bool fail(const std::string& why) {
        error_ = path_ + ":" + std::to_string(lineNumber_) + ": " + why;
        return false;
    }

    const std::string& path_;
    Manifest& manifest_;
    std::string& error_;
    const std::string manifestDir_;
    // The directory for relative member paths; until the first source line it is the manifest's
    // own.
    std::string source_;
    std::uint32_t version_ = 0;
    TimeSpec time_;
    bool haveReadme_ = false;
    // Archive numbers taken so far on all disks, the readme archive's left out.
    std::set<unsigned> numbers_;
    std::set<int> diskNumbers_;
    int lineNumber_ = 0;
};

// readme and archive share one handler, which tells them apart by the first word.
const ManifestReader::Statement ManifestReader::kStatements[] = {
    {"source", &ManifestReader::source},   {"version", &ManifestReader::version},
    {"time", &ManifestReader::time},       {"disk", &ManifestReader::disk},
    {"notice", &ManifestReader::notice},   {"readme", &ManifestReader::archive},
    {"archive", &ManifestReader::archive}, {"member", &ManifestReader::member},
};

bool ManifestReader::read(std::istream& in) {
    std::string line;
    Words w;
    while (std::getline(in, line)) {
        ++lineNumber_;
        if (!splitWords(line, w)) return fail("unclosed quote");
        // Blank and comment lines give no words and are passed over, but they have been counted,
        // so line numbers in errors match the file.
        if (!w.empty() && !statement(w, line)) return false;
    }
    if (manifest_.disks.empty()) {
        lineNumber_ = 0;
        return fail("no disk in the manifest");
    }
    return true;
}

bool ManifestReader::statement(const Words& w, const std::string& line) {
    for (const Statement& s : kStatements)
        if (w[0] == s.word) return (this->*s.handle)(w, line);
    return fail("unknown statement '" + w[0] + "'");
}

bool ManifestReader::source(const Words& w, const std::string&) {
    if (w.size() != 2) return fail("source takes one directory");
    // A relative directory is joined to the manifest's directory, not to the source before it:
    // source a and then source b select b beside a, not b inside a.
    source_ = w[1].size() && w[1][0] == '/' ? w[1] : joinPath(manifestDir_, w[1]);
    return true;
}

bool ManifestReader::version(const Words& w, const std::string&) {
    std::uint64_t v = 0;
    if (w.size() != 2 || !parseNumber(w[1], 0xFFFFFFFFull, v))
        return fail("version takes a number from 0 to 4294967295");
    version_ = static_cast<std::uint32_t>(v);
    return true;
}

bool ManifestReader::time(const Words& w, const std::string&) {
    if (w.size() != 2 || !parseTime(w[1], time_))
        return fail("time takes YYYY-MM-DDTHH:MM:SS, YYYY-MM-DD, @SECONDS or file");
    return true;
}

bool ManifestReader::disk(const Words& w, const std::string&) {
    std::uint64_t n = 0;
    if (w.size() != 2 || !parseNumber(w[1], 99, n) || n == 0)
        return fail("disk takes a number from 1 to 99");
    // insert reports whether the number was new. Disks may come in any order of number, and the
    // list keeps the order of the file.
    if (!diskNumbers_.insert(static_cast<int>(n)).second)
        return fail("disk " + w[1] + " appears twice");
    ManifestDisk disk;
    disk.number = static_cast<int>(n);
    disk.line = lineNumber_;
    manifest_.disks.push_back(disk);
    return true;
}

// The rest of the line after the word, blanks and a carriage return trimmed, joins the
// disk's notice (one space between lines).
bool ManifestReader::notice(const Words&, const std::string& line) {
    if (manifest_.disks.empty()) return fail("notice before the first disk");
    // 6 is the length of the word notice. Since the text comes from the raw line, quotes and a '#'
    // stay in it as written, though splitWords has already refused a line with an unclosed quote.
    const std::size_t at = line.find("notice") + 6;
    std::string text = line.substr(at);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.erase(0, 1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
    std::string bytes;
    if (!toCp437(text, bytes)) return fail("notice text has characters outside code page 437");
    std::string& notice = manifest_.disks.back().notice;
    if (!notice.empty()) notice += ' ';
    notice += bytes;
    return true;
}

// "readme" and "archive NAME", then settings in pairs.
bool ManifestReader::archive(const Words& w, const std::string&) {
    if (manifest_.disks.empty()) return fail(w[0] + " before the first disk");
    ManifestArchive archive;
    archive.line = lineNumber_;
    std::size_t next = 1;
    if (!archiveName(w, archive, next)) return false;
    // The readme archive may go without a number, so it counts as having one from the start.
    bool haveNumber = archive.readme;
    if (!archiveSettings(w, next, archive, haveNumber)) return false;
    return addArchive(archive, haveNumber);
}

// Sets the file name and leaves next at the first setting: it stays 1 after readme and becomes 2
// after archive NAME.
bool ManifestReader::archiveName(const Words& w, ManifestArchive& archive, std::size_t& next) {
    if (w[0] == "readme") {
        // The flag lives as long as the reader, so one readme archive is allowed in the whole
        // manifest, not one per disk.
        if (haveReadme_) return fail("a second readme archive");
        haveReadme_ = true;
        archive.readme = true;
        archive.fileName = "readme.z";
        return true;
    }
    if (w.size() < 2) return fail("archive takes a file name");
    archive.fileName = w[1];
    if (!validArchiveFileName(archive.fileName))
        return fail("archive name '" + archive.fileName +
                    "' is not a DOS name of the form NAME.vlm");
    next = 2;
    return true;
}

// Takes name and value pairs from word i on. In archive A.vlm number 3 mask 0x10, i is 2 for the
// number and 4 for the mask, which becomes 16. A setting given twice keeps its last value.
bool ManifestReader::archiveSettings(const Words& w, std::size_t i, ManifestArchive& archive,
                                     bool& haveNumber) {
    for (; i < w.size(); i += 2) {
        if (i + 1 >= w.size()) return fail("'" + w[i] + "' needs a value");
        std::uint64_t v = 0;
        if (w[i] == "number") {
            if (!parseNumber(w[i + 1], 65535, v)) return fail("number takes 0 to 65535");
            archive.number = static_cast<std::uint16_t>(v);
            haveNumber = true;
        } else if (w[i] == "mask") {
            if (!parseNumber(w[i + 1], 0xFFFFFFFFull, v)) return fail("mask takes a 32-bit number");
            archive.optionMask = static_cast<std::uint32_t>(v);
        } else {
            return fail("unknown archive setting '" + w[i] + "'");
        }
    }
    return true;
}

bool ManifestReader::addArchive(const ManifestArchive& archive, bool haveNumber) {
    if (!haveNumber) return fail("archive " + archive.fileName + " needs a number");
    // Numbers must differ across all disks, file names only within one disk. The readme archive is
    // left out, so its default number 0 does not clash with an archive numbered 0.
    if (!archive.readme && !numbers_.insert(archive.number).second)
        return fail("archive number " + std::to_string(archive.number) + " used twice");
    for (const ManifestArchive& a : manifest_.disks.back().archives)
        if (a.fileName == archive.fileName)
            return fail("two archives named " + archive.fileName + " on one disk");
    manifest_.disks.back().archives.push_back(archive);
    return true;
}

// "member HOSTFILE [DOSNAME]", then settings in pairs; the version and time default to the
// last version and time statements.
bool ManifestReader::member(const Words& w, const std::string&) {
    // A new disk starts without archives, so a member right after a disk line is refused even when
    // an earlier disk had some.
    if (manifest_.disks.empty() || manifest_.disks.back().archives.empty())
        return fail("member outside an archive");
    if (w.size() < 2) return fail("member takes a host file");
    ManifestMember member;
    member.line = lineNumber_;
    member.hostPath = w[1][0] == '/' ? w[1] : joinPath(source_, w[1]);
    member.versionStamp = version_;
    member.time = time_;
    // The default name comes from the word as written, not from the joined path, so the source
    // directory stays out of it: with source /src, bin/a.exe is stored as BIN\A.EXE.
    std::string name = dosNameOf(w[1]);
    std::size_t i = 2;
    // The third word is a name unless it is a setting word. member a.txt version 2 keeps the name
    // A.TXT and has its settings at word 2; with B.TXT in between they begin at word 3.
    if (w.size() > 2 && w[2] != "version" && w[2] != "time") {
        name = w[2];
        i = 3;
    }
    // The member joins the archive only after both its settings and its name have passed.
    if (!memberSettings(w, i, member) || !takeMemberName(name, member)) return false;
    manifest_.disks.back().archives.back().members.push_back(member);
    return true;
}

// Works on the member's own copies of the version and time, so a setting here does not carry over
// to the next member line.
bool ManifestReader::memberSettings(const Words& w, std::size_t i, ManifestMember& member) {
    for (; i < w.size(); i += 2) {
        if (i + 1 >= w.size()) return fail("'" + w[i] + "' needs a value");
        std::uint64_t v = 0;
        if (w[i] == "version") {
            if (!parseNumber(w[i + 1], 0xFFFFFFFFull, v)) return fail("bad version");
            member.versionStamp = static_cast<std::uint32_t>(v);
        } else if (w[i] == "time") {
            if (!parseTime(w[i + 1], member.time)) return fail("bad time '" + w[i + 1] + "'");
        } else {
            return fail("unknown member setting '" + w[i] + "'");
        }
    }
    return true;
}

// The DOS name in code page 437, as the installer's own check of member names accepts it.
bool ManifestReader::takeMemberName(const std::string& name, ManifestMember& member) {
    // Conversion comes first because the checks below, the length limit included, work on code
    // page bytes.
    if (!toCp437(name, member.dosName))
        return fail("member name '" + name + "' has characters outside code page 437");
    const auto* bytes = reinterpret_cast<const unsigned char*>(member.dosName.c_str());
    const NameCheck check =
        vlm::checkMemberName(bytes, static_cast<int>(member.dosName.size()) + 1);
    if (check != NameCheck::Ok)
        return fail("member name '" + name + "' refused: " + nameCheckText(check));
    // The terminating zero counts towards kMaxNameBytes as well.
    if (member.dosName.size() + 1 > static_cast<std::size_t>(kMaxNameBytes))
        return fail("member name '" + name + "' is longer than 48 bytes");
    const std::string part = firstNonDosPart(member.dosName);
    if (!part.empty())
        return fail("member name '" + name + "' refused: '" +
                    cp437Text(reinterpret_cast<const unsigned char*>(part.data()), part.size()) +
                    "' is not an 8.3 DOS name");
    return true;
}

} // namespace

bool parseManifest(const std::string& path, Manifest& manifest, std::string& error) {
    // The host's reason when the file cannot be read at all.
    struct stat st {};
    // Opening a directory for reading can succeed and then give no lines, which would be reported
    // as a manifest without disks, so it is caught here.
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        error = "cannot read the manifest " + path + ": " +
                (S_ISDIR(st.st_mode) ? "Is a directory" : std::strerror(errno));
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        // A failed ifstream need not set errno; EIO then stands in, so the message does not end in
        // a text for success.
        error = "cannot read the manifest " + path + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    // Cleared only once the file is open: before that a failure leaves the caller's manifest
    // alone, while a refused line leaves it partly filled.
    manifest = Manifest{};
    return ManifestReader(path, manifest, error).read(in);
}

} // namespace vlm::pack
