// vlmpack build: the master disk set of a manifest.
#include "archive_file.h"
#include "commands.h"
#include "host_files.h"
#include "images.h"
#include "manifest.h"

#include "install/archive.h"
#include "install/member_writer.h"

#include <cstdio>

namespace vlm::pack {

namespace {

// Member files are read and compressed a piece of this size at a time.
constexpr std::size_t kReadPiece = 1u << 16;

// The installer shows a notice of 1 to 199 bytes, the last of which it never shows, wrapped
// at 33 columns into at most 7 lines. True when the text would be shown.
bool noticeFits(const std::string& text) {
    std::string t = text + '\n';
    if (t.size() > 199) return false;
    t.back() = '\0';
    int column = 0, breaks = 0;
    for (std::size_t i = 0; i < t.size() && t[i] != '\0'; ++i) {
        if (t[i] == '\n') t[i] = ' ';
        if (column == 33) {
            std::size_t j = i;
            while (j > 0 && t[j] != ' ') --j;
            if (j == 0) return false;
            t[j] = '\n';
            if (++breaks == 7) return false;
            column = 0;
            i = j;
            continue;
        }
        ++column;
    }
    return true;
}

// Compresses one member file into the archive as it is read.
bool writeMember(const ManifestMember& m, LzhufParse parse, ArchiveFileWriter& out) {
    MemberFileReader file;
    std::uint64_t size = 0;
    std::string error;
    if (!file.open(m.hostPath, size, error)) {
        std::fprintf(stderr, "vlmpack: cannot read member file %s (manifest line %d): %s\n",
                     m.hostPath.c_str(), m.line, error.c_str());
        return false;
    }
    std::int64_t time = m.time.value;
    if (m.time.fromFile) {
        dos::DateTime when;
        if (!fileDateTime(m.hostPath, when)) {
            std::fprintf(stderr, "vlmpack: cannot read the time of %s\n", m.hostPath.c_str());
            return false;
        }
        time = modificationTimeOf(when);
    }
    const std::uint64_t start = out.position();
    MemberRecordWriter writer(out, parse);
    MemberBuild result =
        writer.begin(m.dosName.c_str(), m.versionStamp, static_cast<std::int32_t>(time), size);
    if (result == MemberBuild::SizeNotStorable) {
        std::fprintf(stderr,
                     "vlmpack: %s (manifest line %d) cannot be stored: a member of %llu bytes "
                     "%s\n",
                     m.hostPath.c_str(), m.line, static_cast<unsigned long long>(size),
                     size == kEndOfMembersSize ? "would read as the end of the list"
                                               : "is too large");
        return false;
    }
    if (result != MemberBuild::Ok) {
        std::fprintf(stderr, "vlmpack: bad member name on manifest line %d\n", m.line);
        return false;
    }
    std::vector<unsigned char> buffer(kReadPiece);
    for (;;) {
        std::size_t count = 0;
        if (!file.read(buffer.data(), buffer.size(), count, error)) {
            std::fprintf(stderr, "vlmpack: cannot read member file %s (manifest line %d): %s\n",
                         m.hostPath.c_str(), m.line, error.c_str());
            return false;
        }
        if (count == 0) break;
        writer.write(buffer.data(), count);
    }
    std::uint32_t recordLength = 0;
    result = writer.finish(recordLength);
    if (result == MemberBuild::SizeChanged) {
        std::fprintf(stderr, "vlmpack: %s (manifest line %d) changed size while it was read\n",
                     m.hostPath.c_str(), m.line);
        return false;
    }
    if (result != MemberBuild::Ok) {
        std::fprintf(stderr,
                     "vlmpack: %s (manifest line %d) cannot be stored: its record would be "
                     "4 GiB or more\n",
                     m.hostPath.c_str(), m.line);
        return false;
    }
    out.patch32(start + kRecordLengthOffset, recordLength);
    return true;
}

bool buildArchive(const ManifestArchive& archive, const std::string& path, LzhufParse parse) {
    ArchiveFileWriter out;
    std::string error;
    if (!out.open(path, error)) {
        std::fprintf(stderr, "vlmpack: cannot write %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    Bytes bytes;
    appendArchiveHeader(archive.optionMask, archive.number, bytes);
    out.put(bytes.data(), bytes.size());
    for (const ManifestMember& m : archive.members)
        if (!writeMember(m, parse, out)) {
            out.discard();
            return false;
        }
    bytes.clear();
    appendEndRecord(bytes);
    out.put(bytes.data(), bytes.size());
    const std::uint64_t total = out.position();
    if (!out.close(error)) {
        std::fprintf(stderr, "vlmpack: cannot write %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    std::printf("%s: %zu members, %llu bytes\n", path.c_str(), archive.members.size(),
                static_cast<unsigned long long>(total));
    return true;
}

} // namespace

int buildCommand(const char* manifestPath, const char* outDir, LzhufParse parse, unsigned imageKb) {
    Manifest manifest;
    std::string error;
    if (!parseManifest(manifestPath, manifest, error)) {
        std::fprintf(stderr, "vlmpack: %s\n", error.c_str());
        return 1;
    }
    for (const ManifestDisk& disk : manifest.disks) {
        const std::string dir = joinPath(outDir, "disk" + std::to_string(disk.number));
        if (!makeDirectories(dir, error)) {
            std::fprintf(stderr, "vlmpack: cannot create %s\n", error.c_str());
            return 1;
        }
        for (const ManifestArchive& archive : disk.archives)
            if (!buildArchive(archive, joinPath(dir, archive.fileName), parse)) return 1;
        if (!disk.notice.empty()) {
            if (!noticeFits(disk.notice))
                std::fprintf(stderr,
                             "vlmpack: warning: the notice of disk %d is too long for the "
                             "installer's window (at most 198 bytes in 7 lines of 33) and will "
                             "not be shown\n",
                             disk.number);
            // The installer never shows the last byte of the notice file.
            Bytes text(disk.notice.begin(), disk.notice.end());
            text.push_back('\n');
            if (!writeWholeFile(joinPath(dir, "setup.upd"), text, error)) {
                std::fprintf(stderr, "vlmpack: cannot write %s/setup.upd: %s\n", dir.c_str(),
                             error.c_str());
                return 1;
            }
        }
    }
    // Every disk that does not fit is named, not only the first.
    int status = 0;
    for (const ManifestDisk& disk : manifest.disks) {
        if (imageKb == 0) break;
        const std::string name = "disk" + std::to_string(disk.number);
        if (!writeDiskImage(joinPath(outDir, name), disk.number, imageKb,
                            joinPath(outDir, name + ".img")))
            status = 1;
    }
    return status;
}

} // namespace vlm::pack
