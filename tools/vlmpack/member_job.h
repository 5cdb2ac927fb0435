// One member of vlmpack build: its record made from its host file, read and compressed a
// piece at a time. The same work on the main thread (one job) and on a worker (several): it
// touches nothing but its own file, its encoder and what it is handed.
#pragma once

#include "manifest.h"

#include "archive/lzhuf_encoder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vlm::pack {

// Member files are read and compressed a piece of this size at a time.
constexpr std::size_t kReadPiece = 1u << 16;

struct MemberJob {
    const ManifestMember* member = nullptr;
    std::int32_t time = 0; // the stored modification time, resolved before the build
};

struct MemberOutcome {
    enum class Result { Made, Failed, Stopped };
    Result result = Result::Stopped;
    std::string error;      // why it failed, as the build reports it
    std::uint64_t size = 0; // the member's bytes
    std::uint32_t recordLength = 0;
};

// What the work asks and tells on its way.
struct MemberProgress {
    std::function<bool()> stopped;               // asked before each piece is read
    std::function<void(std::size_t bytes)> read; // told the bytes of each piece read
};

// Writes the member's record to `out`: the header with a record length of 0 (the caller puts
// outcome.recordLength at kRecordLengthOffset from the record's start), the name, the header
// sum and the framed stream.
MemberOutcome makeMemberRecord(const MemberJob& job, LzhufParse parse, ByteSink& out,
                               const MemberProgress& progress);

} // namespace vlm::pack
