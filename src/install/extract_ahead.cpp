// Extraction with several jobs. The members of a distribution archive are read ahead, on
// this thread, from currentArchive (records and compressed bytes, into memory, without the
// disk error question: a read that fails leaves that member to be read at its turn as with
// one job), their temporary files made beside their places where that needs no new
// directory, and handed to the workers, which expand them while the members before them are
// extracted. Each member still has its turn on this thread, in archive order, and at its
// turn everything happens as with one job: the version warning, the overwrite question
// (what was expanded for a member passed over goes), the tree, the directories and the
// temporary file of a member that could not have one made ahead (then its expansion
// begins), the member's name and its progress blocks with a look at the input at each
// interrupt point (taken from the worker's record of where its expansion stood, as it comes,
// so that the screen and what the input does follow the member's own bytes, not the
// workers' pace), the checksum question, the rename, the time and the total.
//
// Whatever could depend on what the workers did before the member's turn is settled at the
// turn as with one job: a member whose file came out short (a full disk, which members
// written at the same time may have filled) is expanded again here once the members after
// it have gone, so that the disk holds what it would hold; a record that does not begin
// where the one before it ended, as read ahead, makes everything after it go and be read
// again. A member whose data is larger than the bound, and a record that is not a member to
// install, are extracted at their turn as with one job, and nothing after them is read
// before.
#include "install/extract.h"

#include "archive/archive.h"
#include "archive/expansion_workers.h"
#include "install/archive_in_hand.h"
#include "install/member_reading.h"
#include "platform/dos/dos.h"
#include "platform/memory.h"
#include "platform/process_signals.h"
#include "ui/exits.h"

#include <cstring>

namespace vlm {

namespace {

// While a worker expands the member whose turn it is, this thread brings the screen up to
// date with it and looks at the input at least this often.
constexpr int kFollowMs = 10;
// The workers' stretches are those of the progress blocks.
static_assert(kStretchBytes == kProgressStep);

char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool samePath(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (upperAscii(*a) != upperAscii(*b)) return false;
    return *a == *b;
}

} // namespace

// A member read ahead.
struct Extraction::Ahead {
    explicit Ahead(MemberTemporaries& list) : temporary(list) {}

