// vlmpack build: the master disk set of a manifest, written beside OUTDIR, checked as the
// installer will read it, and only then put in OUTDIR's place.
#include "archive_file.h"
#include "commands.h"
#include "host_files.h"
#include "images.h"
#include "interrupt.h"
#include "manifest.h"
#include "member_job.h"
#include "ordered_jobs.h"
#include "output_dir.h"

#include "archive/archive.h"
#include "archive/member_writer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vlm::pack {

namespace {

// With several jobs: compressed bytes go to the writer in pieces of this size, and those
// made ahead of the writer are held up to this much per job (see docs/vlmpack-build.md).
constexpr std::size_t kPieceBytes = 1u << 16;
constexpr std::size_t kHeldPerJob = std::size_t{1} << 20;
// Members begun beyond the one being written, at most.
constexpr std::size_t kMembersAhead = 1024;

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

std::string plural(std::size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

const char* signalName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGPIPE:
        return "SIGPIPE";
    default:
        return "a signal";
    }
}

class Builder {
  public:
    Builder(const BuildOptions& options, Report& report) : o_(options), report_(report) {}

    int run() {
        std::string error;
        if (!parseManifest(o_.manifestPath, manifest_, error)) {
            report_.error("%s", error.c_str());
            return 1;
        }
        if (!readFixedTime()) return 1;
        // Every member file is opened before anything is written, and every one that
        // cannot be is named.
        if (!checkMembers()) return 1;
        if (!out_.begin(o_.outDir, o_.replace, error)) {
            report_.error("%s", error.c_str());
            return 1;
        }
        // The disks in the order of their numbers: the set as the installer meets it.
        std::vector<const ManifestDisk*> disks;
        for (const ManifestDisk& d : manifest_.disks) disks.push_back(&d);
        std::sort(disks.begin(), disks.end(), [](const ManifestDisk* a, const ManifestDisk* b) {
            return a->number < b->number;
        });
        // The members in the order they are written.
        for (const ManifestDisk* disk : disks)
            for (const ManifestArchive& archive : disk->archives)
                for (const ManifestMember& m : archive.members)
                    jobs_.push_back({&m, static_cast<std::int32_t>(m.time.value)});
        report_.progress().start(totalBytes_);
        startJobs();
        for (const ManifestDisk* disk : disks)
            if (!buildDisk(*disk)) return stopped();
        pipeline_.reset(); // every member is written; the workers have ended
        if (!checkSet(disks) || !writeImages(disks) || !stamp("")) return stopped();
        if (interruptSignal()) return stopped();
        std::string warning;
        if (!out_.commit(error, warning)) {
            report_.error("%s", error.c_str());
            return 1;
        }
        if (!warning.empty()) report_.warning("%s", warning.c_str());
        // What was made is told once it is in place.
        for (const std::string& line : made_) report_.info("%s", line.c_str());
        report_.info("%s: %s, %s, %s", o_.outDir.c_str(), plural(disks.size(), "disk").c_str(),
                     plural(archives_, "archive").c_str(),
                     o_.imageKb ? plural(disks.size(), "image").c_str() : "no images");
        return 0;
    }

  private:
    // The end of a build that did not finish: OUTDIR is as it was (the new folder goes when
    // out_ does).
    int stopped() {
        pipeline_.reset();
        if (const int signal = interruptSignal())
            report_.error("stopped by %s: %s is as it was", signalName(signal), o_.outDir.c_str());
        else
            report_.error("nothing was written: %s is as it was", o_.outDir.c_str());
        return 1;
    }

    // Also reads the time of every member that takes its file's, once: the build stores
    // these.
    bool checkMembers() {
        bool sound = true;
        for (ManifestDisk& disk : manifest_.disks)
            for (ManifestArchive& archive : disk.archives)
                for (ManifestMember& m : archive.members) {
                    MemberFileReader file;
                    std::uint64_t size = 0;
                    std::string error;
                    if (!file.open(m.hostPath, size, error)) {
                        report_.error("cannot read member file %s (manifest line %d): %s",
                                      m.hostPath.c_str(), m.line, error.c_str());
                        sound = false;
                        continue;
                    }
                    dos::DateTime when;
                    if (m.time.fromFile && !fileDateTime(m.hostPath, when)) {
                        report_.error("cannot read the time of %s (manifest line %d): %s",
                                      m.hostPath.c_str(), m.line, std::strerror(errno));
                        sound = false;
                    } else if (m.time.fromFile && (modificationTimeOf(when) < INT32_MIN ||
                                                   modificationTimeOf(when) > INT32_MAX)) {
                        report_.error("the time of %s (manifest line %d) is beyond what a member "
                                      "can hold (give the member a time)",
                                      m.hostPath.c_str(), m.line);
                        sound = false;
                    } else if (m.time.fromFile) {
                        m.time.fromFile = false;
                        m.time.value = modificationTimeOf(when);
                    }
                    totalBytes_ += size;
                }
        if (!sound) report_.error("nothing was written: %s is as it was", o_.outDir.c_str());
        return sound;
    }

