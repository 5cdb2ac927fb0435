// The byte layout and checks of archive and member headers.
#include "support/archive_fixture.h"

#include "archive/member_name.h"
#include "archive/member_writer.h"

#include <cstring>

namespace vlm::test {
namespace {

// Encodes only the 16 fixed bytes of a member record. Name length, name and header sum are
// appended by each test, so that it can cut them short or make them wrong.
Bytes fixed(std::uint32_t size, std::uint32_t version, std::uint32_t recordLength,
            std::int32_t time) {
    MemberHeader h;
    h.size = size;
    h.versionStamp = version;
    h.recordLength = recordLength;
    h.modificationTime = time;
    Bytes out(kMemberFixedBytes);
    encodeMemberHeader(h, out.data());
    return out;
}

void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}
// Low byte first. The value is signed so that negative name lengths can be written: -5 goes out as
// FB FF.
void append16(Bytes& out, std::int16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(static_cast<std::uint16_t>(v) >> 8));
}
void append32(Bytes& out, std::uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<unsigned char>(v >> s));
}

TEST(ArchiveHeaderTest, MagicBytesAndFields) {
    const unsigned char bytes[kArchiveHeaderBytes] = {0xD6, 0xBB, 0xAB, 0x01, 0x06,
                                                      0x80, 0x00, 0x00, 0x03, 0x00};
    ArchiveHeader h;
    decodeArchiveHeader(bytes, h);
    EXPECT_TRUE(h.hasMagic());
    EXPECT_EQ(h.optionMask, 0x00008006u);
    EXPECT_EQ(h.archiveNumber, 3);
    EXPECT_FALSE(h.installsInWindowsDirectory());
    unsigned char back[kArchiveHeaderBytes];
    encodeArchiveHeader(h, back);
    EXPECT_EQ(0, std::memcmp(back, bytes, sizeof bytes));
    // One more than the real magic number, 0x01ABBBD6, which stands in the file as D6 BB AB 01.
    h.magic = 0x01ABBBD7;
    EXPECT_FALSE(h.hasMagic());
}

TEST(ArchiveHeaderTest, ShortFileHasNoHeader) {
    // The magic number is complete here, but readArchiveHeader wants all ten bytes.
    ArchiveFile archive(Bytes{0xD6, 0xBB, 0xAB, 0x01, 0x06});
    ArchiveHeader h;
    EXPECT_FALSE(readArchiveHeader(archive.stream(), h));
}

// The fields stand where the layout says, and a header cut short reads as far as it goes:
// its missing bytes are 0, so that a magic number cut short is none.
TEST(ArchiveHeaderTest, FieldsAtTheirOffsetsAndAHeaderCutShort) {
    ArchiveHeader h;
    h.magic = kArchiveMagic;
    // Every byte of the two fields differs, so a swapped or shifted byte shows in the result.
    h.optionMask = 0x04030201;
    h.archiveNumber = 0x0605;
    unsigned char bytes[kArchiveHeaderBytes];
    encodeArchiveHeader(h, bytes);
    EXPECT_EQ(bytes[ArchiveHeader::kMagicAt], 0xD6);
    EXPECT_EQ(bytes[ArchiveHeader::kOptionMaskAt], 0x01);
    EXPECT_EQ(bytes[ArchiveHeader::kArchiveNumberAt + 1], 0x06);
    struct Case {
        std::size_t bytes;
        int read;
        bool magic;
        std::uint32_t mask;
        std::uint16_t number;
    } cases[] = {
        {10, 10, true, 0x04030201, 0x0605},
        {9, 9, true, 0x04030201, 0x0005},
        {6, 6, true, 0x00000201, 0},
        {4, 4, true, 0, 0},
        {3, 3, false, 0, 0},
        {0, 0, false, 0, 0},
    };
    // Each case reads a prefix of the same ten bytes. With 6, the magic number is whole and the
    // mask has only its bytes 01 02, giving 0x0201; with 9, the archive number has only its low
    // byte, giving 5.
    for (const Case& c : cases) {
        ArchiveFile archive(Bytes(bytes, bytes + c.bytes));
        ArchiveHeader part;
        EXPECT_EQ(readArchiveHeaderPart(archive.stream(), part), c.read) << c.bytes;
        EXPECT_EQ(part.hasMagic(), c.magic) << c.bytes;
        EXPECT_EQ(part.optionMask, c.mask) << c.bytes;
        EXPECT_EQ(part.archiveNumber, c.number) << c.bytes;
        // The stream is left behind the bytes that were there, also after a short read.
        EXPECT_EQ(archive.stream().tell(), c.read) << c.bytes;
    }
}