    long long position = 0; // of its record
    // Read and extracted at its turn as with one job, record and all.
    bool inOrder = false;
    MemberRecord record;
    char path[kPathBytes] = {};
    // Its compressed bytes (from vlm::allocate), as many as the archive gave of the data.
    unsigned char* bytes = nullptr;
    std::size_t held = 0, byteCount = 0;
    // Where the next record is taken to begin: the end of the data by the record length.
    long long next = 0;
    MemberTemporary temporary;
    bool opened = false; // the temporary is made
    // Its directory was not there yet: the temporary is made once a member before it has
    // made directories.
    bool waitsForDirectory = false;
    bool submitted = false; // the job is with the workers
    ExpansionJob job;
    // The verdict on the data, once the job is done.
    DataCheck check;
};

Extraction::Extraction(LzhufDecoder& decoder, ArchiveInHand& archive, std::uint16_t clusterBytes)
    : decoder_(decoder), archive_(archive), clusterBytes_(clusterBytes) {}

Extraction::~Extraction() {
    removeAbortCleanUp(stopWorkersStep, this);
    dropAll();
    workers_.reset();
}

void Extraction::useWorkers(unsigned jobs) {
    if (jobs < 2 || workers_) return;
    workers_ = std::make_unique<ExpansionWorkers>(jobs, process_signals::keepFromThisThread);
    if (workers_->count() == 0) {
        workers_.reset();
        return;
    }
    membersLimit_ = kMembersAheadPerJob * workers_->count();
    bytesLimit_ = kBytesAheadPerJob * workers_->count();
    // Before the temporaries' own clean-up, which removes their files: no worker writes then.
    addAbortCleanUp(stopWorkersStep, this);
}

unsigned Extraction::workers() const {
    return workers_ ? workers_->count() : 0;
}

void Extraction::stopWorkersStep(void* extraction) {
    Extraction& e = *static_cast<Extraction*>(extraction);
    if (e.workers_) e.workers_->stop();
}

void Extraction::startAhead() {
    if (!workers_ || !archive_.currentArchive) return;
    aheadOn_ = true;
    nextRecord_ = archive_.currentArchive->tell();
}

void Extraction::stopAhead() {
    dropAll();
    aheadOn_ = false;
}

// The first member goes: its job taken back, its temporary (if still there) and its bytes.
void Extraction::dropFirst() {
    Ahead& a = *ahead_.front();
    if (a.submitted) workers_->withdraw(a.job);
    a.temporary.discard();
    release(a.bytes);
    aheadBytes_ -= a.held;
    ahead_.pop_front();
}

// Every member read ahead goes, the last first.
void Extraction::dropAll() {
    while (!ahead_.empty()) {
        Ahead& a = *ahead_.back();
        if (a.submitted) workers_->withdraw(a.job);
        a.temporary.discard();
        release(a.bytes);
        aheadBytes_ -= a.held;
        ahead_.pop_back();
    }
}

// The next record begins at `next`: what was read ahead from elsewhere goes.
void Extraction::goOnAt(long long next) {
    if (!ahead_.empty() && ahead_.front()->position != next) dropAll();
    if (ahead_.empty()) nextRecord_ = next;
}

// Reads up to `most` more members ahead, as far as the bounds allow; answers how many.
std::size_t Extraction::readAhead(const char* destination, std::size_t most) {
    std::size_t read = 0;
    while (read < most && ahead_.size() < membersLimit_) {
        if (!ahead_.empty() && ahead_.back()->inOrder) break;
        auto a = std::make_unique<Ahead>(temporaries_);
        a->position = ahead_.empty() ? nextRecord_ : ahead_.back()->next;
        // Without its bytes the member waits for room, unless nothing is held.
        if (!prepareAhead(*a, destination)) break;
        ahead_.push_back(std::move(a));
        ++read;
    }
    return read;
}

// Reads the record at a.position and the member's data, and makes its temporary and hands
// it to the workers where it can. False when the member is to wait until the bytes held
// ahead leave room for it; otherwise a member to take (inOrder when it is taken as with
// one job).
bool Extraction::prepareAhead(Ahead& a, const char* destination) {
    Stream& archive = *archive_.currentArchive;
    dos::PlainDiskErrors plainly;
    a.inOrder = true;
    if (archive.seek(a.position, 0) != 0) return true;
    const RecordCheck check = readCheckedRecord(archive, archive_.currentArchiveSize, a.record);
    if (archive.error()) {
        archive.clearError();
        return true;
    }
    if (check != RecordCheck::Member || !pathFits(destination)) return true;
    const std::size_t at = startPath(destination, a.path);
    std::memcpy(a.path + at, a.record.name, static_cast<std::size_t>(a.record.nameBytes) + 1);

    const MemberHeader& header = a.record.header;
    const std::size_t bytes =
        header.size == 0 ? 0 : static_cast<std::size_t>(a.record.dataEnd - a.record.dataPosition);
    if (bytes > bytesLimit_) return true;
    if (!ahead_.empty() && aheadBytes_ + bytes > bytesLimit_) return false;
    if (bytes > 0) {
        a.bytes = static_cast<unsigned char*>(allocate(bytes));
        if (!a.bytes) return true;
        a.held = bytes;
        aheadBytes_ += bytes;
        a.byteCount = archive.read(a.bytes, bytes);
        if (archive.error()) {
            archive.clearError();
            release(a.bytes);
            a.bytes = nullptr;
            aheadBytes_ -= a.held;
            a.held = 0;
            return true;
        }
    }
    a.inOrder = false;
    a.next = header.size == 0 ? a.record.dataPosition : a.record.dataEnd;
    const dos::FilePlace place = dos::filePlace(a.path);
    if (place == dos::FilePlace::Free || place == dos::FilePlace::File) openAhead(a);
    if (a.opened) submit(a, false);
    return true;
}

// Makes the member's temporary ahead where its directory is there already (the directories
// are made at the turn of the first member in them, as with one job); a temporary that
// cannot be had now is made at the turn, or once a member before it has made directories.
void Extraction::openAhead(Ahead& a) {
    const int error = a.temporary.create(a.path);
    a.waitsForDirectory = error == dos::kPathNotFound;
    if (error != 0) return;
    // Never under the name of a member before it that is still to come.
    for (const auto& earlier : ahead_) {
        if (earlier.get() == &a) break;
        if (samePath(earlier->path, a.temporary.path())) {
            a.temporary.discard();
            return;
        }
    }
    Stream& out = *a.temporary.stream();
    out.setBuffer(kOutputBufferBytes);
    // On a disk of set capacity the room of this member leaves out what the members before
    // it may still write, so that it never has more than it would have with one job; a
    // member that comes out short is expanded again at its turn.
    if (out.writeAllowance() >= 0) {
        long long pending = 0;
        for (const auto& earlier : ahead_) {
            if (earlier.get() == &a) break;
            pending += earlier->record.header.size;
        }
        const long long left = out.writeAllowance();
        out.setWriteAllowance(left > pending ? left - pending : 0);
    }
    a.opened = true;
}

// A member has made directories at its turn: the members read ahead that waited for theirs
// may have their temporaries now, and go to the workers.
void Extraction::openWaiting() {
    dos::PlainDiskErrors plainly;
    for (const auto& a : ahead_) {
        if (a->opened || !a->waitsForDirectory) continue;
        openAhead(*a);
        if (a->opened) submit(*a, false);
    }
}

void Extraction::submit(Ahead& a, bool first) {
    if (a.record.header.size == 0) {
        // Nothing to expand: sound at once, as expandCheckedData finds it.
        a.check.sound = true;
        a.check.nextRecord = a.record.dataPosition;
        return;
    }
    ExpansionJob& job = a.job;
    job.data = a.bytes;
    job.dataBytes = a.byteCount;
    job.dataPosition = a.record.dataPosition;
    job.size = a.record.header.size;
    job.output = a.temporary.stream();
    job.watched = true;
    job.prepare();
    workers_->submit(job, first);
    a.submitted = true;
}

int Extraction::extractAhead(const char* destination, FrameWindow* installedWindow,
                             FrameWindow* statusWindow, InstallDisplay* display,
                             DirectoryTree& tree) {
    // A few members are read at the turn (the first of an archive among them); the rest
    // while this thread waits for the workers.
    readAhead(destination, workers_->count());
    Ahead& a = *ahead_.front();
    if (a.inOrder) {
        Stream& archive = *archive_.currentArchive;
        archive.seek(a.position, 0);
        dropFirst();
        const int r =
            extractInOrder(destination, installedWindow, statusWindow, display, tree, nullptr);
        nextRecord_ = archive.tell();
        return r;
    }
    progressMark = kProgressStep;
    memberHeaderPos = static_cast<std::uint32_t>(a.position);
    Member m;
    m.record = a.record;
    std::memcpy(m.path, a.path, sizeof m.path);
    warnOfVersionChange(m.record.header.versionStamp);
    const int r = checkPlace(m, statusWindow, nullptr);
    if (r != kGoOn) {
        // Passed over: the record after it is where the skip left the archive.
        const long long next = archive_.currentArchive->tell();
        dropFirst();
        goOnAt(next);
        return r;
    }
    noteDirectory(m.path, display, tree);
    if (!a.opened) {
        const int made = openTemporary(a.temporary, m.path);
        a.opened = true;
        a.waitsForDirectory = false;
        submit(a, true);
        if (made > 0) openWaiting();
    }
    if (statusWindow) showMemberName(*statusWindow, m.path);
    followExpansion(a, destination, display, statusWindow);
    return finishAhead(a, m, installedWindow, statusWindow);
}

// Shows the progress of the member's expansion as the worker makes it and looks at the
// input at its interrupt points, in the order the expansion met them, until it is done.
// Meanwhile the members after it are read ahead, one at each turn of the wait.
void Extraction::followExpansion(Ahead& a, const char* destination, InstallDisplay* display,
                                 FrameWindow* statusWindow) {
    if (!a.submitted) return;
    hookDisplay_ = display;
    hookStatus_ = statusWindow;
    ExpansionJob& job = a.job;
    std::size_t stretch = 0;
    for (;;) {
        const bool done = workers_->finished(job);
        const std::uint32_t reached = job.reached.load(std::memory_order_acquire);
        // The stretches before `last` are complete: their interrupt points, then the block
        // that ends each.
        const std::size_t last = stretchOf(done ? job.count : reached);
        for (; stretch < last; ++stretch) {
            for (unsigned k = job.polls[stretch]; k > 0; --k) pollUser(this);
            showProgress(this, progressMark + 1);
        }
        if (done) {
            for (unsigned k = job.polls[last]; k > 0; --k) pollUser(this);
            a.check.count = job.count;
            a.check.sound = !job.sumsFailed;
            a.check.nextRecord = recordAfterData(job.dataRead, job.storedSum);
            return;
        }
        if (readAhead(destination, 1) == 0) workers_->waitFor(job, kFollowMs);
    }
}

// The member is expanded: the checksum question, the file checked, named and counted.
int Extraction::finishAhead(Ahead& a, Member& m, FrameWindow* installedWindow,
                            FrameWindow* statusWindow) {
    const DataCheck check = a.check;
    MemberFile file = MemberFile::SumsFailed;
    if (check.sound) {
        file = finishTemporary(m.record, a.temporary);
        if (file == MemberFile::Short) file = expandAgainHere(a, m);
    }
    if (file == MemberFile::SumsFailed) {
        // The rest of the archive is not extracted from here (or comes from the floppy).
        a.temporary.discard();
        dropAll();
        reportChecksumFailure(0);
        return reportChecksumFailure(1) == kLocalCopyFailed ? kLocalCopyFailed : kArchiveFinished;
    }
    if (file == MemberFile::Short) {
        dropAll();
        if (!archive_.localCopyInUse) fatalError("Error writing file (Full disk?) - ", m.path);
        return kLocalCopyFailed;
    }
    m.amount = clusterAmount(m.record.header.size, clusterBytes_);
    addInstalled(m.amount);
    const int r = placeMemberFile(m, a.temporary, installedWindow, statusWindow, nullptr);
    dropFirst();
    goOnAt(check.nextRecord);
    return r;
}

// A member whose file came out short is expanded once more here, after the members read
// after it have gone (and their files with them), from its bytes, with nothing shown: the
// screen has shown its expansion already.
MemberFile Extraction::expandAgainHere(Ahead& a, Member& m) {
    while (ahead_.size() > 1) {
        Ahead& last = *ahead_.back();
        if (last.submitted) workers_->withdraw(last.job);
        last.temporary.discard();
        release(last.bytes);
        aheadBytes_ -= last.held;
        ahead_.pop_back();
    }
    openTemporary(a.temporary, m.path);
    data_.openMemory(a.bytes, a.byteCount, a.record.dataPosition);
    const DataCheck check = expandOpenedData(decoder_, data_, a.record, *a.temporary.stream());
    if (!check.sound) {
        a.temporary.discard();
        return MemberFile::SumsFailed;
    }
    return finishTemporary(a.record, a.temporary);
}

} // namespace vlm
