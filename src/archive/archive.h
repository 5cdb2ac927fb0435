// The distribution archive format: a 10-byte archive header, then member records, each a
// 16-byte fixed header, the member's name (its length taken modulo 50), a header sum and
// the framed compressed data. All integers are little-endian.
#pragma once

#include "platform/date_time.h"
#include "platform/stream.h"

#include <cstdint>

namespace vlm {

constexpr std::uint32_t kArchiveMagic = 0x01ABBBD6;
// A readme archive without the magic number has its members after the first 4 bytes.
constexpr int kMagicBytes = 4;
constexpr int kNameLengthBytes = 2;
constexpr int kHeaderSumBytes = 4;
// A size field of this value ends the member list.
constexpr std::uint32_t kEndOfMembersSize = 65535;
// Name lengths are read modulo this, so a name field holds at most 49 bytes.
constexpr int kNameLengthModulus = 50;
constexpr int kMaxNameBytes = kNameLengthModulus - 1;
// The modification time is stored this many seconds ahead of the local date and time.
constexpr std::int32_t kTimeOffsetSeconds = 25200;

// The first bytes of every distribution archive. The offsets of its fields are the one
// place its layout is written down; decodeArchiveHeader and encodeArchiveHeader use them.
struct ArchiveHeader {
    static constexpr int kMagicAt = 0;         // 4 bytes
    static constexpr int kOptionMaskAt = 4;    // 4 bytes
    static constexpr int kArchiveNumberAt = 8; // 2 bytes
    static constexpr int kBytes = 10;          // the first member record follows

    std::uint32_t magic = 0;
    std::uint32_t optionMask = 0;
    std::uint16_t archiveNumber = 0;

    bool hasMagic() const { return magic == kArchiveMagic; }
    // Bit 0: the members go into the Windows directory.
    bool installsInWindowsDirectory() const { return (optionMask & 1u) != 0; }
};
constexpr int kArchiveHeaderBytes = ArchiveHeader::kBytes;

void decodeArchiveHeader(const unsigned char in[kArchiveHeaderBytes], ArchiveHeader& header);
void encodeArchiveHeader(const ArchiveHeader& header, unsigned char out[kArchiveHeaderBytes]);
// Reads the header at the stream's position. False when fewer than 10 bytes are there.
bool readArchiveHeader(Stream& archive, ArchiveHeader& header);
// Reads as much of the header as the archive holds, as the installer reads it: the fields
// of bytes that are not there are 0, so that a magic number cut short is none. Answers the
// count of header bytes read (0 to 10); the stream stands after them.
int readArchiveHeaderPart(Stream& archive, ArchiveHeader& header);

// The fixed part at the start of every member record, followed by the name length (2
// bytes), the name (its length modulo 50), the header sum (4 bytes) and the data.
struct MemberHeader {
    static constexpr int kSizeAt = 0;              // 4 bytes
    static constexpr int kVersionStampAt = 4;      // 4 bytes
    static constexpr int kRecordLengthAt = 8;      // 4 bytes
    static constexpr int kModificationTimeAt = 12; // 4 bytes
    static constexpr int kBytes = 16;              // the name length follows

    std::uint32_t size = 0;            // expanded length; 0: no data part
    std::uint32_t versionStamp = 0;    // product version of the member
    std::uint32_t recordLength = 0;    // bytes from this record to the next
    std::int32_t modificationTime = 0; // seconds, see memberDateTime
};
constexpr int kMemberFixedBytes = MemberHeader::kBytes;

void decodeMemberHeader(const unsigned char in[kMemberFixedBytes], MemberHeader& header);
void encodeMemberHeader(const MemberHeader& header, unsigned char out[kMemberFixedBytes]);
// Reads the 16 fixed bytes. False when fewer are there.
bool readMemberHeader(Stream& archive, MemberHeader& header);

// The version stamp of an archive's first member (offset 14 of the archive), as the entry
// reads the product's version: false when the archive is too short to hold it.
bool readFirstMemberVersion(Stream& archive, std::uint32_t& versionStamp);

// The member list ends when the fixed bytes at `position` do not fit in the archive, or when
// the size field is 65535.
inline bool endsMemberList(long long position, long long archiveLength,
                           const MemberHeader& header) {
    return position + kMemberFixedBytes > archiveLength || header.size == kEndOfMembersSize;
}

// The count of name bytes that a name length field stands for (modulo 50), or -1 for a
// negative field, which has no meaning and must be rejected.
inline int nameByteCount(std::int16_t nameLength) {
    return nameLength < 0 ? -1 : nameLength % kNameLengthModulus;
}

// The header sum: the size's low byte, the time modulo 256 as a signed remainder, and each
// name byte as a signed 8-bit value, added modulo 2^32.
std::uint32_t headerSum(std::uint32_t size, std::int32_t modificationTime,
                        const unsigned char* name, int nameBytes);

// The whole header part of one member record as the tools read it.
struct MemberRecord {
    long long position = 0; // of the record's first byte
    MemberHeader header;
    std::int16_t nameLength = 0;                // the field as stored
    int nameBytes = 0;                          // nameLength modulo 50
    unsigned char name[kMaxNameBytes + 1] = {}; // the name bytes, always followed by a zero
    std::uint32_t storedHeaderSum = 0;
    bool headerSumMatches = false;
    long long dataPosition = 0; // first byte after the header sum
    // The end of the member's data: of the record by its record length, and no further
    // than the archive (never before dataPosition). The decoder reads nothing beyond it.
    long long dataEnd = 0;
};

enum class MemberRead {
    Member,             // a record was read; the stream stands at its data
    EndOfList,          // an end record, or the fixed part does not fit in the archive
    FixedPartCut,       // the stream ends inside the fixed part although archiveLength
                        // says it fits (a local copy cut short)
    NegativeNameLength, // the name length field is negative
    Truncated,          // the archive ends inside the name or the header sum
};

// Reads the header part of the record at the stream's position. archiveLength is the length
// the archive is taken to have: the stream's own, or for a local copy the length of the
// floppy's file (ten bytes more than the copy's).
MemberRead readMemberRecord(Stream& archive, long long archiveLength, MemberRecord& record);

// Where the record after a member begins once its data has been read to `dataRead` (the
// position after its final sum): after the pad byte that follows a final sum of 0.
inline long long recordAfterData(long long dataRead, std::uint32_t finalSum) {
    return dataRead + (finalSum == 0 ? 1 : 0);
}

// The local copy of an archive holds its bytes from offset 10 on: position p in the copy
// is position p + 10 in the archive.
constexpr long long kLocalCopyOffset = kArchiveHeaderBytes;
constexpr long long archivePositionOfCopy(long long copyPosition) {
    return copyPosition + kLocalCopyOffset;
}

// The local date and time a modification time stands for: (value - 25200) seconds after
// 1970-01-01 00:00:00, with no time-zone adjustment.
DateTime memberDateTime(std::int32_t modificationTime);
// The inverse: the value stored for a local date and time.
std::int64_t modificationTimeOf(const DateTime& when);

} // namespace vlm
