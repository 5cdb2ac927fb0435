// The commands of vlmpack. Each returns the process exit status.
#pragma once

#include "images.h"
#include "report.h"

#include "archive/archive.h"
#include "archive/lzhuf_encoder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vlm::pack {

struct BuildOptions {
    std::string manifestPath;
    std::string outDir;
    LzhufParse parse = kDefaultParse;
    unsigned imageKb = 0;         // not 0: each disk also as OUTDIR/diskN.img of that many KB
    bool allowIncomplete = false; // the disk-set check's problems are warnings
    bool replace = false;         // an OUTDIR with something in it is replaced
    unsigned jobs = 1;            // members compressed at once; 1 on the main thread alone
};
int buildCommand(const BuildOptions& options, Report& report);

int listCommand(const std::string& path, Report& report);
// Test and extract expand `jobs` members at once (1: on the main thread alone), with the
// same output as one job.
int testCommand(const std::string& archivePath, Report& report, unsigned jobs);
int testDiskSetCommand(const std::vector<std::string>& disks, Report& report, unsigned jobs);
// Expands an archive, or every archive of a disk image, into outDir. Without `replace` a
// file that exists there stops the extraction before anything is written.
int extractCommand(const std::string& sourcePath, const std::string& outDir, bool replace,
                   Report& report, unsigned jobs);

// What a test of one archive of a disk set read.
struct MemberFacts {
    std::string name;  // as shown (UTF-8)
    std::string bytes; // the stored name, code page 437
    std::uint32_t versionStamp = 0;
    bool headerSound = false;
    long long position = 0; // of the record in the archive
    bool expanded = false;  // its data was expanded (a sound header and name, a size not 0)
    bool dataSound = false; // and its data and sums were whole
};
struct ArchiveFacts {
    bool hasHeader = false;
    ArchiveHeader header;
    std::vector<MemberFacts> members;
    int failures = 0;
    std::vector<std::string> problems; // "MEMBER: reason", or the reason for the archive
};
// Tests one archive of a disk set, printing nothing; 0 when it is sound.
int testArchive(const ArchivePlace& place, const std::string& shown, ArchiveFacts& facts,
                Report& report, unsigned jobs);
// Lists one archive under the name `shown`.
int listArchive(const ArchivePlace& place, const std::string& shown, Report& report);

// The check of a whole disk set against what the installer will ask for.
struct DiskInput {
    std::string path;  // a disk directory or an image
    std::string shown; // its name in what is printed
};
enum class ProblemKind {
    Damage, // an archive that cannot be read as it is meant to be
    Set,    // the set as a whole: what the installer asks for, numbers, names, room
};
struct DiskSetEvents {
    std::function<void(const std::string& line)> disk; // one line per disk
    std::function<void(ProblemKind kind, const std::string& where, const std::string& what)>
        problem;
};
struct DiskSetTotals {
    std::size_t disks = 0;
    std::size_t archives = 0;
    int damage = 0;
    int set = 0;
};
// With `directoryRoom`, a disk directory whose files do not fit a 1440 KB floppy is a
// problem (a set made as images has had its room checked by the image).
DiskSetTotals checkDiskSet(const std::vector<DiskInput>& disks, bool directoryRoom, Report& report,
                           const DiskSetEvents& events, unsigned jobs);

} // namespace vlm::pack