// The product's version is the version stamp of the first member, at offset 14, whatever
// the header holds.
TEST(ArchiveHeaderTest, TheFirstMembersVersionStamp) {
    // The filling is no valid magic number: the version is read without checking the header.
    Bytes a(kArchiveHeaderBytes, 0xEE);
    // The stamp needs more than 16 bits, so a read of only two bytes would be noticed.
    const Bytes member = fixed(1, 0x00015B05, 0, 0);
    a.insert(a.end(), member.begin(), member.end());
    ArchiveFile archive(a);
    std::uint32_t stamp = 0;
    ASSERT_TRUE(readFirstMemberVersion(archive.stream(), stamp));
    EXPECT_EQ(stamp, 0x00015B05u);
    // The stamp takes bytes 14 to 17; 17 bytes leave out its last one.
    ArchiveFile shorter(Bytes(a.begin(), a.begin() + 17));
    EXPECT_FALSE(readFirstMemberVersion(shorter.stream(), stamp));
}

struct SumCase {
    const char* what;
    std::uint32_t size;
    std::int32_t time;
    Bytes name;
    std::uint32_t expected;
};

// The sum adds the low byte of the size, the signed remainder of the time by 256 and the name
// bytes as signed values, modulo 2^32. For example, 0xE9 counts as -23, so 100 becomes 77, and a
// time of -257 leaves -1, stored as 0xFFFFFFFF.
TEST(HeaderSumTest, Table) {
    const SumCase cases[] = {
        {"size low byte only", 0x12345678, 0, {}, 0x78},
        {"time low byte", 0, 0x1234, {}, 0x34},
        {"negative time gives a negative remainder", 0, -1, {}, 0xFFFFFFFF},
        {"negative time -257 gives -1", 0, -257, {}, 0xFFFFFFFF},
        {"negative time -256 gives 0", 0, -256, {}, 0},
        {"name bytes signed, terminator included", 1, 0, {'A', 'B', 0}, 1 + 65 + 66},
        {"0xE9 lowers the sum by 23", 100, 0, {0xE9, 0}, 77},
        {"sum wraps modulo 2^32", 0, 0, {0x80}, 0xFFFFFF80},
    };
    for (const SumCase& c : cases)
        EXPECT_EQ(headerSum(c.size, c.time, c.name.data(), static_cast<int>(c.name.size())),
                  c.expected)
            << c.what;
}

// A stored length counts modulo 50, so 57 means 7 bytes. Negative lengths must be told apart
// before the remainder is taken: -50 would otherwise pass as 0.
TEST(NameLengthTest, ModuloFiftyAndNegativeRejected) {
    EXPECT_EQ(nameByteCount(0), 0);
    EXPECT_EQ(nameByteCount(49), 49);
    EXPECT_EQ(nameByteCount(50), 0);
    EXPECT_EQ(nameByteCount(57), 7);
    EXPECT_EQ(nameByteCount(32767), 32767 % 50);
    EXPECT_EQ(nameByteCount(-1), -1);
    EXPECT_EQ(nameByteCount(-50), -1);
}

TEST(MemberRecordTest, ReadsHeaderNameAndSum) {
    Bytes a = fixed(5, 23300, 0, 694224000);
    append16(a, 4);
    append(a, {'A', '\\', 'B', 0});
    // The name starts at 18, behind the 16 fixed bytes and the 2 of its length. The sum is
    // computed before append32 grows the vector, so the pointer into it is still valid.
    append32(a, headerSum(5, 694224000, a.data() + 18, 4));
    // One byte of the five that the size promises is enough, as reading the record does not touch
    // the data.
    a.push_back(0x42); // data
    ArchiveFile archive(a);
    MemberRecord r;
    ASSERT_EQ(readMemberRecord(archive.stream(), archive.length(), r), MemberRead::Member);
    EXPECT_EQ(r.header.size, 5u);
    EXPECT_EQ(r.header.versionStamp, 23300u);
    EXPECT_EQ(r.header.modificationTime, 694224000);
    EXPECT_EQ(r.nameBytes, 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(r.name), "A\\B");
    EXPECT_TRUE(r.headerSumMatches);
    // 16 fixed bytes, 2 of name length, 4 of name and 4 of header sum.
    EXPECT_EQ(r.dataPosition, 26);
    EXPECT_EQ(archive.stream().tell(), 26);
}

