// vlmpack list, test and extract: one walk over an archive's member records.
#include "commands.h"
#include "host_files.h"

#include "install/archive.h"
#include "install/lzhuf.h"
#include "install/member_name.h"
#include "install/version_text.h"
#include "platform/dos.h"
#include "platform/memory.h"
#include "platform/stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vlm::pack {

namespace {

enum class Mode { List, Test, Extract };

constexpr std::size_t kArchiveBuffer = 32768;
constexpr std::size_t kOutputBuffer = 32768;

std::string versionText(std::uint32_t stamp) {
    char text[kVersionTextSize];
    formatVersionText(static_cast<std::uint16_t>(stamp), text);
    return cp437Text(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

std::string memberName(const MemberRecord& r) {
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(r.nameBytes) && r.name[n] != 0) ++n;
    return cp437Text(r.name, n);
}

// The host path below the output directory for a checked member name.
// Its bytes are spelled on the host as the installer spells them (from 0x80 up in UTF-8).
std::string hostRelativePath(const MemberRecord& r) {
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(r.nameBytes) && r.name[n] != 0) ++n;
    std::string path = dos::hostSpelling(std::string(reinterpret_cast<const char*>(r.name), n));
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

class Walk {
  public:
    Walk(const char* archivePath, Mode mode, const char* outDir)
        : archivePath_(archivePath), shown_(archivePath), mode_(mode),
          outDir_(outDir ? outDir : "") {}
    // A test within a disk set: quiet but for the problems, which name the archive as
    // `shown`; what was read goes into `facts`.
    Walk(const char* archivePath, const std::string& shown, ArchiveFacts& facts)
        : archivePath_(archivePath), shown_(shown), mode_(Mode::Test), facts_(&facts),
          prefix_(shown + ": ") {}

    void show(const std::string& shown) { shown_ = shown; }

    int run() {
        int hostError = 0;
        Stream* archive = Stream::openHost(archivePath_, "rb", &hostError);
        if (!archive) {
            if (facts_) {
                bad("", std::string("cannot open: ") + std::strerror(hostError));
                return 1;
            }
            std::fprintf(stderr, "vlmpack: cannot open %s: %s\n", archivePath_,
                         std::strerror(hostError));
            return 1;
        }
        archive->setBuffer(kArchiveBuffer);
        const int status = walk(*archive);
        destroy(archive);
        return status;
    }

  private:
    int walk(Stream& archive) {
        ArchiveHeader header;
        if (!readArchiveHeader(archive, header) || !header.hasMagic()) {
            if (facts_) {
                bad("", "not a distribution archive (no archive header with magic D6 BB AB 01)");
                return 1;
            }
            std::fprintf(stderr,
                         "vlmpack: %s is not a distribution archive (no archive header with "
                         "magic D6 BB AB 01)\n",
                         archivePath_);
            return 1;
        }
        if (facts_) {
            facts_->hasHeader = true;
            facts_->header = header;
        } else {
            std::printf("%s: magic 0x%08X, option mask 0x%08X, archive number %u\n", shown_.c_str(),
                        header.magic, header.optionMask, header.archiveNumber);
        }
        if (mode_ == Mode::List)
            std::printf("%-40s %10s %-8s %-19s %10s\n", "name", "size", "version", "date",
                        "record");
        if (mode_ == Mode::Extract) {
            std::string error;
            if (!makeDirectories(outDir_, error)) {
                std::fprintf(stderr, "vlmpack: cannot create %s\n", error.c_str());
                return 1;
            }
        }
        if (mode_ != Mode::List && !allocateDecoder(decoder_)) {
            std::fprintf(stderr, "vlmpack: out of memory\n");
            return 1;
        }
        const long long length = archive.length();
        int members = 0;
        for (;;) {
            MemberRecord r;
            resetInput(decoder_, archive);
            const MemberRead read = readMemberRecord(archive, length, r);
            if (read == MemberRead::EndOfList) break;
            if (read == MemberRead::NegativeNameLength) {
                bad("member at offset " + std::to_string(r.position), "negative name length");
                break;
            }
            if (read == MemberRead::Truncated) {
                bad("member at offset " + std::to_string(r.position),
                    "truncated archive (ends inside the member header)");
                break;
            }
            ++members;
            const std::string name = memberName(r);
            if (facts_) {
                std::size_t n = 0;
                while (n < static_cast<std::size_t>(r.nameBytes) && r.name[n] != 0) ++n;
                facts_->members.push_back({name,
                                           std::string(reinterpret_cast<const char*>(r.name), n),
                                           r.header.versionStamp, r.headerSumMatches});
            }
            if (!r.headerSumMatches) bad(name, "wrong header sum");
            long long next = r.position + r.header.recordLength;
            if (mode_ == Mode::List) {
                const dos::DateTime t = memberDateTime(r.header.modificationTime);
                std::printf("%-40s %10u %-8s %04d-%02d-%02d %02d:%02d:%02d %10u\n", name.c_str(),
                            r.header.size, versionText(r.header.versionStamp).c_str(), t.year,
                            t.month, t.day, t.hour, t.minute, t.second, r.header.recordLength);
            } else if (r.headerSumMatches) {
                const long long end = expand(r, name);
                if (end >= 0) next = end;
            }
            if (next < r.dataPosition || next > length) {
                bad(name, "record length points outside the archive");
                break;
            }
            archive.seek(next, 0);
        }
        if (mode_ != Mode::List) releaseDecoder(decoder_);
        if (mode_ == Mode::List) std::printf("%d members\n", members);
        if (facts_) return failures_ == 0 ? 0 : 1;
        if (failures_ == 0 && mode_ == Mode::Test) std::printf("%d members, all sound\n", members);
        if (failures_ != 0 && mode_ != Mode::List)
            std::printf("%d bad member%s\n", failures_, failures_ == 1 ? "" : "s");
        return failures_ == 0 ? 0 : 1;
    }

    // Expands one member; returns the position after its data when the data was sound,
    // -1 when the caller should rely on the record length.
    long long expand(const MemberRecord& r, const std::string& name) {
        std::string hostPath;
        Stream* output = nullptr;
        // A name that extract would refuse is a fault of the archive, in test as well.
        const NameCheck check = checkMemberName(r.name, r.nameBytes);
        if (check != NameCheck::Ok) {
            bad(name, std::string("refused: unsafe name (") + nameCheckText(check) + ")");
            return -1;
        }
        if (mode_ == Mode::Extract) {
            const std::string relative = hostRelativePath(r);
            if (passesThroughLink(outDir_, relative)) {
                bad(name, "refused: the path passes through a symbolic link");
                return -1;
            }
            hostPath = joinPath(outDir_, relative);
            std::string error;
            if (!makeDirectories(directoryOf(hostPath), error)) {
                bad(name, "cannot create directory " + error);
                return -1;
            }
            // A file already there is replaced by a new one, never written through another
            // of its names (a hard link); the archive being read is not replaced at all.
            struct stat st {};
            if (::lstat(hostPath.c_str(), &st) == 0) {
                if (Stream::openForReading(st.st_dev, st.st_ino)) {
                    bad(name, "refused: " + hostPath + " is the archive being read");
                    return -1;
                }
                if (::unlink(hostPath.c_str()) != 0) {
                    bad(name, "cannot replace " + hostPath + ": " + std::strerror(errno));
                    return -1;
                }
            }
            int hostError = 0;
            output = Stream::openHost(hostPath.c_str(), "wbx", &hostError);
            if (!output) {
                bad(name,
                    std::string("cannot create ") + hostPath + ": " + std::strerror(hostError));
                return -1;
            }
            output->setBuffer(kOutputBuffer);
        }
        bool sound = true;
        long long end = r.dataPosition;
        if (r.header.size != 0) {
            decoder_.blockSumFailed = 0;
            std::uint32_t count = 0;
            if (output) {
                count = expandMember(decoder_, r.header.size, *output);
            } else {
                NullSink sink;
                count = expandMember(decoder_, r.header.size, sink);
            }
            checkFinalSum(decoder_);
            if (count < r.header.size) {
                bad(name, "truncated archive (the data ends early)");
                sound = false;
            } else if (decoder_.blockSumFailed) {
                bad(name, "wrong block sum or final sum");
                sound = false;
            } else {
                end = decoder_.archive->tell() + (decoder_.storedSum == 0 ? 1 : 0); // the pad byte
            }
            decoder_.blockSumFailed = 0;
        }
        if (output) {
            const bool written = output->close() == 0;
            destroy(output);
            if (sound && !written) {
                bad(name, "cannot write " + hostPath);
                sound = false;
            }
            if (!sound) {
                ::unlink(hostPath.c_str());
            } else {
                setFileDateTime(hostPath, memberDateTime(r.header.modificationTime));
                std::printf("%s\n", hostPath.c_str());
            }
        }
        return sound ? end : -1;
    }

    void bad(const std::string& member, const std::string& why) {
        ++failures_;
        if (facts_) {
            ++facts_->failures;
            std::printf("BAD %s%s%s\n", prefix_.c_str(),
                        member.empty() ? "" : (member + ": ").c_str(), why.c_str());
            return;
        }
        std::printf("BAD %s: %s\n", member.c_str(), why.c_str());
    }

    const char* archivePath_;
    std::string shown_;
    Mode mode_;
    ArchiveFacts* facts_ = nullptr;
    std::string prefix_;
    std::string outDir_;
    int failures_ = 0;
    LzhufDecoder decoder_; // vlmpack's own, apart from the installer's
};

} // namespace

int listCommand(const char* archivePath) {
    return Walk(archivePath, Mode::List, nullptr).run();
}
int listArchive(const std::string& path, const std::string& shown) {
    Walk walk(path.c_str(), Mode::List, nullptr);
    walk.show(shown);
    return walk.run();
}
int testArchive(const std::string& path, const std::string& shown, ArchiveFacts& facts) {
    return Walk(path.c_str(), shown, facts).run();
}
int testCommand(const char* archivePath) {
    return Walk(archivePath, Mode::Test, nullptr).run();
}
int extractCommand(const char* archivePath, const char* outDir) {
    return Walk(archivePath, Mode::Extract, outDir).run();
}

} // namespace vlm::pack
