// The installer's reading of one member record, apart from the screen and the questions:
// what the record is (the end of the list, damaged, a name that may not be used, or a member
// to install), and for a member to install the expansion of its data and the check of its
// sums. Extraction asks its questions and keeps its totals around these two steps; the
// archive fuzz target walks archives with them as the installer does and compares that
// walk with vlmpack's.
//
// Both steps touch nothing but their arguments: with a decoder, member data and streams of
// its own, a thread may expand a member while another reads and asks.
#pragma once

#include "archive/archive.h"
#include "archive/lzhuf.h"
#include "archive/member_data.h"
#include "platform/stream.h"

#include <cstdint>

namespace vlm {

enum class RecordCheck {
    EndOfList,  // an end record, or no room left for a fixed part: the archive is finished
    CutShort,   // the stream ends inside the fixed part (a local copy cut short)
    Damaged,    // the header cannot be trusted: its sum is wrong, or its name length or
                // name or sum cannot be read
    UnsafeName, // the name would lead outside the directory the archive installs into,
                // holds wildcards, or names nothing DOS can make
    Member,     // a member to install; the archive stands at its data
};

// Reads the record at the archive's position (see readMemberRecord; archiveLength is
// currentArchiveSize) and checks it as extraction does.
RecordCheck readCheckedRecord(Stream& archive, long long archiveLength, MemberRecord& record);

// True when a member name names a file of its own below the directory the archive installs
// into (no wildcards, no part that names a device or a character DOS refuses).
bool memberNameIsSafe(const unsigned char* name, int nameBytes);

struct DataCheck {
    std::uint32_t count = 0;  // bytes written (at least the size when the data was whole)
    bool sound = false;       // the data was whole and every sum right
    long long nextRecord = 0; // where the record after this member begins when sound
};

// Expands the data of a member that readCheckedRecord accepted (the archive standing at its
// data) into output, through `data`, bounded by the record; then reads and checks the final
// sum. A failed sum or data that ends early leaves decoder.blockSumFailed set for the
// caller to report and clear. A member of size 0 has no data: sound at once.
DataCheck expandCheckedData(LzhufDecoder& decoder, MemberData& data, Stream& archive,
                            const MemberRecord& record, Stream& output,
                            const ExpandHooks* hooks = nullptr);
DataCheck expandCheckedData(LzhufDecoder& decoder, MemberData& data, Stream& archive,
                            const MemberRecord& record, NullSink& output,
                            const ExpandHooks* hooks = nullptr);

} // namespace vlm
