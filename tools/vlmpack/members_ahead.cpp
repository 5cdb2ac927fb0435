#include "members_ahead.h"

#include "platform/jobs.h"
#include "platform/memory.h"

#include <algorithm>

#include <unistd.h>

namespace vlm::pack {

MembersAhead::MembersAhead(unsigned jobs, Wanted wanted, OpenOutput open)
    : workers_(std::min(jobs, kMaxExpansionJobs)), wanted_(std::move(wanted)),
      open_(std::move(open)) {
    membersLimit_ = kMembersPerJob * workers_.count();
    bytesLimit_ = kBytesPerJob * workers_.count();
}

MembersAhead::~MembersAhead() {
    dropAll();
    workers_.stop();
}

void MembersAhead::drop(AheadMember& m) {
    if (m.submitted) workers_.withdraw(m.job);
    m.submitted = false;
    if (m.output) {
        m.output->close();
        destroy(m.output);
        m.output = nullptr;
        ::unlink(m.temporary.c_str());
    }
}

void MembersAhead::dropAll() {
    for (auto& m : held_) drop(*m);
    held_.clear();
    heldBytes_ = 0;
}

std::unique_ptr<AheadMember> MembersAhead::take(long long position) {
    if (blockedAt_ >= 0 && position > blockedAt_) blockedAt_ = -1;
    if (held_.empty() || held_.front()->record.position != position) {
        dropAll();
        return nullptr;
    }
    std::unique_ptr<AheadMember> m = std::move(held_.front());
    held_.pop_front();
    heldBytes_ -= m->data.size();
    return m;
}

// Hands the member to the workers once it has all it needs (with extract, its output).
void MembersAhead::start(AheadMember& m) {
    if (!m.expands || m.submitted) return;
    if (open_ && !m.output) {
        open_(m);
        if (!m.output) return;
    }
    ExpansionJob& job = m.job;
    job.data = m.data.data();
    job.dataBytes = m.data.size();
    job.dataPosition = m.record.dataPosition;
    job.size = m.record.header.size;
    job.output = m.output;
    job.watched = false;
    job.prepare();
    workers_.submit(job);
    m.submitted = true;
}

void MembersAhead::readAhead(Stream& archive, long long length, long long from,
                             std::string& readFailure) {
    // Members that waited for their output (a directory made since by a member before
    // them) may have it now.
    for (auto& m : held_) start(*m);
    if (!readFailure.empty()) return;
    while (held_.size() < membersLimit_) {
        long long position = from;
        if (!held_.empty()) {
            const MemberRecord& last = held_.back()->record;
            position = last.position + last.header.recordLength;
            if (position < last.dataPosition || position > length) return;
        }
        if (position < 0 || (blockedAt_ >= 0 && position >= blockedAt_)) return;
        if (!readOne(archive, length, position, readFailure)) return;
    }
}

// Reads the record at `position` and, for a member to expand, its data; false when reading
// ahead ends here.
bool MembersAhead::readOne(Stream& archive, long long length, long long position,
                           std::string& readFailure) {
    auto m = std::make_unique<AheadMember>();
    archive.seek(position, 0);
    if (readMemberRecord(archive, length, m->record) != MemberRead::Member) return false;
    const MemberRecord& r = m->record;
    if (readFailure.empty() && wanted_(r)) {
        const long long bytes = r.dataEnd - r.dataPosition;
        if (bytes <= static_cast<long long>(bytesLimit_)) {
            if (heldBytes_ + static_cast<std::size_t>(bytes) > bytesLimit_) return false;
            m->data.resize(static_cast<std::size_t>(bytes));
            m->data.resize(archive.read(m->data.data(), m->data.size()));
            m->expands = true;
        }
        // A larger member is expanded at its turn, and those after it are read on.
    }
    if (!readFailure.empty()) {
        readFailure.clear();
        blockedAt_ = position;
        return false;
    }
    heldBytes_ += m->data.size();
    held_.push_back(std::move(m));
    start(*held_.back());
    return true;
}

} // namespace vlm::pack