// 50 modulo 50 is 0, so the header sum follows the name length directly and covers no name.
TEST(MemberRecordTest, NameLengthOfFiftyReadsNoNameBytes) {
    Bytes a = fixed(0, 1, 0, 0);
    append16(a, 50);
    append32(a, headerSum(0, 0, nullptr, 0));
    ArchiveFile archive(a);
    MemberRecord r;
    ASSERT_EQ(readMemberRecord(archive.stream(), archive.length(), r), MemberRead::Member);
    EXPECT_EQ(r.nameBytes, 0);
    EXPECT_TRUE(r.headerSumMatches);
}

// The list ends at the size 65535 or where fewer than 16 bytes are left. Once the fixed part is
// there, anything missing behind it is Truncated instead, which keeps a damaged archive apart from
// a finished one.
TEST(MemberRecordTest, EndOfList) {
    struct Case {
        const char* what;
        Bytes bytes;
        MemberRead expected;
    } cases[] = {
        {"size 65535 ends the list although a record follows",
         [] {
             // The record is complete, so only its size can be what ends the list.
             Bytes a = fixed(65535, 1, 30, 0);
             append16(a, 2);
             append(a, {'A', 0});
             append32(a, 0);
             return a;
         }(),
         MemberRead::EndOfList},
        {"fewer than 16 bytes", Bytes(15, 0), MemberRead::EndOfList},
        {"nothing at all", Bytes{}, MemberRead::EndOfList},
        {"0xFFFFFFFF is an ordinary size", fixed(0xFFFFFFFF, 1, 0, 0), MemberRead::Truncated},
        {"negative name length",
         [] {
             // The 20 bytes behind the length show that it is refused for its sign, not for want
             // of data.
             Bytes a = fixed(3, 1, 0, 0);
             append16(a, -5);
             append(a, Bytes(20, 'x'));
             return a;
         }(),
         MemberRead::NegativeNameLength},
        {"truncated inside the name",
         [] {
             // Ten name bytes are announced and two are present.
             Bytes a = fixed(3, 1, 0, 0);
             append16(a, 10);
             append(a, {'A', 'B'});
             return a;
         }(),
         MemberRead::Truncated},
        {"truncated inside the header sum",
         [] {
             // The name is whole, but only two of the four sum bytes follow.
             Bytes a = fixed(3, 1, 0, 0);
             append16(a, 2);
             append(a, {'A', 0, 1, 2});
             return a;
         }(),
         MemberRead::Truncated},
    };
    for (const Case& c : cases) {
        ArchiveFile archive(c.bytes);
        MemberRecord r;
        EXPECT_EQ(readMemberRecord(archive.stream(), archive.length(), r), c.expected) << c.what;
    }
    MemberHeader h;
    // An ordinary size, so that only the room left decides: from position 100, a length of 115
    // leaves 15 bytes and ends the list, while 116 leaves the 16 that a fixed part needs.
    h.size = 1;
    EXPECT_TRUE(endsMemberList(100, 115, h));
    EXPECT_FALSE(endsMemberList(100, 116, h));
}

// A local copy holds no archive header, so its length is taken as the floppy's, ten bytes
// more than its own: fixed bytes that the copy lacks, though that length says they fit,
// are a copy cut short, not the end of the list.
TEST(MemberRecordTest, AFixedPartCutShortOfTheLengthGiven) {
    const Bytes a = fixed(3, 1, 0, 0);
    // Ten is the largest cut that still counts: 6 bytes remain, and with ten added the length is
    // exactly 16. One byte less would read as the end of the list.
    for (std::size_t cut : {1u, 5u, 10u}) {
        ArchiveFile archive(Bytes(a.begin(), a.end() - static_cast<long>(cut)));
        MemberRecord r;
        EXPECT_EQ(readMemberRecord(archive.stream(), archive.length() + 10, r),
                  MemberRead::FixedPartCut)
            << cut;
        // The same bytes read again with their true length, which is below 16, are an ordinary end
        // of the list.
        archive.stream().seek(0, 0);
        EXPECT_EQ(readMemberRecord(archive.stream(), archive.length(), r), MemberRead::EndOfList)
            << cut;
    }
}

