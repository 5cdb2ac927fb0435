// Encoder, framing and decoder together: member records that expand to what went in.
#include "support/archive_fixture.h"

#include "archive/lzhuf_encoder.h"
#include "archive/member_writer.h"
#include "support/generated_data.h"

#include <cstring>

namespace vlm::test {
namespace {

// Text-like bytes of the given length.
Bytes text(std::size_t n, std::uint32_t seed) {
    // The output depends only on n and seed, so a test may call this twice with the same arguments
    // and compare against the second result, as the one for high bytes does.
    static const char* const words[] = {"the ",    "installer ", "expands ", "every ",
                                        "member ", "of ",        "an ",      "archive ",
                                        "into ",   "files\r\n",  "disk ",    "window "};
    Bytes out;
    while (out.size() < n) {
        seed = seed * 1103515245u + 12345u;
        const char* w = words[(seed >> 16) % 12];
        out.insert(out.end(), w, w + std::strlen(w));
    }
    out.resize(n);
    return out;
}

// One member record in an archive file; the record is read back and its data expanded.
struct RoundTrip {
    MemberRecord record;
    Expansion expansion;
    // Where the record after this one should begin, worked out from the expansion and not from the
    // record's length field, so that tests can check one against the other.
    long long nextRecord = 0;
};

// Builds a whole archive in memory (header, one member, end record), then reads it back the way a
// reader would, going from one record to the next. Its checks are EXPECTs, so after a failure it
// still returns what it has.
RoundTrip roundTrip(LzhufDecoder& decoder, const char* name, const Bytes& data,
                    std::uint32_t version = 23300, std::int32_t time = 694224000) {
    Bytes archiveBytes;
    appendArchiveHeader(0, 1, archiveBytes);
    EXPECT_EQ(appendMemberRecord(name, version, time, data.data(), data.size(), archiveBytes),
              MemberBuild::Ok);
    appendEndRecord(archiveBytes);
    ArchiveFile archive(archiveBytes);
    RoundTrip result;
    archive.stream().seek(kArchiveHeaderBytes, 0);
    EXPECT_EQ(readMemberRecord(archive.stream(), archive.length(), result.record),
              MemberRead::Member);
    // An empty member has no stream and no sums, so the next record follows its header directly.
    result.nextRecord = result.record.dataPosition;
    if (result.record.header.size) {
        result.expansion =
            expandAt(decoder, archive, result.record.dataPosition, result.record.header.size);
        // The expansion ends just after the final sum. A final sum of 0 that did not fail means
        // the stream filled its last block, and then one pad byte follows, which the added 0 or 1
        // steps over.
        result.nextRecord = result.expansion.endPosition +
                            (result.expansion.finalSum == 0 && !result.expansion.sumFailed);
    }
    // Finding the end record here confirms the position: one byte off, as with a pad byte
    // miscounted, and the read would start in the wrong place.
    archive.stream().seek(result.nextRecord, 0);
    MemberRecord end;
    EXPECT_EQ(readMemberRecord(archive.stream(), archive.length(), end), MemberRead::EndOfList);
    EXPECT_EQ(end.header.size, kEndOfMembersSize);
    return result;
}

class RoundTripTest : public DecoderTest {};

TEST_F(RoundTripTest, SizesAndKinds) {
    struct Case {
        const char* what;
        Bytes data;
    } cases[] = {
        {"one byte", Bytes{'x'}},
        {"one space (matches the window)", Bytes{' '}},
        {"sixty spaces", Bytes(60, ' ')},
        {"noise", noise(20000, 7)},
        {"zeros", Bytes(100000, 0)},
        {"text", text(50000, 3)},
        {"all byte values",
         [] {
             // Builds 1024 bytes, 0 to 255 four times over, so that every byte value occurs and
             // the later rounds can be matched 256 bytes back.
             Bytes b;
             for (int r = 0; r < 4; ++r)
                 for (int i = 0; i < 256; ++i) b.push_back(static_cast<unsigned char>(i));
             return b;
         }()},
    };
    for (const Case& c : cases) {
        const RoundTrip t = roundTrip(decoder, "DIR\\FILE.DAT", c.data);
        EXPECT_TRUE(t.record.headerSumMatches) << c.what;
        EXPECT_EQ(t.expansion.bytes, c.data) << c.what;
        EXPECT_FALSE(t.expansion.sumFailed) << c.what;
        EXPECT_EQ(t.nextRecord, t.record.position + t.record.header.recordLength) << c.what;
    }
}

TEST_F(RoundTripTest, EmptyMemberIsHeaderOnly) {
    const RoundTrip t = roundTrip(decoder, "EMPTY.TXT", Bytes{});
    EXPECT_EQ(t.record.header.size, 0u);
    // The 10 is "EMPTY.TXT" with its closing zero, which makes 32 bytes in all, with no final sum
    // or pad byte after them.
    EXPECT_EQ(t.record.header.recordLength, 16u + 2 + 10 + 4);
    EXPECT_EQ(t.nextRecord, t.record.position + t.record.header.recordLength);
}

TEST_F(RoundTripTest, StreamsOfWholeBlocks) {
    for (std::size_t blocks : {1u, 2u}) {
        const Bytes data = noiseWithStreamSize(blocks * BLOCK_SIZE);
        // An empty vector here would mean there was no data to test with, so the test stops.
        ASSERT_FALSE(data.empty());
        const RoundTrip t = roundTrip(decoder, "BLOCKS.DAT", data);
        EXPECT_EQ(t.expansion.bytes, data) << blocks;
        EXPECT_FALSE(t.expansion.sumFailed) << blocks;
        // The last block is full and already has its own sum, so no bytes are left over for the
        // final one.
        EXPECT_EQ(t.expansion.finalSum, 0u) << blocks;
        // Stream, block sums, final sum 0 and the pad byte.
        EXPECT_EQ(t.record.header.recordLength,
                  16 + 2 + 11 + 4 + blocks * BLOCK_SIZE + 4 * blocks + 4 + 1)
            << blocks;
        EXPECT_EQ(t.nextRecord, t.record.position + t.record.header.recordLength) << blocks;
    }
}

TEST_F(RoundTripTest, ManyModelRebuilds) {
    // About 0x8000 symbols between rebuilds: this passes a dozen of them.
    const Bytes data = text(2000000, 11);
    const RoundTrip t = roundTrip(decoder, "BIG.TXT", data);
    EXPECT_EQ(t.expansion.bytes, data);
    EXPECT_FALSE(t.expansion.sumFailed);
}

TEST_F(RoundTripTest, NameWithHighBytes) {
    // A \x escape takes in all hex digits that follow it. Here S, a backslash and a dot end the
    // escapes; a letter from A to F in those places would change the byte.
    const char name[] = "R\xC9SUM\xC9\\CAF\x82.TXT";
    const RoundTrip t = roundTrip(decoder, name, text(300, 1));
    EXPECT_TRUE(t.record.headerSumMatches);
    EXPECT_STREQ(reinterpret_cast<const char*>(t.record.name), name);
    const auto* bytes = reinterpret_cast<const unsigned char*>(name);
    // The sum must be given what roundTrip wrote: 300 bytes of data, its default time, and the
    // name with its closing zero, which sizeof counts (16 bytes). The bytes are passed as
    // unsigned, so 0xC9 is 201 and not a negative number.
    EXPECT_EQ(t.record.storedHeaderSum,
              headerSum(300, 694224000, bytes, static_cast<int>(sizeof name)));
    EXPECT_EQ(t.expansion.bytes, text(300, 1));
}

TEST_F(RoundTripTest, NegativeTimeAndLargeVersion) {
    // The version has its top bit set and the time is below zero, so a field narrowed or read with
    // the wrong sign would show.
    const RoundTrip t = roundTrip(decoder, "OLD.TXT", text(10, 2), 0xFFFF5B04u, -12345);
    EXPECT_TRUE(t.record.headerSumMatches);
    EXPECT_EQ(t.record.header.modificationTime, -12345);
    EXPECT_EQ(t.record.header.versionStamp, 0xFFFF5B04u);
}

TEST_F(RoundTripTest, LastMatchMayRunPastTheSize) {
    // 100 equal bytes: a literal and matches; asking for 99 still writes the whole match.
    const Bytes data(100, 'q');
    Bytes stream, framed;
    lzhufEncode(data.data(), data.size(), stream);
    frameStream(stream.data(), stream.size(), framed);
    ArchiveFile archive(framed);
    const Expansion e = expandAt(archive, 0, 99);
    // The match is not cut at 99, so a buffer for the output needs room beyond the size asked for.
    EXPECT_EQ(e.count, 100u);
    EXPECT_FALSE(e.sumFailed);
}

TEST_F(RoundTripTest, OutputToAStream) {
    const Bytes data = text(10000, 5);
    Bytes stream, framed;
    lzhufEncode(data.data(), data.size(), stream);
    frameStream(stream.data(), stream.size(), framed);
    ArchiveFile archive(framed);
    // mkstemp writes the chosen name over the pattern, so this has to be a string that can be
    // modified. The descriptor it opens is closed at once, since the file is opened again by name.
    std::string outName = tempPattern("vlm-out-");
    ::close(mkstemp(outName.data()));
    Stream* out = Stream::openHost(outName.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    resetInput(decoder, archive.data());
    EXPECT_EQ(expandMember(decoder, static_cast<std::uint32_t>(data.size()), *out), data.size());
    checkFinalSum(decoder);
    EXPECT_EQ(decoder.blockSumFailed, 0);
    // The file is read back only after the stream is closed, so that the comparison sees the
    // finished output.
    out->close();
    destroy(out);
    EXPECT_EQ(readHostFile(outName), data);
    std::remove(outName.c_str());
}

} // namespace
} // namespace vlm::test