    // SOURCE_DATE_EPOCH, the reproducible-builds convention: when it is set, every file and
    // folder of the set gets that time, and the images are made the same from the same
    // files, so that a build can be made again byte for byte.
    bool readFixedTime() {
        const char* text = std::getenv("SOURCE_DATE_EPOCH");
        if (!text) return true;
        const std::string t = text;
        hasFixedTime_ =
            !t.empty() && t.size() <= 11 && t.find_first_not_of("0123456789") == std::string::npos;
        if (!hasFixedTime_) {
            report_.error("SOURCE_DATE_EPOCH=%s is no time (a count of seconds since 1970)", text);
            return false;
        }
        fixedTime_ = std::stoll(t);
        return true;
    }

    // Gives a file of the set the fixed time, when there is one.
    bool stamp(const std::string& relative) {
        if (!hasFixedTime_ || setFileTime(staged(relative), fixedTime_)) return true;
        report_.error("cannot set the time of %s: %s", shown(relative).c_str(),
                      std::strerror(errno));
        return false;
    }

    std::string diskName(int number) const { return "disk" + std::to_string(number); }
    // Where a file of the set is written, and how it is named.
    std::string staged(const std::string& relative) const {
        return joinPath(out_.path(), relative);
    }
    std::string shown(const std::string& relative) const { return joinPath(o_.outDir, relative); }

    bool buildDisk(const ManifestDisk& disk) {
        const std::string dir = diskName(disk.number);
        std::string error;
        if (!makeDirectories(staged(dir), error)) {
            report_.error("cannot create %s", error.c_str());
            return false;
        }
        for (const ManifestArchive& archive : disk.archives)
            if (!buildArchive(archive, joinPath(dir, archive.fileName))) return false;
        if (!disk.notice.empty()) {
            if (!noticeFits(disk.notice))
                report_.warning("the notice of disk %d is too long for the installer's window "
                                "(at most 198 bytes in 7 lines of 33) and will not be shown",
                                disk.number);
            // The installer never shows the last byte of the notice file.
            Bytes text(disk.notice.begin(), disk.notice.end());
            text.push_back('\n');
            const std::string notice = joinPath(dir, "setup.upd");
            if (!writeWholeFile(staged(notice), text, error)) {
                report_.error("cannot write %s: %s", shown(notice).c_str(), error.c_str());
                return false;
            }
            if (!stamp(notice)) return false;
        }
        return stamp(dir);
    }

    bool buildArchive(const ManifestArchive& archive, const std::string& relative) {
        const std::string name = shown(relative);
        report_.progress().item("building " + name);
        ArchiveFileWriter out;
        std::string error;
        if (!out.open(staged(relative), error)) {
            report_.error("cannot write %s: %s", name.c_str(), error.c_str());
            return false;
        }
        Bytes bytes;
        appendArchiveHeader(archive.optionMask, archive.number, bytes);
        out.put(bytes.data(), bytes.size());
        for (std::size_t i = 0; i < archive.members.size(); ++i)
            if (!writeMember(nextJob_++, out)) {
                // A failed write is told with its reason; anything else has been told.
                if (out.failed() && !out.close(error))
                    report_.error("cannot write %s: %s", name.c_str(), error.c_str());
                else
                    out.discard();
                return false;
            }
        bytes.clear();
        appendEndRecord(bytes);
        out.put(bytes.data(), bytes.size());
        const std::uint64_t total = out.position();
        if (!out.close(error)) {
            report_.error("cannot write %s: %s", name.c_str(), error.c_str());
            return false;
        }
        if (!stamp(relative)) return false;
        ++archives_;
        made_.push_back(name + ": " + plural(archive.members.size(), "member") + ", " +
                        std::to_string(total) + " bytes");
        return true;
    }

    // With several jobs and members, workers compress the members ahead of the writer.
    void startJobs() {
        if (o_.jobs < 2 || jobs_.size() < 2) return;
        outcomes_.resize(jobs_.size());
        OrderedJobs::Limits limits;
        limits.heldBytes = kHeldPerJob * o_.jobs;
        limits.pieceBytes = kPieceBytes;
        limits.itemsAhead = kMembersAhead;
        pipeline_ = std::make_unique<OrderedJobs>(
            jobs_.size(),
            [this](OrderedJobs::Item& item) {
                MemberProgress progress;
                progress.stopped = [&item] { return item.stopped(); };
                progress.read = [this](std::size_t bytes) { readBytes_ += bytes; };
                MemberOutcome& outcome = outcomes_[item.index()];
                outcome = makeMemberRecord(jobs_[item.index()], o_.parse, item, progress);
                return outcome.result == MemberOutcome::Result::Made;
            },
            [] { return interruptSignal() != 0; }, limits);
        if (pipeline_->start(o_.jobs) == 0) pipeline_.reset(); // no threads: one job
    }

