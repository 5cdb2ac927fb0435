// vlmpack test and extract with several jobs: the member records after the one being worked
// on are read ahead, each with its data into memory, and worker threads expand them (into
// nothing, or into temporary files this thread made for them) while this thread takes the
// members in archive order and says of each just what one job says. Every file is made,
// checked, renamed and removed on this thread; a worker only writes its member's temporary.
// What is held is bounded: at most kMembersPerJob records and kBytesPerJob bytes of data for
// each worker; a member with more data than that is expanded at its turn, as with one job.
#pragma once

#include "archive/archive.h"
#include "archive/expansion_workers.h"
#include "platform/stream.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vlm::pack {

// One member read ahead.
struct AheadMember {
    MemberRecord record;
    std::vector<unsigned char> data; // its data, from record.dataPosition
    ExpansionJob job;
    bool expands = false;   // its data is held, to be expanded by a worker
    bool submitted = false; // the job is with the workers
    // Extract: the temporary file the worker writes, made by this thread, and the file it
    // is to become; without it the member is expanded at its turn.
    Stream* output = nullptr;
    std::string temporary;
    std::string hostPath;
};

class MembersAhead {
  public:
    static constexpr std::size_t kMembersPerJob = 8;
    static constexpr std::size_t kBytesPerJob = std::size_t{2} << 20;

    // Whether a record read ahead is a member to expand ahead (a sound header, a safe name,
    // a size not 0).
    using Wanted = std::function<bool(const MemberRecord&)>;
    // Extract: makes the output of a member read ahead (output and temporary), or leaves it
    // null when that cannot be done now; it is asked again at later turns.
    using OpenOutput = std::function<void(AheadMember&)>;

    // Starts up to `jobs` workers; `open` is none for a test.
    MembersAhead(unsigned jobs, Wanted wanted, OpenOutput open);
    // Takes back every job and removes every temporary not yet handed out.
    ~MembersAhead();
    MembersAhead(const MembersAhead&) = delete;
    MembersAhead& operator=(const MembersAhead&) = delete;

    // False when no worker could be started: then the walk goes on with one job.
    bool running() const { return workers_.count() > 0; }

    // The member whose record begins at `position`, when it is the next one read ahead;
    // otherwise null, and whatever was read ahead is dropped.
    std::unique_ptr<AheadMember> take(long long position);
    // Reads records ahead from `from` (or after the last one held), as far as the bounds
    // allow, and hands their members to the workers. A read that fails (`readFailure` set
    // by the archive's stream) is given up, so that it fails again at its turn and is named
    // there; nothing is read ahead while a failure is still to be named.
    void readAhead(Stream& archive, long long length, long long from, std::string& readFailure);
    // Waits until the member's expansion is done.
    void wait(AheadMember& m) { workers_.wait(m.job); }
    // Takes the member's job back and removes its temporary file.
    void drop(AheadMember& m);

  private:
    bool readOne(Stream& archive, long long length, long long position, std::string& readFailure);
    void start(AheadMember& m);
    void dropAll();

    ExpansionWorkers workers_;
    Wanted wanted_;
    OpenOutput open_;
    std::deque<std::unique_ptr<AheadMember>> held_;
    std::size_t heldBytes_ = 0;
    std::size_t membersLimit_ = 0;
    std::size_t bytesLimit_ = 0;
    // Where a read failed; nothing at or after it is read ahead until a turn is past it.
    long long blockedAt_ = -1;
};

} // namespace vlm::pack
