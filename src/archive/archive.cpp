/*
 * Converts archive and member headers between their little-endian bytes and structs, and member
 * times to and from calendar dates. The decode and encode functions work on buffers alone, while
 * the read functions take bytes from the stream's current position and leave it after what they
 * read. readMemberRecord builds on them to check one record's header part and leaves the stream at
 * the member's data. It reports damage through its result or through headerSumMatches, and the
 * caller decides what follows.
 */
#include "archive/archive.h"

#include <algorithm>

namespace vlm {

namespace {

std::uint32_t get32(const unsigned char* p) {
    // Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more does not
    // shift into the sign of an int. The result does not depend on the host's byte order.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

void put16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the end: January and February
    // belong to the year before.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Subtracting 399 from a negative year makes the division
    // round down instead of towards zero.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 counted from 0000-03-01. That date gives era 4, yoe
    // 369 and doy 306, so doe is 135080 and 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term matters only on the era's
    // final day, 146096, which would otherwise fall into year 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts from March = 0, so 10 and 11 are January and February, and the next line moves
    // those two into the following calendar year.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

} // namespace

void decodeArchiveHeader(const unsigned char in[kArchiveHeaderBytes], ArchiveHeader& header) {
    header.magic = get32(in + ArchiveHeader::kMagicAt);
    header.optionMask = get32(in + ArchiveHeader::kOptionMaskAt);
    header.archiveNumber = get16(in + ArchiveHeader::kArchiveNumberAt);
}

void encodeArchiveHeader(const ArchiveHeader& header, unsigned char out[kArchiveHeaderBytes]) {
    put32(out + ArchiveHeader::kMagicAt, header.magic);
    put32(out + ArchiveHeader::kOptionMaskAt, header.optionMask);
    put16(out + ArchiveHeader::kArchiveNumberAt, header.archiveNumber);
}

bool readArchiveHeader(Stream& archive, ArchiveHeader& header) {
    unsigned char bytes[kArchiveHeaderBytes];
    if (archive.read(bytes, sizeof bytes) != sizeof bytes) return false;
    decodeArchiveHeader(bytes, header);
    return true;
}

int readArchiveHeaderPart(Stream& archive, ArchiveHeader& header) {
    // The zeros stand in for bytes that a short archive lacks. The magic number's last stored byte
    // is 01, so a cut one cannot match.
    unsigned char bytes[kArchiveHeaderBytes] = {};
    const std::size_t got = archive.read(bytes, sizeof bytes);
    decodeArchiveHeader(bytes, header);
    return static_cast<int>(got);
}

void decodeMemberHeader(const unsigned char in[kMemberFixedBytes], MemberHeader& header) {
    header.size = get32(in + MemberHeader::kSizeAt);
    header.versionStamp = get32(in + MemberHeader::kVersionStampAt);
    header.recordLength = get32(in + MemberHeader::kRecordLengthAt);
    header.modificationTime =
        static_cast<std::int32_t>(get32(in + MemberHeader::kModificationTimeAt));
}

void encodeMemberHeader(const MemberHeader& header, unsigned char out[kMemberFixedBytes]) {
    put32(out + MemberHeader::kSizeAt, header.size);
    put32(out + MemberHeader::kVersionStampAt, header.versionStamp);
    put32(out + MemberHeader::kRecordLengthAt, header.recordLength);
    put32(out + MemberHeader::kModificationTimeAt,
          static_cast<std::uint32_t>(header.modificationTime));
}

bool readMemberHeader(Stream& archive, MemberHeader& header) {
    unsigned char bytes[kMemberFixedBytes];
    // On a short read the caller's header keeps its earlier values.
    if (archive.read(bytes, sizeof bytes) != sizeof bytes) return false;
    decodeMemberHeader(bytes, header);
    return true;
}

bool readFirstMemberVersion(Stream& archive, std::uint32_t& versionStamp) {
    unsigned char field[4];
    if (archive.seek(kArchiveHeaderBytes + MemberHeader::kVersionStampAt, 0) != 0 ||
        archive.read(field, sizeof field) != sizeof field)
        return false;
    versionStamp = get32(field);
    return true;
}

std::uint32_t headerSum(std::uint32_t size, std::int32_t modificationTime,
                        const unsigned char* name, int nameBytes) {
    std::uint32_t sum = size & 0xFF;
    // A time of -1 adds -1, not 255. With size 300 (low byte 44) and the one-byte name "A" (65),
    // the sum is 44 - 1 + 65 = 108. Name bytes from 0x80 up are subtracted in the same way: 0xE0
    // counts as -32.
    sum += static_cast<std::uint32_t>(modificationTime % 256); // signed remainder
    for (int i = 0; i < nameBytes; ++i)
        sum += static_cast<std::uint32_t>(static_cast<signed char>(name[i]));
    return sum;
}

MemberRead readMemberRecord(Stream& archive, long long archiveLength, MemberRecord& record) {
    // Clearing the record also supplies the zero after the name, since at most 49 of its 50 bytes
    // are filled below.
    record = MemberRecord{};
    record.position = archive.tell();
    const bool complete = readMemberHeader(archive, record.header);
    // The end of the list is tested before the short read, so FixedPartCut is left for a stream
    // that is shorter than archiveLength claims.
    if (record.position + kMemberFixedBytes > archiveLength ||
        (complete && record.header.size == kEndOfMembersSize))
        return MemberRead::EndOfList;
    if (!complete) return MemberRead::FixedPartCut;
    unsigned char field[4];
    if (archive.read(field, kNameLengthBytes) != kNameLengthBytes) return MemberRead::Truncated;
    record.nameLength = static_cast<std::int16_t>(get16(field));
    record.nameBytes = nameByteCount(record.nameLength);
    if (record.nameBytes < 0) return MemberRead::NegativeNameLength;
    if (archive.read(record.name, static_cast<std::size_t>(record.nameBytes)) !=
        static_cast<std::size_t>(record.nameBytes))
        return MemberRead::Truncated;
    if (archive.read(field, kHeaderSumBytes) != kHeaderSumBytes) return MemberRead::Truncated;
    record.storedHeaderSum = get32(field);
    // A wrong sum is only noted here and the result is still Member, so callers must look at this
    // flag themselves.
    record.headerSumMatches =
        record.storedHeaderSum == headerSum(record.header.size, record.header.modificationTime,
                                            record.name, record.nameBytes);
    record.dataPosition = archive.tell();
    const long long recordEnd = record.position + record.header.recordLength;
    // With a record at 10 and an 8-byte name the data starts at 40. A record length of 500 in a
    // 400-byte archive ends the data at 400; a length of 5 would end it at 15, so it is raised to
    // 40 and the data is empty.
    record.dataEnd = std::max(record.dataPosition, std::min(recordEnd, archiveLength));
    return MemberRead::Member;
}

DateTime memberDateTime(std::int32_t modificationTime) {
    // Widened first, because the subtraction could overflow 32 bits for times near the lower
    // limit.
    const std::int64_t seconds = std::int64_t{modificationTime} - kTimeOffsetSeconds;
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division rounds towards zero, so a time before 1970 borrows a day: the value 25199 gives -1
    // second, which becomes day -1 and 86399 seconds, or 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    DateTime when;
    civilFromDays(days, when.year, when.month, when.day);
    when.hour = static_cast<int>(rest / 3600);
    when.minute = static_cast<int>(rest / 60 % 60);
    when.second = static_cast<int>(rest % 60);
    return when;
}

std::int64_t modificationTimeOf(const DateTime& when) {
    const std::int64_t days = daysFromCivil(when.year, static_cast<unsigned>(when.month),
                                            static_cast<unsigned>(when.day));
    // 1970-01-02 01:00:00 gives 86400 + 3600 + 25200 = 115200. The result has 64 bits but the
    // header field has 32, so a caller must check the range before storing it.
    return days * 86400 + when.hour * 3600 + when.minute * 60 + when.second + kTimeOffsetSeconds;
}

} // namespace vlm
