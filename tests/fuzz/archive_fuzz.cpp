// libFuzzer target: a whole archive as input, walked twice: as the installer reads it (its
// archive header, then every record through the checks and the expansion that extraction
// uses, up to where extraction would stop: the end of the list, a damaged header, a name it
// refuses, data that fails its sums) and as vlmpack's test reads it. The two walks must
// agree on the header and on every record the installer read: its place, its name, the
// verdict on its header sum and on its data, and where the list ended.
#include "commands.h"
#include "report.h"

#include "archive/archive.h"
#include "archive/lzhuf.h"
#include "archive/member_data.h"
#include "archive/member_name.h"
#include "install/member_reading.h"
#include "platform/memory.h"
#include "platform/stream.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// The fuzz target's own decoder and member data.
vlm::LzhufDecoder decoder;
vlm::MemberData data;

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "archive_fuzz: %s\n", what);
    __builtin_trap();
}

// The input lives in an in-memory file that a Stream opens by its /proc path.
int memoryFile() {
    static int fd = -1;
    if (fd < 0) {
        fd = memfd_create("vlm-fuzz", 0);
        if (fd < 0) finding("no memory file");
        if (!vlm::allocateDecoder(decoder)) finding("no decoder");
    }
    return fd;
}

// One record as the installer's walk met it.
struct InstallerRecord {
    long long position = 0;
    vlm::RecordCheck check = vlm::RecordCheck::EndOfList;
    vlm::MemberRead read = vlm::MemberRead::EndOfList;
    vlm::MemberRecord record;
    bool expanded = false; // a member of non-zero size whose data was expanded
    bool dataSound = false;
};

struct InstallerWalk {
    bool hasMagic = false;
    vlm::ArchiveHeader header;
    std::vector<InstallerRecord> records; // the last one is where the walk stopped
};

// The installer's walk: the header as the installation loop reads it, the records as
// extraction reads them, each member's data expanded (into nothing) as extraction does.
InstallerWalk walkAsInstaller(vlm::Stream& archive) {
    InstallerWalk walk;
    vlm::readArchiveHeaderPart(archive, walk.header);
    walk.hasMagic = walk.header.hasMagic();
    if (!walk.hasMagic) return walk; // "Old file header format": the archive is passed over
    const long long length = archive.length();
    for (int members = 0; members < 1000; ++members) {
        InstallerRecord at;
        at.position = archive.tell();
        at.check = vlm::readCheckedRecord(archive, length, at.record);
        // What the format's reader made of it, for the comparison.
        archive.seek(at.position, 0);
        vlm::MemberRecord again;
        at.read = vlm::readMemberRecord(archive, length, again);
        if (at.check == vlm::RecordCheck::Member || at.check == vlm::RecordCheck::UnsafeName) {
            const vlm::MemberRecord& r = at.record;
            if (r.nameBytes > vlm::kMaxNameBytes || r.dataPosition > length ||
                r.dataEnd < r.dataPosition || r.dataEnd > length)
                finding("a record read outside its archive");
            (void)vlm::memberDateTime(r.header.modificationTime);
        }
        walk.records.push_back(at);
        if (at.check != vlm::RecordCheck::Member) break;
        InstallerRecord& member = walk.records.back();
        decoder.blockSumFailed = 0;
        vlm::NullSink sink;
        const vlm::DataCheck checked =
            vlm::expandCheckedData(decoder, data, archive, member.record, sink);
        member.expanded = member.record.header.size != 0;
        member.dataSound = checked.sound;
        // Data that ended early must count as a checksum failure.
        if (checked.count < member.record.header.size && checked.sound)
            finding("data that ended early passed its sums");
        if (member.expanded && data.position() > member.record.dataEnd)
            finding("the decoder read beyond the record's data");
        decoder.blockSumFailed = 0;
        if (!checked.sound) break; // the rest of the archive is abandoned
        archive.seek(checked.nextRecord, 0);
    }
    return walk;
}

bool sameName(const vlm::MemberRecord& r, const std::string& bytes) {
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(r.nameBytes) && r.name[n] != 0) ++n;
    return bytes == std::string(reinterpret_cast<const char*>(r.name), n);
}

// The installer's walk against vlmpack's test of the same file.
void compare(const InstallerWalk& ours, const vlm::pack::ArchiveFacts& pack, std::size_t size) {
    const bool wholeHeader = size >= static_cast<std::size_t>(vlm::kArchiveHeaderBytes);
    if (pack.hasHeader != (ours.hasMagic && wholeHeader))
        finding("the walks disagree on the archive header");
    if (!pack.hasHeader) return;
    if (pack.header.optionMask != ours.header.optionMask ||
        pack.header.archiveNumber != ours.header.archiveNumber)
        finding("the walks read different archive headers");
    for (std::size_t k = 0; k < ours.records.size(); ++k) {
        const InstallerRecord& at = ours.records[k];
        if (at.read != vlm::MemberRead::Member) {
            // The end of the list or a record that cannot be read: vlmpack stops there too.
            if (pack.members.size() != k) finding("the walks end the list at different places");
            return;
        }
        if (k >= pack.members.size()) finding("vlmpack stopped before a record the installer read");
        const vlm::pack::MemberFacts& theirs = pack.members[k];
        if (theirs.position != at.position) finding("the walks read a record at different places");
        if (!sameName(at.record, theirs.bytes)) finding("the walks read different names");
        if (theirs.headerSound != at.record.headerSumMatches)
            finding("the walks disagree on a header sum");
        if (at.check != vlm::RecordCheck::Member) return; // the installer stops here
        if (theirs.expanded != at.expanded) finding("the walks disagree on a member's data");
        if (at.expanded && theirs.dataSound != at.dataSound)
            finding("the walks disagree on a member's sums");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const int fd = memoryFile();
    if (ftruncate(fd, 0) != 0) return 0;
    if (size && pwrite(fd, bytes, size, 0) != static_cast<ssize_t>(size)) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    vlm::Stream* archive = vlm::Stream::openHost(path.c_str(), "rb");
    if (!archive) return 0;
    const InstallerWalk ours = walkAsInstaller(*archive);
    vlm::destroy(archive);

    vlm::pack::Report report(vlm::pack::Verbosity::Quiet);
    vlm::pack::ArchiveFacts facts;
    vlm::pack::testArchive(path, path, facts, report, 1);
    compare(ours, facts, size);
    // With members expanded on worker threads, the test finds just the same.
    vlm::pack::ArchiveFacts parallel;
    vlm::pack::testArchive(path, path, parallel, report, 3);
    if (parallel.problems != facts.problems || parallel.members.size() != facts.members.size())
        __builtin_trap();
    for (std::size_t i = 0; i < facts.members.size(); ++i) {
        const vlm::pack::MemberFacts& a = facts.members[i];
        const vlm::pack::MemberFacts& b = parallel.members[i];
        if (a.position != b.position || a.expanded != b.expanded || a.dataSound != b.dataSound)
            __builtin_trap();
    }
    return 0;
}
