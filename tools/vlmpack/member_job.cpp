/*
 * Turns one host file into one member record: it opens the file, begins the record with the size
 * found, passes the content on piece by piece and finishes the record to learn its length. Errors
 * come back as text in the outcome, and by then the sink may already hold part of a record.
 */
#include "member_job.h"

#include "archive_file.h"

#include "archive/archive.h"
#include "archive/member_writer.h"

#include <vector>

namespace vlm::pack {

namespace {

MemberOutcome failed(std::string why) {
    MemberOutcome outcome;
    outcome.result = MemberOutcome::Result::Failed;
    outcome.error = std::move(why);
    return outcome;
}

std::string where(const ManifestMember& m) {
    return m.hostPath + " (manifest line " + std::to_string(m.line) + ")";
}

} // namespace

MemberOutcome makeMemberRecord(const MemberJob& job, LzhufParse parse, ByteSink& out,
                               const MemberProgress& progress) {
    const ManifestMember& m = *job.member;
    MemberFileReader file;
    std::uint64_t size = 0;
    std::string error;
    if (!file.open(m.hostPath, size, error))
        return failed("cannot read member file " + where(m) + ": " + error);
    MemberRecordWriter writer(out, parse);
    MemberBuild result = writer.begin(m.dosName.c_str(), m.versionStamp, job.time, size);
    // Checked before any content is read, since the size alone decides it.
    if (result == MemberBuild::SizeNotStorable)
        return failed(
            where(m) + " cannot be stored: a member of " + std::to_string(size) + " bytes " +
            (size == kEndOfMembersSize ? "would read as the end of the list" : "is too large"));
    if (result != MemberBuild::Ok)
        return failed("bad member name on manifest line " + std::to_string(m.line));
    std::vector<unsigned char> buffer(kReadPiece);
    for (;;) {
        // A default outcome already says Stopped. Both progress functions may be empty, hence the
        // test before each call.
        if (progress.stopped && progress.stopped()) return MemberOutcome{};
        std::size_t count = 0;
        if (!file.read(buffer.data(), buffer.size(), count, error))
            return failed("cannot read member file " + where(m) + ": " + error);
        // Only a count of 0 ends the loop, so a short piece is still written.
        if (count == 0) break;
        writer.write(buffer.data(), count);
        if (progress.read) progress.read(count);
    }
    MemberOutcome outcome;
    // The length reaches the caller only on success, as failed() builds a fresh outcome.
    result = writer.finish(outcome.recordLength);
    if (result == MemberBuild::SizeChanged)
        return failed(where(m) + " changed size while it was read");
    if (result != MemberBuild::Ok)
        return failed(where(m) + " cannot be stored: its record would be 4 GiB or more");
    outcome.result = MemberOutcome::Result::Made;
    outcome.size = size;
    return outcome;
}

} // namespace vlm::pack