    // Writes the record of member `job` into the archive: compressed here as it is read
    // with one job, taken from the workers as they make it with several.
    bool writeMember(std::size_t job, ArchiveFileWriter& out) {
        const std::uint64_t start = out.position();
        MemberOutcome outcome;
        if (pipeline_) {
            if (!takeRecord(out)) return false;
            outcome = std::move(outcomes_[job]);
        } else {
            MemberProgress progress;
            progress.stopped = [] { return interruptSignal() != 0; };
            progress.read = [this](std::size_t bytes) { report_.progress().add(bytes); };
            outcome = makeMemberRecord(jobs_[job], o_.parse, out, progress);
        }
        if (outcome.result != MemberOutcome::Result::Made) {
            if (outcome.result == MemberOutcome::Result::Failed)
                report_.error("%s", outcome.error.c_str());
            return false;
        }
        out.patch32(start + kRecordLengthOffset, outcome.recordLength);
        report_.detail("  %s: %llu bytes, record of %u", jobs_[job].member->dosName.c_str(),
                       static_cast<unsigned long long>(outcome.size), outcome.recordLength);
        return !out.failed();
    }

    // The bytes of the writer's member as the workers hand them over, until it is complete.
    bool takeRecord(ArchiveFileWriter& out) {
        std::vector<unsigned char> piece;
        for (;;) {
            const OrderedJobs::Next next = pipeline_->next(piece);
            // The progress counts what every worker has read.
            report_.progress().at(readBytes_);
            if (next == OrderedJobs::Next::End) return true;
            if (next == OrderedJobs::Next::Stopped) return false;
            out.put(piece.data(), piece.size());
            if (out.failed() || interruptSignal()) return false;
        }
    }

    // The check of `vlmpack test DISK...` on what was made: a set the installer cannot
    // finish fails the build unless it is partial on purpose; a damaged archive always does.
    bool checkSet(const std::vector<const ManifestDisk*>& disks) {
        std::vector<DiskInput> inputs;
        for (const ManifestDisk* d : disks)
            inputs.push_back({staged(diskName(d->number)), shown(diskName(d->number))});
        DiskSetEvents events;
        events.disk = [&](const std::string& line) { report_.detail("%s", line.c_str()); };
        events.problem = [&](ProblemKind kind, const std::string& where, const std::string& what) {
            if (kind == ProblemKind::Set && o_.allowIncomplete)
                report_.warning("%s: %s", where.c_str(), what.c_str());
            else
                report_.error("%s: %s", where.c_str(), what.c_str());
        };
        // Images have their room checked as they are made.
        // The set is tested as vlmpack test tests it, on as many cores as it was made.
        const DiskSetTotals totals =
            checkDiskSet(inputs, o_.imageKb == 0, report_, events, o_.jobs);
        if (interruptSignal()) return false;
        if (totals.damage > 0) {
            report_.error("%s damaged in the making", plural(totals.damage, "archive").c_str());
            return false;
        }
        if (totals.set > 0 && !o_.allowIncomplete) {
            report_.error("the installer cannot finish this disk set (%s; --allow-incomplete "
                          "builds it all the same)",
                          plural(totals.set, "problem").c_str());
            return false;
        }
        return true;
    }

    // Every disk that does not fit is named, not only the first.
    bool writeImages(const std::vector<const ManifestDisk*>& disks) {
        if (o_.imageKb == 0) return true;
        bool sound = true;
        for (const ManifestDisk* disk : disks) {
            if (interruptSignal()) return false;
            const std::string name = diskName(disk->number);
            report_.progress().item("making " + shown(name + ".img"));
            std::string error, summary;
            if (writeDiskImage(staged(name), disk->number, o_.imageKb, staged(name + ".img"),
                               shown(name + ".img"), hasFixedTime_ ? &fixedTime_ : nullptr, error,
                               summary)) {
                made_.push_back(summary);
                if (!stamp(name + ".img")) sound = false;
            } else {
                report_.error("%s", error.c_str());
                sound = false;
            }
        }
        return sound;
    }

    const BuildOptions& o_;
    Report& report_;
    Manifest manifest_;
    StagedDirectory out_;
    std::uint64_t totalBytes_ = 0;
    std::size_t archives_ = 0;
    std::vector<std::string> made_; // a line for each archive and image made
    std::vector<MemberJob> jobs_;   // every member, in the order written
    std::size_t nextJob_ = 0;
    // With several jobs: what each member's work came to, the bytes the workers have read,
    // and the workers (last, so that they end before anything else goes).
    std::vector<MemberOutcome> outcomes_;
    std::atomic<std::uint64_t> readBytes_{0};
    bool hasFixedTime_ = false;
    std::int64_t fixedTime_ = 0;
    std::unique_ptr<OrderedJobs> pipeline_;
};

} // namespace

int buildCommand(const BuildOptions& options, Report& report) {
    return Builder(options, report).run();
}

} // namespace vlm::pack