// The data of a member ends where its record does, and no further than the archive; a
// record length that does not even cover the header leaves no data.
TEST(MemberRecordTest, TheDataEndsWithItsRecordWithinTheArchive) {
    // The record starts at 0, its data at 24, and the archive is 40 bytes long. The end is
    // therefore the record length held between 24 and 40: 26 stays 26, 1000 becomes 40, and 10
    // becomes 24, which means no data.
    struct Case {
        const char* what;
        std::uint32_t recordLength;
        long long dataEnd;
    } cases[] = {
        {"the record as long as it is", 16 + 2 + 2 + 4 + 5, 29},
        {"a shorter record", 16 + 2 + 2 + 4 + 2, 26},
        {"a record longer than the archive", 1000, 40},
        {"a record that ends inside its header", 10, 24},
        {"a record length of 0", 0, 24},
    };
    for (const Case& c : cases) {
        Bytes a = fixed(5, 1, c.recordLength, 0);
        append16(a, 2);
        append(a, {'A', 0});
        // Needs a correct sum over the two name bytes only; the record length is not part of it,
        // so the cases can vary it freely.
        append32(a, headerSum(5, 0, a.data() + 18, 2));
        append(a, Bytes(16, 0x42)); // the data and what follows it
        ArchiveFile archive(a);
        MemberRecord r;
        ASSERT_EQ(readMemberRecord(archive.stream(), archive.length(), r), MemberRead::Member)
            << c.what;
        EXPECT_EQ(r.dataPosition, 24) << c.what;
        EXPECT_EQ(r.dataEnd, c.dataEnd) << c.what;
    }
}

// Times are shown seven hours behind UTC on every machine. 694224000 is midnight UTC on 1 January
// 1992 and so reads as 17:00 on 31 December 1991.
TEST(MemberTimeTest, SevenHourOffsetNoTimeZone) {
    const DateTime t = memberDateTime(694224000);
    EXPECT_EQ(t.year, 1991);
    EXPECT_EQ(t.month, 12);
    EXPECT_EQ(t.day, 31);
    EXPECT_EQ(t.hour, 17);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 0);
    EXPECT_EQ(modificationTimeOf(t), 694224000);
    const DateTime before = memberDateTime(0); // before 1970 in local time
    EXPECT_EQ(before.year, 1969);
    EXPECT_EQ(before.hour, 17);
    EXPECT_EQ(modificationTimeOf(before), 0);
    // Seven hours later it is already 1 March in UTC, so the way back has to cross the month
    // boundary to land on the 29th.
    const DateTime leap{1992, 2, 29, 23, 59, 58};
    EXPECT_EQ(memberDateTime(static_cast<std::int32_t>(modificationTimeOf(leap))).day, 29);
}

// The copy lacks the ten-byte archive header, so its position 0 is position 10 of the archive.
TEST(LocalCopyTest, PositionsAreTenBehind) {
    EXPECT_EQ(archivePositionOfCopy(0), 10);
    EXPECT_EQ(archivePositionOfCopy(1234), 1244);
}

TEST(MemberWriterTest, EmptyMemberHasNoDataPart) {
    Bytes out;
    ASSERT_EQ(appendMemberRecord("EMPTY.TXT", 23300, 694224000, nullptr, 0, out), MemberBuild::Ok);
    // Fixed part, name length, name with terminator and header sum; no final sum or pad follows
    // when the size is 0.
    EXPECT_EQ(out.size(), 16u + 2 + 10 + 4);
    MemberHeader h;
    decodeMemberHeader(out.data(), h);
    EXPECT_EQ(h.recordLength, out.size());
}

