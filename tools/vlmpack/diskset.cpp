// vlmpack test of a whole disk set, and list of an image: what the installer will need of
// the disks, checked against its built-in archive table.
#include "commands.h"
#include "host_files.h"
#include "images.h"
#include "interrupt.h"

#include "archive/member_name.h"
#include "archive/option_masks.h"
#include "archive/size_tables.h"
#include "archive/version_text.h"
#include "platform/dos/dos.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <memory>
#include <strings.h>
#include <sys/stat.h>

namespace vlm::pack {

namespace {

// Room on the largest floppy, for a disk that is a directory: 2847 clusters of 512 bytes.
constexpr unsigned long long kFloppyRoom = 2847ull * 512;
// Must stay the unit that kFloppyRoom is counted in, since openDisk compares the two sums
// directly.
constexpr unsigned kFloppyCluster = 512;

// One disk of the set: a directory, or an image read in place.
struct Disk {
    std::string argument; // the disk as the user named it
    std::string path;     // where it is read
    std::string root;     // host directory of its files, for a directory
    DiskImage image;      // its volume, for an image
    // For a directory this is what its files leave of kFloppyRoom, and 0 when they exceed it; for
    // an image it is what the volume itself reports.
    unsigned long long freeBytes = 0;

    // A set volume is what tells the two kinds of disk apart: openDisk fills either the image or
    // the root, and both methods choose by it.
    std::vector<std::string> archives() const {
        return image.volume ? archivesOf(image) : archivesOf(root);
    }
    // A place with a volume names a file in the root of that volume, one without is a plain host
    // path; openArchive and archiveLength make the same distinction.
    ArchivePlace place(const std::string& name) const {
        return image.volume ? ArchivePlace(image.volume, name) : ArchivePlace(root + "/" + name);
    }
};

// What testDisk learned of one archive, kept after the disk is done because the readme, table and
// version checks compare archives across the whole set.
struct Archive {
    int disk = 0; // from 1
    std::string shown;
    // Decided by the file name alone, in either case of letters; checkTable leaves such an archive
    // out.
    bool readme = false;
    // The header in here is used only where hasHeader is set.
    ArchiveFacts facts;
};

// Two characters of prefix, eight digits and the terminator make 11 bytes, so the buffer has room
// to spare.
std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// The text is made from the low 16 bits alone, while the number before it is the whole stamp, so
// stamps that differ only above bit 15 can still be told apart in a message.
std::string versionText(std::uint32_t stamp) {
    char text[kVersionTextSize];
    formatVersionText(static_cast<std::uint16_t>(stamp), text);
    return std::to_string(stamp) + " (" + text + ")";
}

// Bytes the regular files of a directory take on a floppy of 512-byte clusters.
unsigned long long floppyBytesOf(const std::string& root) {
    unsigned long long total = 0;
    // A directory that cannot be opened counts as 0 bytes.
    if (DIR* d = ::opendir(root.c_str())) {
        while (dirent* e = ::readdir(d)) {
            struct stat st {};
            const std::string path = root + "/" + e->d_name;
            // The same choice as filesOf makes for an image: names with a leading dot are passed
            // over, and lstat does not follow a symbolic link, so links are not counted either.
            if (e->d_name[0] == '.' || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            // Rounded up to whole clusters: 1 byte takes 512, 513 bytes take 1024, and an empty
            // file takes none.
            total += (static_cast<unsigned long long>(st.st_size) + kFloppyCluster - 1) /
                     kFloppyCluster * kFloppyCluster;
        }
        ::closedir(d);
    }
    return total;
}

// True when every backslash-separated part of a member name is an 8.3 DOS name.
bool dosPathName(const std::string& name) {
    std::size_t i = 0;
    // The bound includes the size itself so that an empty last part is tested too. For "A\B.C" the
    // parts are "A" (i = 0, j = 1) and "B.C" (i = 2, j = 5), and i = 6 ends the loop; "A\" gives
    // "A" and then an empty part.
    while (i <= name.size()) {
        std::size_t j = name.find('\\', i);
        if (j == std::string::npos) j = name.size();
        if (!dos::isDosName(name.substr(i, j - i))) return false;
        i = j + 1;
    }
    return true;
}

// An unsafe name is named by the archive's own test already.
bool nameSafe(const std::string& bytes) {
    return checkMemberName(reinterpret_cast<const unsigned char*>(bytes.data()),
                           static_cast<int>(bytes.size())) == NameCheck::Ok;
}

// The option masks the archive table counts, each with the number of archives it asks
// for: one mask per cell, as the installer's counting rule reads the cells.
std::map<std::uint32_t, int> tableCells() {
    std::map<std::uint32_t, int> cells;
    const auto bit = [](int b) { return std::uint32_t{1} << b; };
    // Cells that ask for nothing are left out, so a mask missing from the map is one the table
    // asks for zero times. Cells that come to the same mask are added up.
    const auto add = [&](std::uint32_t mask, int count) {
        if (count > 0) cells[mask] += count;
    };
    // Row 0 asks by column alone: column c stands for bit c + 1, so column 0 is mask 0x2.
    for (int c = 0; c < kTableColumns; ++c) add(bit(c + 1), archiveTable[0][c]);
    // Rows 1 to 5 stand for bits 7 to 11. Column 0 is the row's bit by itself, without a column
    // bit, and the other columns add bit c + 1: row 2, column 3 is bit 8 with bit 4, mask 0x110.
    for (int r = 1; r <= 5; ++r) {
        add(bit(r + 6), archiveTable[r][0]);
        for (int c = 1; c < kTableColumns; ++c) add(bit(r + 6) | bit(c + 1), archiveTable[r][c]);
    }
    // Row 6 does not follow the column rule: its first four cells pair one of two options with one
    // of two processors.
    add(OPT_DOS16 | SEL_CPU286, archiveTable[6][0]);
    add(OPT_DOS16 | SEL_CPU386, archiveTable[6][1]);
    add(OPT_DEBUGGER | SEL_CPU286, archiveTable[6][2]);
    add(OPT_DEBUGGER | SEL_CPU386, archiveTable[6][3]);
    // From row 7 on there is one row for each model. Here column 0 does add its own bit 1, unlike
    // in rows 1 to 5, so no cell stands for the model bit alone.
    for (int m = 0; m < kModelCount; ++m)
        for (int c = 0; c < kTableColumns; ++c)
            add(bit(kFirstModelBit + m) | bit(c + 1), archiveTable[7 + m][c]);
    return cells;
}

// Works in two stages: openDisk and testDisk gather disks_ and archives_ and report what a disk
// shows by itself, then the three check methods compare across the set. An object is good for one
// run, because the lists and totals are not cleared, and it keeps references to the report and the
// events, which must outlive it.
class DiskSetTest {
  public:
    DiskSetTest(bool directoryRoom, Report& report, const DiskSetEvents& events, unsigned jobs)
        : directoryRoom_(directoryRoom), report_(report), events_(events), jobs_(jobs) {}

    DiskSetTotals run(const std::vector<DiskInput>& inputs) {
        // All disks are opened before the first is tested, so that the lengths of all archives can
        // be added up and the progress has its total from the start.
        for (const DiskInput& d : inputs) openDisk(d);
        std::uint64_t total = 0;
        for (const auto& disk : disks_)
            for (const std::string& name : disk->archives())
                total += archiveLength(disk->place(name));
        report_.progress().start(total);
        // The signal is looked at before each disk here and before each archive in testDisk, so an
        // interrupt waits at most for the archive in hand.
        for (std::size_t d = 0; d < disks_.size() && !interruptSignal(); ++d)
            testDisk(static_cast<int>(d + 1));
        // A check cut short by a signal says nothing of what it did not read.
        if (interruptSignal()) return totals_;
        checkReadme();
        checkTable();
        checkVersions();
        // An interrupted run has returned before this point, so its totals carry only the problems
        // counted so far.
        totals_.disks = disks_.size();
        totals_.archives = archives_.size();
        return totals_;
    }

  private:
    // The one way to report a problem, so that the counts in the totals agree with the problems
    // handed to the caller. Only what testArchive finds inside an archive is passed as damage; the
    // rest counts against the set.
    void problem(const std::string& where, const std::string& what,
                 ProblemKind kind = ProblemKind::Set) {
        ++(kind == ProblemKind::Damage ? totals_.damage : totals_.set);
        events_.problem(kind, where, what);
    }

    void openDisk(const DiskInput& input) {
        auto disk = std::make_unique<Disk>();
        disk->argument = input.shown;
        disk->path = input.path;
        std::string why;
        // Directories are sorted out first; whatever else the path names is tried as an image.
        if (isDirectory(input.path)) {
            disk->root = input.path;
            const unsigned long long used = floppyBytesOf(input.path);
            // The sizes are unsigned, so an overfull directory is set to 0 here instead of
            // wrapping round to a huge number.
            disk->freeBytes = used > kFloppyRoom ? 0 : kFloppyRoom - used;
            // Without directoryRoom_ an overfull directory passes without a word. In both cases
            // the disk is kept and its archives are tested.
            if (used > kFloppyRoom && directoryRoom_)
                problem(input.shown, "its files need " + std::to_string(used) +
                                         " bytes, a 1440 KB floppy has room for " +
                                         std::to_string(kFloppyRoom));
        } else if (openDiskImage(input.path, disk->image, why)) {
            disk->freeBytes = disk->image.volume->freeBytes();
        } else {
            // The disk is reported and gets no place in disks_, and the other disks are still
            // tested.
            problem(input.shown,
                    "neither a disk directory nor a readable FAT disk image (" + why + ")");
            return;
        }
        disks_.push_back(std::move(disk));
    }

    void testDisk(int number) {
        // Disk numbers start at 1, the list at 0.
        const Disk& disk = *disks_[static_cast<std::size_t>(number - 1)];
        const std::vector<std::string> names = disk.archives();
        char line[64];
        std::snprintf(line, sizeof line, ": %zu archive%s, %llu bytes free", names.size(),
                      names.size() == 1 ? "" : "s", disk.freeBytes);
        events_.disk("disk " + std::to_string(number) + ", " + disk.argument + line);
        // Not a reason to stop: the loop below then has nothing to do and the next disk follows.
        if (names.empty()) problem(disk.argument, "no archives (*.vlm) on this disk");
        for (const std::string& name : names) {
            if (interruptSignal()) return;
            Archive a;
            a.disk = number;
            // A colon marks an archive inside an image and a slash one in a directory, as in
            // "a.img:X.VLM" and "a/X.VLM".
            a.shown = disk.argument + (disk.image.volume ? ":" : "/") + name;
            a.readme = ::strcasecmp(name.c_str(), "readme.z") == 0;
            testArchive(disk.place(name), a.shown, a.facts, report_, jobs_);
            // Trouble inside the archive is damage, while a member name that DOS cannot hold,
            // tested next, is a problem of the set: the archive itself may be intact.
            for (const std::string& p : a.facts.problems) problem(a.shown, p, ProblemKind::Damage);
            // The test reads the raw bytes of the name, the message shows m.name. A member without
            // a sound header is skipped, as its name cannot be relied on.
            for (const MemberFacts& m : a.facts.members)
                if (m.headerSound && nameSafe(m.bytes) && !dosPathName(m.bytes))
                    problem(a.shown, m.name + ": not a DOS name (each part a name of at most 8 "
                                              "characters and an extension of at most 3)");
            archives_.push_back(std::move(a));
        }
    }

    void checkReadme() {
        int count = 0;
        for (const Archive& a : archives_) {
            if (!a.readme) continue;
            // Only the first readme archive is judged by its disk; later ones are reported as
            // surplus wherever they are. With one on disk 2 and one on disk 3, the first is in the
            // wrong place and the other is the second.
            if (++count > 1)
                problem(a.shown, "a second readme archive");
            else if (a.disk != 1)
                problem(a.shown, "the installer reads the readme archive from the first disk");
        }
        // The count covers all disks, so a readme archive on disk 2 gives only the message above
        // and not this one as well. With no disk opened there is no front() to name.
        if (count == 0 && !disks_.empty())
            problem(disks_.front()->argument, "no readme archive (readme.z) on the first disk");
    }

    void checkTable() {
        // Both maps point into archives_, which must not grow while they are in use; run calls
        // this only after the last disk has been tested.
        std::map<unsigned, const Archive*> byNumber;
        std::map<std::uint32_t, std::vector<const Archive*>> byMask;
        for (const Archive& a : archives_) {
            // A readme archive is no part of the table, and without a header there is neither a
            // number nor a mask to count.
            if (a.readme || !a.facts.hasHeader) continue;
            const unsigned number = a.facts.header.archiveNumber;
            const std::uint32_t mask = a.facts.header.optionMask;
            // emplace keeps the first holder of a number, and `at` then leads to it, which gives
            // the message the name of the other archive.
            const auto [at, fresh] = byNumber.emplace(number, &a);
            if (!fresh) {
                problem(a.shown, "archive number " + std::to_string(number) +
                                     " is held twice (also by " + at->second->shown + ")");
                // The second holder is not counted under its mask, so it cannot make up for an
                // archive that the table asks for.
                continue;
            }
            // Bit 0 only sends an archive to the Windows directory; the table counts it as
            // the Windows archive it must then be.
            if ((mask & 1u) && !(mask & OPT_WINDOWS))
                problem(a.shown, "option mask " + hex(mask) +
                                     " sends the archive to the Windows directory (bit 0) "
                                     "without the Windows option");
            // Counted without bit 0: masks 0x3 and 0x2 both land under 0x2.
            byMask[mask & ~1u].push_back(&a);
        }
        const std::map<std::uint32_t, int> cells = tableCells();
        for (const auto& [mask, held] : byMask) {
            const auto cell = cells.find(mask);
            const int asked = cell == cells.end() ? 0 : cell->second;
            // The surplus is taken from the end, in disk order: with 1 asked for and 3 held, those
            // at 1 and 2 are reported. A mask the table does not have asks for 0, so all its
            // archives are.
            for (std::size_t i = static_cast<std::size_t>(asked); i < held.size(); ++i) {
                // The mask is named as the archive holds it, and the table's cell it counts
                // in when bit 0 makes them differ.
                const std::uint32_t own = held[i]->facts.header.optionMask;
                const std::string named =
                    hex(own) + (own == mask ? "" : " (counted as " + hex(mask) + ")");
                problem(held[i]->shown,
                        "archive " + std::to_string(held[i]->facts.header.archiveNumber) +
                            " of option mask " + named +
                            " is never asked for by the archive table (it asks for " +
                            std::to_string(asked) + " of that mask, the disks hold " +
                            std::to_string(held.size()) + ")");
            }
        }
        // The opposite direction, for masks held too seldom or not at all. The shortfall belongs
        // to no archive, so it is reported once for each mask against the set: 3 asked for and 1
        // held reads "no disk holds more than 1".
        for (const auto& [mask, asked] : cells) {
            const auto found = byMask.find(mask);
            const int held = found == byMask.end() ? 0 : static_cast<int>(found->second.size());
            if (held < asked)
                problem("disk set", "the archive table asks for " + std::to_string(asked) +
                                        " archive" + (asked == 1 ? "" : "s") + " of option mask " +
                                        hex(mask) + ", no disk holds " +
                                        (held == 0 ? "any" : "more than " + std::to_string(held)));
        }
    }

    void checkVersions() {
        const Archive* first = nullptr;
        std::uint32_t stamp = 0;
        for (const Archive& a : archives_) {
            for (const MemberFacts& m : a.facts.members) {
                if (!m.headerSound) continue;
                // The first member with a sound header, in disk order, sets the stamp that all
                // later ones are measured against, those of readme archives included.
                if (!first) {
                    first = &a;
                    stamp = m.versionStamp;
                } else if (m.versionStamp != stamp) {
                    problem(a.shown, m.name + ": version stamp " + versionText(m.versionStamp) +
                                         " differs from " + versionText(stamp) + " of " +
                                         first->shown);
                    // Leaves the members of this archive only; the next archive is still compared.
                    break; // one line an archive
                }
            }
        }
    }

    // Whether a directory whose files exceed a floppy's room is reported.
    bool directoryRoom_;
    Report& report_;
    const DiskSetEvents& events_;
    unsigned jobs_; // members of an archive expanded at once
    // The disks that could be opened, in the order given; disk number n is at index n - 1.
    std::vector<std::unique_ptr<Disk>> disks_;
    // In disk order, and within a disk in the order of its sorted names; the checks across the set
    // rely on this for which archive comes first.
    std::vector<Archive> archives_;
    DiskSetTotals totals_;
};

} // namespace

// Each call builds its own DiskSetTest, so no disk or count carries over from an earlier one.
DiskSetTotals checkDiskSet(const std::vector<DiskInput>& disks, bool directoryRoom, Report& report,
                           const DiskSetEvents& events, unsigned jobs) {
    return DiskSetTest(directoryRoom, report, events, jobs).run(disks);
}

int testDiskSetCommand(const std::vector<std::string>& disks, Report& report, unsigned jobs) {
    std::vector<DiskInput> inputs;
    // On the command line the name shown and the path read are the same.
    for (const std::string& d : disks) inputs.push_back({d, d});
    DiskSetEvents events;
    events.disk = [&](const std::string& line) { report.info("%s", line.c_str()); };
    // Both kinds of problem print alike; they are told apart only in the totals, which are added
    // together below.
    events.problem = [&](ProblemKind, const std::string& where, const std::string& what) {
        report.result("BAD %s: %s", where.c_str(), what.c_str());
    };
    const DiskSetTotals totals = checkDiskSet(inputs, true, report, events, jobs);
    const int problems = totals.damage + totals.set;
    if (problems == 0) {
        report.info("%zu disk%s, %zu archive%s, all sound", totals.disks,
                    totals.disks == 1 ? "" : "s", totals.archives, totals.archives == 1 ? "" : "s");
        return 0;
    }
    report.result("%d problem%s", problems, problems == 1 ? "" : "s");
    return 1;
}

namespace {

int listImageCommand(const std::string& imagePath, Report& report) {
    DiskImage image;
    std::string why;
    if (!openDiskImage(imagePath, image, why)) {
        report.error("cannot read the disk image %s: %s", imagePath.c_str(), why.c_str());
        return 1;
    }
    // The label is bytes of the image: shown as names are, so that no control byte reaches
    // the terminal.
    const std::string& label = image.volume->label();
    report.result(
        "%s: %s, FAT%d, label \"%s\", %llu bytes free", imagePath.c_str(), image.kind.c_str(),
        image.volume->fatBits(),
        cp437Text(reinterpret_cast<const unsigned char*>(label.data()), label.size()).c_str(),
        static_cast<unsigned long long>(image.volume->freeBytes()));
    int status = 0;
    for (const std::string& name : archivesOf(image)) {
        if (interruptSignal()) break;
        report.result("%s", "");
        // A failed listing sets the status for good, but the archives after it are still listed.
        if (listArchive(ArchivePlace(image.volume, name), imagePath + ":" + name, report) != 0)
            status = 1;
    }
    return status;
}

} // namespace

int listCommand(const std::string& path, Report& report) {
    // The answer comes from opening the file as an image, and listImageCommand then opens it
    // again. Whatever does not open as one is treated as an archive, so a bad path gets its
    // message from listArchive.
    if (isDiskImage(path)) return listImageCommand(path, report);
    return listArchive(path, path, report);
}

} // namespace vlm::pack
