// The data of one member as the decoder takes it in: bounded by its record, read through a
// buffer of its own or from memory, with what was looked at but not taken kept for the sums.
#include "support/archive_fixture.h"

#include "archive/lzhuf_encoder.h"
#include "archive/member_writer.h"

#include <numeric>

namespace vlm::test {
namespace {

Bytes counting(std::size_t n) {
    Bytes out(n);
    std::iota(out.begin(), out.end(), static_cast<unsigned char>(0));
    return out;
}

// Everything a source holds, taken by looks of `step` bytes.
Bytes takeAll(MemberData& data, std::size_t step) {
    Bytes out;
    for (;;) {
        const unsigned char* bytes = nullptr;
        const std::size_t n = data.look(step, bytes);
        if (n == 0) break;
        out.insert(out.end(), bytes, bytes + n);
        data.take(n);
    }
    return out;
}

// Whether from a file or from memory, the bytes handed out are those from the beginning to
// the end given, and not one more, however they are asked for.
TEST(MemberDataTest, HandsOutItsBytesAndNothingBeyondTheirEnd) {
    const Bytes file = counting(20000);
    ArchiveFile archive(file);
    for (const std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        SCOPED_TRACE(step);
        archive.stream().seek(100, 0);
        MemberData fromFile;
        fromFile.open(archive.stream(), 100, 9100);
        EXPECT_EQ(takeAll(fromFile, step), Bytes(file.begin() + 100, file.begin() + 9100));
        EXPECT_EQ(fromFile.position(), 9100);
        unsigned char byte = 0;
        EXPECT_EQ(fromFile.read(&byte, 1), 0u);
        // The stream was read no further than the end.
        EXPECT_LE(archive.stream().tell(), 9100);

        MemberData fromMemory;
        fromMemory.openMemory(file.data() + 100, 9000, 100);
        EXPECT_EQ(takeAll(fromMemory, step), Bytes(file.begin() + 100, file.begin() + 9100));
        EXPECT_EQ(fromMemory.position(), 9100);
    }
}

TEST(MemberDataTest, BytesLookedAtButNotTakenAreReadNext) {
    const Bytes file = counting(10000);
    ArchiveFile archive(file);
    MemberData& data = archive.data(0);
    const unsigned char* bytes = nullptr;
    ASSERT_EQ(data.look(4096, bytes), 4096u);
    data.take(4000);
    EXPECT_EQ(data.position(), 4000);
    unsigned char next[200];
    ASSERT_EQ(data.read(next, sizeof next), sizeof next);
    EXPECT_EQ(Bytes(next, next + sizeof next), Bytes(file.begin() + 4000, file.begin() + 4200));
    ASSERT_EQ(data.look(4096, bytes), 4096u);
    EXPECT_EQ(bytes[0], file[4200]);
    EXPECT_EQ(data.position(), 4200);
}

// A stream that ends before the end given (an archive cut short) ends the data there.
TEST(MemberDataTest, AStreamThatEndsFirstEndsTheData) {
    const Bytes file = counting(3000);
    ArchiveFile archive(file);
    MemberData data;
    archive.stream().seek(1000, 0);
    data.open(archive.stream(), 1000, 50000);
    EXPECT_EQ(takeAll(data, 4096), Bytes(file.begin() + 1000, file.end()));
    EXPECT_EQ(data.end(), 3000);
    EXPECT_EQ(data.position(), 3000);
    MemberData none;
    none.open(archive.stream(), 500, 400); // an end before the beginning: nothing
    const unsigned char* bytes = nullptr;
    EXPECT_EQ(none.look(10, bytes), 0u);
    EXPECT_EQ(none.end(), 500);
}

// The decoder takes its input from the member's data only: a member whose size field
// claims far more than its data, followed by more records, stops at its record's end,
// fails its sums, and the next record is left unread.
TEST_F(DecoderTest, ExpansionReadsNothingBeyondTheMembersRecord) {
    Bytes a;
    appendArchiveHeader(0, 1, a);
    const Bytes text = Bytes(30000, 'q');
    ASSERT_EQ(appendMemberRecord("Q.TXT", 1, 0, text.data(), text.size(), a), MemberBuild::Ok);
    const std::size_t next = a.size();
    ASSERT_EQ(appendMemberRecord("R.TXT", 1, 0, text.data(), text.size(), a), MemberBuild::Ok);
    a[10 + 2] = 0x40; // a size of 0x00407530, the low byte (and so the header sum) kept
    ArchiveFile archive(a);
    archive.stream().seek(kArchiveHeaderBytes, 0);
    MemberRecord r;
    ASSERT_EQ(readMemberRecord(archive.stream(), archive.length(), r), MemberRead::Member);
    ASSERT_TRUE(r.headerSumMatches);
    ASSERT_EQ(r.dataEnd, static_cast<long long>(next));
    MemberData data;
    data.open(archive.stream(), r);
    resetInput(decoder, data);
    decoder.blockSumFailed = 0;
    NullSink sink;
    const std::uint32_t count = expandMember(decoder, r.header.size, sink);
    checkFinalSum(decoder);
    EXPECT_LT(count, r.header.size);
    EXPECT_EQ(decoder.blockSumFailed, 1);
    EXPECT_EQ(data.position(), static_cast<long long>(next));
    EXPECT_LE(archive.stream().tell(), static_cast<long long>(next));
    decoder.blockSumFailed = 0;
}

// The final sum begins with the byte the bit readers fetched beyond the stream: it is read
// from where the decoder left the data, nothing handed back, for a stream that ends in the
// middle of a block and for one of exactly one block, where that byte follows the block
// sum.
TEST_F(DecoderTest, TheFinalSumIsReadWhereTheDecoderLeftTheData) {
    const Bytes exact = vector("EXACT.DAT");
    const Bytes exactStream = vector("EXACT.DAT.lzh");
    if (HasFatalFailure()) return;
    const Bytes tiny(500, 't');
    Bytes tinyStream;
    lzhufEncode(tiny.data(), tiny.size(), tinyStream);
    for (const auto& [original, stream] : {std::pair{exact, exactStream}, {tiny, tinyStream}}) {
        Bytes framed;
        frameStream(stream.data(), stream.size(), framed);
        const std::size_t blocks = stream.size() / BLOCK_SIZE;
        const std::size_t sumEnd = stream.size() + 4 * blocks + 4;
        framed.resize(sumEnd); // no pad byte
        MemberData data;
        data.openMemory(framed.data(), framed.size());
        resetInput(decoder, data);
        decoder.blockSumFailed = 0;
        Bytes out(original.size() + MAX_MATCH);
        MemorySink sink{out.data(), out.size(), 0};
        expandMember(decoder, static_cast<std::uint32_t>(original.size()), sink);
        checkFinalSum(decoder);
        EXPECT_EQ(decoder.blockSumFailed, 0) << stream.size();
        EXPECT_EQ(data.position(), static_cast<long long>(sumEnd)) << stream.size();
        EXPECT_EQ(decoder.storedSum == 0, stream.size() % BLOCK_SIZE == 0) << stream.size();
        out.resize(original.size());
        EXPECT_EQ(out, original);
    }
}

} // namespace
} // namespace vlm::test
