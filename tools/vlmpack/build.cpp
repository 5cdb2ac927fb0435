// vlmpack build: the master disk set of a manifest.
#include "commands.h"
#include "host_files.h"
#include "manifest.h"

#include "install/archive.h"
#include "install/member_writer.h"

#include <cstdio>

namespace vlm::pack {

namespace {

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

bool buildArchive(const ManifestArchive& archive, const std::string& path) {
    Bytes out;
    appendArchiveHeader(archive.optionMask, archive.number, out);
    for (const ManifestMember& m : archive.members) {
        Bytes data;
        std::string error;
        if (!readWholeFile(m.hostPath, data, error)) {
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
        const MemberBuild result =
            appendMemberRecord(m.dosName.c_str(), m.versionStamp, static_cast<std::int32_t>(time),
                               data.data(), data.size(), out);
        if (result == MemberBuild::SizeNotStorable) {
            std::fprintf(stderr,
                         "vlmpack: %s (manifest line %d) cannot be stored: a member of %zu bytes "
                         "%s\n",
                         m.hostPath.c_str(), m.line, data.size(),
                         data.size() == kEndOfMembersSize ? "would read as the end of the list"
                                                          : "is too large");
            return false;
        }
        if (result != MemberBuild::Ok) {
            std::fprintf(stderr, "vlmpack: bad member name on manifest line %d\n", m.line);
            return false;
        }
    }
    appendEndRecord(out);
    std::string error;
    if (!writeWholeFile(path, out, error)) {
        std::fprintf(stderr, "vlmpack: cannot write %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    std::printf("%s: %zu members, %zu bytes\n", path.c_str(), archive.members.size(), out.size());
    return true;
}

} // namespace

int buildCommand(const char* manifestPath, const char* outDir) {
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
            if (!buildArchive(archive, joinPath(dir, archive.fileName))) return 1;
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
    return 0;
}

} // namespace vlm::pack
