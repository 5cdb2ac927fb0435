// The installer's work on one member record, apart from the screen and the questions: what
// the record is (the end of the list, damaged, a name that may not be used, or a member to
// install), and for a member to install the expansion of its data into its temporary file
// with the checks of its sums and its size. Extraction asks its questions, makes the
// directories and keeps its totals around these steps, and gives the whole file its name;
// the archive fuzz target walks archives with them as the installer does and compares that
// walk with vlmpack's.
//
// The steps touch nothing but their arguments: with a decoder, member data and streams of
// its own, a thread may expand a member while another reads and asks.
#pragma once

#include "archive/archive.h"
#include "archive/lzhuf.h"
#include "archive/member_data.h"
#include "install/member_temporary.h"
#include "platform/stream.h"

#include <cstdint>

namespace vlm {

// Extraction shows one progress block after a member's name for every this many bytes its
// expansion writes.
constexpr std::uint32_t kProgressStep = 4096;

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

// The same for data already opened (from the archive's stream, or held in memory by
// MemberData::openMemory); the archive's stream is not touched. An expansion in a thread of
// its own takes this form, with a decoder, member data and output of its own.
DataCheck expandOpenedData(LzhufDecoder& decoder, MemberData& data, const MemberRecord& record,
                           Stream& output, const ExpandHooks* hooks = nullptr);

// What became of a member's temporary file.
enum class MemberFile {
    Whole,      // the data was sound and the file is complete, closed and dated
    SumsFailed, // the data failed its sums or ended early: the temporary is gone
    Short,      // the file could not be written whole (a full disk): the temporary is gone
};

// Expands the data of a member that readCheckedRecord accepted into its open temporary,
// checks the sums, then closes the file, gives it the member's date and time and checks its
// size by a directory search. A temporary that is not Whole is removed (the data cannot be
// trusted, and a damaged size field must not leave a large file behind). `check` receives
// the verdict on the data (nextRecord: where the next record begins).
MemberFile expandIntoTemporary(LzhufDecoder& decoder, MemberData& data, Stream& archive,
                               const MemberRecord& record, MemberTemporary& temporary,
                               const ExpandHooks* hooks, DataCheck& check);

// The end of that work for sound data already written to the temporary: closes it, gives it
// the member's date and time and checks its size by a directory search. Whole, or Short with
// the temporary removed. The file services it calls belong on the main thread.
MemberFile finishTemporary(const MemberRecord& record, MemberTemporary& temporary);

} // namespace vlm