// With its terminator, a name of 49 letters takes 50 bytes, a length that reads back as 0; 48
// letters is the longest that fits. A size of 65535 is the mark that ends the member list, so no
// member may have it.
TEST(MemberWriterTest, RefusesWhatCannotBeStored) {
    Bytes out;
    const std::string longName(49, 'A');
    const unsigned char byte = 'x';
    Bytes file65535(65535, 'x');
    EXPECT_EQ(appendMemberRecord(longName.c_str(), 1, 0, &byte, 1, out), MemberBuild::NameTooLong);
    EXPECT_EQ(appendMemberRecord(longName.substr(1).c_str(), 1, 0, &byte, 1, out), MemberBuild::Ok);
    EXPECT_EQ(appendMemberRecord("", 1, 0, &byte, 1, out), MemberBuild::EmptyName);
    EXPECT_EQ(appendMemberRecord("BIG", 1, 0, file65535.data(), file65535.size(), out),
              MemberBuild::SizeNotStorable);
}

// A sum follows each full block of 4096 bytes, and a final sum covers the rest. If the final sum
// is 0, a pad byte is added: after a stream that ends on a block boundary, where the rest is
// empty, but also after a rest made of zero bytes. 4097 ones leave a rest that sums to 1, so there
// is no pad.
TEST(FramingTest, BlockSumsFinalSumAndPad) {
    struct Case {
        const char* what;
        Bytes stream;
        std::size_t framedSize;
        bool pad;
    } cases[] = {
        {"short stream", Bytes{1, 2, 3}, 3 + 4, false},
        {"zero bytes after the last block still get a pad", Bytes{0, 0}, 2 + 4 + 1, true},
        {"exactly one block", Bytes(4096, 1), 4096 + 4 + 4 + 1, true},
        {"one block and one byte", Bytes(4097, 1), 4097 + 4 + 4, false},
        {"exactly two blocks", Bytes(8192, 2), 8192 + 8 + 4 + 1, true},
    };
    for (const Case& c : cases) {
        Bytes out;
        frameStream(c.stream.data(), c.stream.size(), out);
        EXPECT_EQ(out.size(), c.framedSize) << c.what;
        if (c.stream.size() >= 4096) {
            // The first block sum, low byte first. The top byte is widened before the shift, since
            // shifting it as an int could reach the sign bit.
            std::uint32_t sum = out[4096] | out[4097] << 8 | out[4098] << 16 |
                                static_cast<std::uint32_t>(out[4099]) << 24;
            // All bytes of a stream are equal, so the block sum is 4096 times the first one.
            EXPECT_EQ(sum, 4096u * c.stream[0]) << c.what;
        }
    }
}

// Names are split at backslashes, and only components that are exactly one or two dots are
// refused, so "..A" and "...B." pass. A slash is no separator: at the start it makes the name
// absolute, elsewhere it is a forbidden character.
TEST(MemberNameTest, UnsafeNamesAreRefused) {
    struct Case {
        const char* name;
        NameCheck expected;
    } cases[] = {
        {"README.TXT", NameCheck::Ok},
        {"DOC\\SUB\\A.B", NameCheck::Ok},
        {"..A\\...B.", NameCheck::Ok},
        {"", NameCheck::Empty},
        {"\\AUTOEXEC.BAT", NameCheck::Absolute},
        {"/etc/passwd", NameCheck::Absolute},
        {"C:\\X", NameCheck::DriveLetter},
        {"C:X", NameCheck::DriveLetter},
        {"..\\X", NameCheck::DotComponent},
        {"A\\..\\..\\X", NameCheck::DotComponent},
        {"A\\..", NameCheck::DotComponent},
        {".", NameCheck::DotComponent},
        {"A\\\\B", NameCheck::EmptyComponent},
        {"A\\", NameCheck::EmptyComponent},
        {"A/../B", NameCheck::ForbiddenCharacter},
        {"A\nB", NameCheck::ForbiddenCharacter},
    };
    for (const Case& c : cases) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.name);
        // The count includes the terminator, as the name field of a record does; the empty name is
        // passed as one byte.
        EXPECT_EQ(checkMemberName(bytes, static_cast<int>(std::strlen(c.name)) + 1), c.expected)
            << c.name;
    }
    // A name without a terminator ends with its field.
    const unsigned char unterminated[] = {'A', 'B'};
    EXPECT_EQ(checkMemberName(unterminated, 2), NameCheck::Ok);
    // Bytes above 0x7F are accepted in a name, although they would be negative as signed
    // characters.
    const unsigned char high[] = {'C', 'A', 'F', 0xC9, 0};
    EXPECT_EQ(checkMemberName(high, 5), NameCheck::Ok);
}

} // namespace
} // namespace vlm::test
