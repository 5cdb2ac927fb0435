// vlmpack list, test and extract: one walk over an archive's member records.
#include "commands.h"
#include "host_files.h"
#include "images.h"
#include "interrupt.h"
#include "members_ahead.h"

#include "archive/archive.h"
#include "archive/lzhuf.h"
#include "archive/member_data.h"
#include "archive/member_name.h"
#include "archive/version_text.h"
#include "platform/dos/dos.h"
#include "platform/memory.h"
#include "platform/stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vlm::pack {

namespace {

enum class Mode {
    List,    // print the header and one line per member
    Test,    // check every sum and expand into nothing
    Extract, // expand into files
    Plan,    // read the names only: which files of an extraction exist already
};

constexpr std::size_t kArchiveBuffer = 32768;
constexpr std::size_t kOutputBuffer = 32768;
// The progress display is brought up to date every this many calls of the decoder's
// interrupt point (one per 128 bytes written).
constexpr unsigned kTicksPerLook = 64;

std::string versionText(std::uint32_t stamp) {
    char text[kVersionTextSize];
    formatVersionText(static_cast<std::uint16_t>(stamp), text);
    return cp437Text(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

std::size_t nameLength(const MemberRecord& r) {
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(r.nameBytes) && r.name[n] != 0) ++n;
    return n;
}

std::string memberName(const MemberRecord& r) {
    return cp437Text(r.name, nameLength(r));
}

// The host path below the output directory for a checked member name.
// Its bytes are spelled on the host as the installer spells them (from 0x80 up in UTF-8).
std::string hostRelativePath(const MemberRecord& r) {
    std::string path =
        dos::hostSpelling(std::string(reinterpret_cast<const char*>(r.name), nameLength(r)));
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string plural(std::size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Why a file that is no archive is not a disk image either: the image reader's reason.
std::string imageReason(const std::string& path) {
    DiskImage image;
    std::string why;
    return openDiskImage(path, image, why) ? std::string() : why;
}

// A new file beside `finalPath` under a name of its own, so that nothing is ever seen under
// the final name but a whole file.
Stream* openTemporary(const std::string& finalPath, std::string& temporary, int& hostError) {
    static unsigned serial = 0;
    const std::string dir = directoryOf(finalPath);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = joinPath(dir, ".vlmpack-" + std::to_string(::getpid()) + "-" +
                                      std::to_string(++serial) + ".tmp");
        Stream* s = Stream::openHost(temporary.c_str(), "wbx", &hostError);
        if (s || hostError != EEXIST) return s;
    }
    return nullptr;
}

// Puts a finished temporary file in place. Without `replace` an entry already there is
// left as it is and the rename refused.
bool placeFile(const std::string& temporary, const std::string& finalPath, bool replace) {
    if (replace) return ::rename(temporary.c_str(), finalPath.c_str()) == 0;
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, finalPath.c_str(), RENAME_NOREPLACE) ==
        0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that rename: a second name, then the first one goes.
    if (::link(temporary.c_str(), finalPath.c_str()) != 0) return false;
    ::unlink(temporary.c_str());
    return true;
}

class Walk {
  public:
    Walk(Report& report, const ArchivePlace& place, const std::string& shown, Mode mode,
         unsigned jobs = 1)
        : report_(report), progress_(report.progress()), place_(place), shown_(shown), mode_(mode),
          jobs_(jobs) {}

    // Extraction into `dir`; with `replace` files there are replaced.
    void into(const std::string& dir, bool replace) {
        outDir_ = dir;
        replace_ = replace;
    }
    // A test within a disk set: nothing printed; what was read and every problem go into
    // `facts`.
    void collect(ArchiveFacts& facts) { facts_ = &facts; }
    // The files of a planned extraction that exist already.
    const std::vector<std::string>& existing() const { return existing_; }
    // False when the file could not be opened or is no distribution archive (and was named).
    bool hadHeader() const { return hadHeader_; }

    int run() {
        std::string why;
        Stream* archive = openArchive(place_, why, &readFailure_);
        if (!archive) {
            if (facts_) {
                bad("", "cannot open: " + why);
                return 1;
            }
            report_.error("cannot open %s: %s", shown_.c_str(), why.c_str());
            return 1;
        }
        archive->setBuffer(kArchiveBuffer);
        const int status = walk(*archive);
        destroy(archive);
        return status;
    }

  private:
    int walk(Stream& archive) {
        const long long length = archive.length();
        const bool expands = mode_ == Mode::Test || mode_ == Mode::Extract;
        base_ = progress_.done();
        if (expands) progress_.item((mode_ == Mode::Extract ? "expanding " : "testing ") + shown_);
        ArchiveHeader header;
        if (!readArchiveHeader(archive, header) && !readFailure_.empty()) {
            const std::string why = "cannot be read: " + readFailure_;
            readFailure_.clear();
            if (facts_) {
                bad("", why);
                return 1;
            }
            report_.error("%s %s", shown_.c_str(), why.c_str());
            return 1;
        }
        if (!header.hasMagic()) {
            const char* what = "not a distribution archive (no archive header with magic D6 BB "
                               "AB 01)";
            if (facts_) {
                bad("", what);
                return 1;
            }
            const std::string why = place_.volume ? std::string() : imageReason(place_.path);
            if (why.empty())
                report_.error("%s is %s", shown_.c_str(), what);
            else
                report_.error("%s is %s, nor a FAT disk image that can be read (%s)",
                              shown_.c_str(), what, why.c_str());
            return 1;
        }
        hadHeader_ = true;
        if (facts_) {
            facts_->hasHeader = true;
            facts_->header = header;
        } else if (mode_ == Mode::List || mode_ == Mode::Test) {
            report_.result("%s: magic 0x%08X, option mask 0x%08X, archive number %u",
                           shown_.c_str(), header.magic, header.optionMask, header.archiveNumber);
        }
        if (mode_ == Mode::List)
            report_.result("%-40s %10s %-8s %-19s %10s", "name", "size", "version", "date",
                           "record");
        if (mode_ == Mode::Extract) {
            std::string error;
            if (!makeDirectories(outDir_, error)) {
                report_.error("cannot create %s", error.c_str());
                return 1;
            }
        }
        if (expands && !allocateDecoder(decoder_)) {
            report_.error("out of memory");
            return 1;
        }
        if (expands && jobs_ > 1) startAhead();
        std::size_t members = 0;
        long long at = archive.tell(); // where the next record begins
        for (;;) {
            if (interruptSignal()) break;
            MemberRecord r;
            MemberRead read = MemberRead::Member;
            std::unique_ptr<AheadMember> held = ahead_ ? ahead_->take(at) : nullptr;
            if (held) {
                r = held->record;
            } else {
                archive.seek(at, 0);
                read = readMemberRecord(archive, length, r);
            }
            if (ahead_) {
                const long long after = r.position + r.header.recordLength;
                const bool on =
                    read == MemberRead::Member && after >= r.dataPosition && after <= length;
                ahead_->readAhead(archive, length, on ? after : -1, readFailure_);
            }
            if (read == MemberRead::EndOfList || read == MemberRead::FixedPartCut) break;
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
            if (facts_)
                facts_->members.push_back(
                    {name, std::string(reinterpret_cast<const char*>(r.name), nameLength(r)),
                     r.header.versionStamp, r.headerSumMatches, r.position});
            if (!r.headerSumMatches && mode_ != Mode::Plan) bad(name, "wrong header sum");
            long long next = r.position + r.header.recordLength;
            if (mode_ == Mode::List) {
                const dos::DateTime t = memberDateTime(r.header.modificationTime);
                report_.result("%-40s %10u %-8s %04d-%02d-%02d %02d:%02d:%02d %10u", name.c_str(),
                               r.header.size, versionText(r.header.versionStamp).c_str(), t.year,
                               t.month, t.day, t.hour, t.minute, t.second, r.header.recordLength);
            } else if (mode_ == Mode::Plan) {
                plan(r);
            } else if (r.headerSumMatches) {
                const long long end = expand(archive, r, name, held.get());
                if (end >= 0) next = end;
            }
            if (held) ahead_->drop(*held);
            if (next < r.dataPosition || next > length) {
                if (mode_ != Mode::Plan) bad(name, "record length points outside the archive");
                break;
            }
            archive.seek(next, 0);
            at = next;
            if (expands) progress_.at(base_ + static_cast<std::uint64_t>(next));
        }
        ahead_.reset();
        if (expands) progress_.at(base_ + static_cast<std::uint64_t>(length > 0 ? length : 0));
        if (expands) releaseDecoder(decoder_);
        if (mode_ == Mode::List) report_.result("%s", plural(members, "member").c_str());
        if (facts_ || mode_ == Mode::Plan) return failures_ == 0 ? 0 : 1;
        if (failures_ == 0 && mode_ == Mode::Test)
            report_.info("%s, all sound", plural(members, "member").c_str());
        if (failures_ != 0 && mode_ != Mode::List)
            report_.result("%s", plural(static_cast<std::size_t>(failures_), "bad member").c_str());
        return failures_ == 0 ? 0 : 1;
    }

    // Notes the file a member of a safe name would be expanded to, when it exists.
    void plan(const MemberRecord& r) {
        if (!r.headerSumMatches || checkMemberName(r.name, r.nameBytes) != NameCheck::Ok) return;
        const std::string hostPath = joinPath(outDir_, hostRelativePath(r));
        struct stat st {};
        if (::lstat(hostPath.c_str(), &st) == 0) existing_.push_back(hostPath);
    }

    // With several jobs: workers expand the members read ahead.
    void startAhead() {
        auto wanted = [](const MemberRecord& r) {
            return r.headerSumMatches && r.header.size != 0 &&
                   checkMemberName(r.name, r.nameBytes) == NameCheck::Ok;
        };
        MembersAhead::OpenOutput open;
        if (mode_ == Mode::Extract) open = [this](AheadMember& m) { openAhead(m); };
        ahead_ = std::make_unique<MembersAhead>(jobs_, wanted, open);
        if (!ahead_->running()) ahead_.reset();
    }

    // The temporary file of a member read ahead, where its directory is there already and
    // reached through no link; its other checks are made at its turn.
    void openAhead(AheadMember& m) {
        const std::string relative = hostRelativePath(m.record);
        if (passesThroughLink(outDir_, relative)) return;
        m.hostPath = joinPath(outDir_, relative);
        if (!isDirectory(directoryOf(m.hostPath))) return;
        int hostError = 0;
        m.output = openTemporary(m.hostPath, m.temporary, hostError);
        if (m.output) m.output->setBuffer(kOutputBuffer);
    }

    // The host file for a member of a checked name, and the temporary file it is written
    // to; null after naming the member when it cannot be written.
    Stream* openOutput(const MemberRecord& r, const std::string& name, std::string& hostPath,
                       std::string& temporary) {
        if (!checkOutput(r, name, hostPath)) return nullptr;
        int hostError = 0;
        Stream* output = openTemporary(hostPath, temporary, hostError);
        if (!output) {
            bad(name, "cannot create a file in " + directoryOf(hostPath) + ": " +
                          std::strerror(hostError));
            return nullptr;
        }
        output->setBuffer(kOutputBuffer);
        return output;
    }

    // The checks of a member's host file, its directories made; false after naming the
    // member when it cannot be written.
    bool checkOutput(const MemberRecord& r, const std::string& name, std::string& hostPath) {
        const std::string relative = hostRelativePath(r);
        if (passesThroughLink(outDir_, relative)) {
            bad(name, "refused: the path passes through a symbolic link");
            return false;
        }
        hostPath = joinPath(outDir_, relative);
        std::string error;
        if (!makeDirectories(directoryOf(hostPath), error)) {
            bad(name, "cannot create directory " + error);
            return false;
        }
        // A file already there is replaced by a new one, never written through another of
        // its names (a hard link); the archive being read is not replaced at all.
        struct stat st {};
        if (::lstat(hostPath.c_str(), &st) == 0) {
            if (Stream::openForReading(st.st_dev, st.st_ino)) {
                bad(name, "refused: " + hostPath + " is the archive being read");
                return false;
            }
            if (!replace_) {
                bad(name, hostPath + " exists (--force replaces it)");
                return false;
            }
            if (S_ISDIR(st.st_mode)) {
                bad(name, "cannot replace " + hostPath + ": it is a directory");
                return false;
            }
        }
        return true;
    }

    static void tick(void* context) {
        Walk& walk = *static_cast<Walk*>(context);
        if (++walk.ticks_ % kTicksPerLook == 0)
            walk.progress_.at(walk.base_ + static_cast<std::uint64_t>(walk.data_.position()));
    }

    // Expands one member from its data, or takes what a worker made of it (`held`, when
    // its job is with the workers); returns the position after its data when the data was
    // sound, -1 when the caller should rely on the record length.
    long long expand(Stream& archive, const MemberRecord& r, const std::string& name,
                     AheadMember* held) {
        // A name that extract would refuse is a fault of the archive, in test as well.
        const NameCheck check = checkMemberName(r.name, r.nameBytes);
        if (check != NameCheck::Ok) {
            bad(name, std::string("refused: unsafe name (") + nameCheckText(check) + ")");
            return -1;
        }
        if (held && held->submitted) return expanded(archive, r, name, *held);
        std::string hostPath, temporary;
        Stream* output = nullptr;
        if (mode_ == Mode::Extract) {
            output = openOutput(r, name, hostPath, temporary);
            if (!output) return -1;
        }
        archive.seek(r.dataPosition, 0);
        ExpandHooks hooks;
        hooks.interrupt = tick;
        hooks.context = this;
        const ExpandHooks* useHooks = progress_.shown() ? &hooks : nullptr;
        bool sound = true;
        long long end = r.dataPosition;
        if (r.header.size != 0) {
            data_.open(archive, r);
            resetInput(decoder_, data_);
            decoder_.blockSumFailed = 0;
            std::uint32_t count = 0;
            if (output) {
                count = expandMember(decoder_, r.header.size, *output, useHooks);
            } else {
                NullSink sink;
                count = expandMember(decoder_, r.header.size, sink, useHooks);
            }
            checkFinalSum(decoder_);
            sound = judge(archive, r, name, count, data_.end(), decoder_.blockSumFailed != 0);
            if (sound) end = recordAfterData(data_.position(), decoder_.storedSum);
            decoder_.blockSumFailed = 0;
        }
        return finish(output, name, hostPath, temporary, r, sound) ? end : -1;
    }

    // A member a worker expands: with extract its file is checked at its turn, as with one
    // job, and it waits for the worker.
    long long expanded(Stream& archive, const MemberRecord& r, const std::string& name,
                       AheadMember& held) {
        std::string hostPath;
        if (mode_ == Mode::Extract && !checkOutput(r, name, hostPath)) return -1;
        ahead_->wait(held);
        const ExpansionJob& job = held.job;
        const bool sound = judge(archive, r, name, job.count, job.dataEnd, job.sumsFailed);
        Stream* output = held.output;
        held.output = nullptr; // finish() closes it
        held.submitted = false;
        if (!finish(output, name, hostPath, held.temporary, r, sound)) return -1;
        return recordAfterData(job.dataRead, job.storedSum);
    }

    // The verdict on an expanded member's data, named when it is bad.
    bool judge(Stream& archive, const MemberRecord& r, const std::string& name, std::uint32_t count,
               long long dataEnd, bool sumsFailed) {
        bool sound = true;
        // Data read up to the end of the archive is cut short; data that runs past the
        // end of its own record is damaged, as its sums then say.
        if (count < r.header.size && dataEnd >= archive.length()) {
            bad(name, "truncated archive (the data ends early)");
            sound = false;
        } else if (sumsFailed) {
            bad(name, "wrong block sum or final sum");
            sound = false;
        }
        if (facts_) {
            facts_->members.back().expanded = true;
            facts_->members.back().dataSound = sound;
        }
        return sound;
    }

    // The member's file put in place (extract), or its test named; true when it was sound.
    bool finish(Stream* output, const std::string& name, const std::string& hostPath,
                const std::string& temporary, const MemberRecord& r, bool sound) {
        if (output) return finishOutput(*output, name, hostPath, temporary, r, sound);
        if (sound) report_.detail("%s: sound, %u bytes", name.c_str(), r.header.size);
        return sound;
    }

    // Closes the temporary file and, when the member was sound and written whole, puts it
    // in place with the member's date; otherwise it goes.
    bool finishOutput(Stream& output, const std::string& name, const std::string& hostPath,
                      const std::string& temporary, const MemberRecord& r, bool sound) {
        // A write that failed before the close (on a worker, which flushes what it wrote)
        // has left the stream's error set.
        const bool failedBefore = output.error();
        const bool written = output.close() == 0 && !failedBefore;
        const int why = output.writeErrorCode();
        destroy(&output);
        if (sound && !written) {
            bad(name, "cannot write " + hostPath + ": " + std::strerror(why ? why : EIO));
            sound = false;
        }
        if (sound) {
            setFileDateTime(temporary, memberDateTime(r.header.modificationTime));
            if (!placeFile(temporary, hostPath, replace_)) {
                bad(name, errno == EEXIST
                              ? hostPath + " exists (--force replaces it)"
                              : "cannot write " + hostPath + ": " + std::strerror(errno));
                sound = false;
            }
        }
        if (!sound) {
            ::unlink(temporary.c_str());
            return false;
        }
        if (report_.verbose())
            report_.detail("%s (%u bytes)", hostPath.c_str(), r.header.size);
        else
            report_.info("%s", hostPath.c_str());
        return true;
    }

    void bad(const std::string& member, const std::string& why) {
        ++failures_;
        if (mode_ == Mode::Plan) return; // the extraction that follows names it
        // A sector of an image that cannot be read is what made the member bad.
        const std::string reason = readFailure_.empty() ? why : why + " (" + readFailure_ + ")";
        readFailure_.clear();
        const std::string text = member.empty() ? reason : member + ": " + reason;
        if (facts_) {
            ++facts_->failures;
            facts_->problems.push_back(text);
            return;
        }
        report_.result("BAD %s", text.c_str());
    }

    Report& report_;
    Progress& progress_;
    ArchivePlace place_;
    std::string readFailure_; // why a read of an image's archive failed, until it is named
    std::string shown_;
    Mode mode_;
    unsigned jobs_;
    std::unique_ptr<MembersAhead> ahead_; // with several jobs
    std::string outDir_;
    bool replace_ = false;
    ArchiveFacts* facts_ = nullptr;
    std::vector<std::string> existing_;
    bool hadHeader_ = false;
    int failures_ = 0;
    std::uint64_t base_ = 0; // the progress count at the start of this archive
    unsigned ticks_ = 0;
    LzhufDecoder decoder_; // vlmpack's own, apart from the installer's
    MemberData data_;      // the data of the member being expanded
};

// The archives of an extraction: an archive alone, or every archive of a disk image in the
// order the disk lists them.
struct Source {
    ArchivePlace place;
    std::string shown;
};

} // namespace

int listArchive(const ArchivePlace& place, const std::string& shown, Report& report) {
    return Walk(report, place, shown, Mode::List).run();
}

int testArchive(const ArchivePlace& place, const std::string& shown, ArchiveFacts& facts,
                Report& report, unsigned jobs) {
    Walk walk(report, place, shown, Mode::Test, jobs);
    walk.collect(facts);
    return walk.run();
}

int testCommand(const std::string& archivePath, Report& report, unsigned jobs) {
    struct stat st {};
    report.progress().start(::stat(archivePath.c_str(), &st) == 0 ? st.st_size : 0);
    return Walk(report, archivePath, archivePath, Mode::Test, jobs).run();
}

int extractCommand(const std::string& sourcePath, const std::string& outDir, bool replace,
                   Report& report, unsigned jobs) {
    std::vector<Source> sources;
    DiskImage image;
    std::string why;
    if (openDiskImage(sourcePath, image, why)) {
        for (const std::string& name : archivesOf(image))
            sources.push_back({ArchivePlace(image.volume, name), sourcePath + ":" + name});
    } else {
        sources.push_back({ArchivePlace(sourcePath), sourcePath});
    }
    std::uint64_t total = 0;
    for (const Source& s : sources) total += archiveLength(s.place);
    // Nothing is written when a file of the extraction exists and may not be replaced.
    int status = 0;
    if (!replace) {
        std::size_t found = 0;
        for (const Source& s : sources) {
            Walk walk(report, s.place, s.shown, Mode::Plan);
            walk.into(outDir, false);
            walk.run();
            if (!walk.hadHeader()) return 1;
            for (const std::string& path : walk.existing()) {
                report.error("%s exists (--force replaces it)", path.c_str());
                ++found;
            }
        }
        if (found > 0) {
            report.error("nothing extracted: %zu file%s of the extraction exist%s in %s", found,
                         found == 1 ? "" : "s", found == 1 ? "s" : "", outDir.c_str());
            return 1;
        }
    }
    report.progress().start(total);
    for (const Source& s : sources) {
        if (interruptSignal()) break;
        Walk walk(report, s.place, s.shown, Mode::Extract, jobs);
        walk.into(outDir, replace);
        if (walk.run() != 0) status = 1;
    }
    return status;
}

} // namespace vlm::pack
