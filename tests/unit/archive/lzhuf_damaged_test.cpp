// Damaged archives: wrong sums, data that ends early, sizes that claim too much.
#include "support/archive_fixture.h"
#include "support/hand_stream.h"

#include "archive/lzhuf_encoder.h"
#include "archive/member_writer.h"

#include <cstring>

namespace vlm::test {
namespace {

class DamagedInputTest : public DecoderTest {
  protected:
    void SetUp() override {
        DecoderTest::SetUp();
        original_ = vector("WORDS.TXT");
        const Bytes stream = vector("WORDS.TXT.lzh");
        frameStream(stream.data(), stream.size(), framed_);
        streamBytes_ = stream.size();
    }
    std::uint32_t size() const { return static_cast<std::uint32_t>(original_.size()); }

    Bytes original_;
    Bytes framed_;
    std::size_t streamBytes_ = 0;
};

TEST_F(DamagedInputTest, EarlyBlockSumMismatchIsReportedOnceAfterTheWholeMember) {
    framed_[4096] ^= 1; // the first block sum
    ArchiveFile archive(framed_);
    const Expansion e = expandAt(archive, 0, size());
    EXPECT_TRUE(e.sumFailed);
    EXPECT_EQ(e.bytes, original_); // decoding went on to the end
}

TEST_F(DamagedInputTest, DataByteChangedFailsTheSum) {
    framed_[100] ^= 0x10;
    ArchiveFile archive(framed_);
    const Expansion e = expandAt(archive, 0, size());
    EXPECT_TRUE(e.sumFailed);
    EXPECT_GE(e.count, 1u);
}

TEST_F(DamagedInputTest, WrongFinalSum) {
    const std::size_t finalSumAt = streamBytes_ + 4 * (streamBytes_ / BLOCK_SIZE);
    framed_[finalSumAt + 1] ^= 0x80;
    ArchiveFile archive(framed_);
    const Expansion e = expandAt(archive, 0, size());
    EXPECT_TRUE(e.sumFailed);
    EXPECT_EQ(e.bytes, original_);
}

TEST_F(DamagedInputTest, TruncatedDataStopsAtTheEndOfTheFile) {
    framed_.resize(framed_.size() / 3);
    ArchiveFile archive(framed_);
    const Expansion e = expandAt(archive, 0, size());
    EXPECT_TRUE(e.sumFailed);
    EXPECT_LT(e.count, size());
    // What was written before the end is still right.
    ASSERT_GT(e.bytes.size(), 1000u);
    EXPECT_TRUE(std::equal(e.bytes.begin(), e.bytes.begin() + 1000, original_.begin()));
}

TEST_F(DamagedInputTest, SizeFieldClaimingFarMoreThanTheDataWritesLittle) {
    // A 600000-byte member whose size field says 4 GiB - 1: the expansion ends soon after
    // the data does, rather than writing gigabytes of garbage.
    ArchiveFile archive(framed_);
    resetInput(decoder, archive.data());
    decoder.blockSumFailed = 0;
    NullSink sink;
    const std::uint32_t count = expandMember(decoder, 0xFFFFFFFFu, sink);
    EXPECT_EQ(decoder.blockSumFailed, 1);
    EXPECT_LT(count, size() + 200000u);
    checkFinalSum(decoder);
    EXPECT_EQ(decoder.blockSumFailed, 1);
    decoder.blockSumFailed = 0;
}

TEST_F(DamagedInputTest, MemberRecordWithTooLargeSizeFailsItsChecks) {
    Bytes a;
    appendArchiveHeader(0, 1, a);
    const Bytes data(5000, 'z');
    ASSERT_EQ(appendMemberRecord("Z.TXT", 1, 0, data.data(), data.size(), a), MemberBuild::Ok);
    // Rewrite the size field to claim 50 MB, with the header sum to match.
    const std::uint32_t claimed = 50u << 20;
    for (int i = 0; i < 4; ++i) a[10 + i] = static_cast<unsigned char>(claimed >> (8 * i));
    const std::uint32_t sum = headerSum(claimed, 0, a.data() + 10 + 18, 6);
    for (int i = 0; i < 4; ++i) a[10 + 24 + i] = static_cast<unsigned char>(sum >> (8 * i));
    ArchiveFile archive(a);
    archive.stream().seek(kArchiveHeaderBytes, 0);
    MemberRecord r;
    ASSERT_EQ(readMemberRecord(archive.stream(), archive.length(), r), MemberRead::Member);
    ASSERT_TRUE(r.headerSumMatches);
    const Expansion e = expandAt(archive, r.dataPosition, 1u << 20); // the sink's capacity
    EXPECT_TRUE(e.sumFailed);
    EXPECT_LT(e.count, 1u << 20);
}

TEST_F(DamagedInputTest, EmptyArchiveDataEndsAtOnce) {
    ArchiveFile archive(Bytes{});
    const Expansion e = expandAt(archive, 0, 1000);
    EXPECT_TRUE(e.sumFailed);
    EXPECT_LE(e.count, MAX_MATCH);
}

class HostileStreamTest : public DecoderTest {};

// Streams that end inside the position of a match. A byte fetched from the end of the file
// reads as eight zero bits for single bits, but as all ones for the position's first eight
// bits, and that all-ones value covers the bits already fetched as well.
TEST_F(HostileStreamTest, EndOfFileInsideAMatchPosition) {
    enum class Cut { AfterSymbol, AfterEightBits, AfterPosition };
    const struct Case {
        const char* what;
        Cut cut;
        unsigned expectedDistance; // the match copies from d + 1 bytes back
    } cases[] = {
        // The first eight bits come from the end of the file alone: 0xFF, then six one bits.
        {"nothing after the match symbol", Cut::AfterSymbol, 4095},
        // One byte holding the first eight bits (of position 0) is there, the rest is missing:
        // the end of the file met while reading the eight bits turns them into ones too.
        {"only the first eight bits", Cut::AfterEightBits, 4095},
        {"the whole position of 1", Cut::AfterPosition, 1},
    };
    for (const Case& c : cases) {
        // 61 bytes of 'A' take the write position past the window's end; the 'B's bring the
        // end of the match symbol to a byte boundary.
        HandStream s;
        Bytes expected;
        for (unsigned fillers = 0;; ++fillers) {
            ASSERT_LT(fillers, 40u) << c.what;
            s = HandStream();
            s.literal('A');
            s.match(60, 0);
            for (unsigned k = 0; k < fillers; ++k) s.literal('B');
            s.matchSymbol(3);
            if (s.bitLength() % 8 == 0) {
                expected.assign(61, 'A');
                expected.insert(expected.end(), fillers, 'B');
                break;
            }
        }
        if (c.cut == Cut::AfterEightBits) s.bits(0, 8); // what position 0 begins with
        if (c.cut == Cut::AfterPosition) s.position(1);
        // At distance 4095 the match copies the window at the write position onto itself;
        // past the wrap (at the output count less 60) those are spaces still.
        for (int k = 0; k < 3; ++k)
            expected.push_back(c.expectedDistance == 4095
                                   ? ' '
                                   : expected[expected.size() - c.expectedDistance - 1]);
        ArchiveFile archive(s.bytes()); // no sums: the data simply ends
        const Expansion e = expandAt(archive, 0, 1000);
        EXPECT_TRUE(e.sumFailed) << c.what;
        EXPECT_EQ(e.count, expected.size()) << c.what;
        EXPECT_EQ(e.bytes, expected) << c.what;
    }
}

// Matches that reach the window's last 60 positions before anything was written there:
// they read zeros in every member, whatever an earlier member left in the window.
TEST_F(HostileStreamTest, MatchIntoTheUnwrittenEndOfTheWindow) {
    const struct Case {
        const char* what;
        unsigned length, d;
        Bytes expected;
    } cases[] = {
        {"from the write position itself", 60, 4095, Bytes(60, 0)},
        {"from the middle of the end", 10, 4070, Bytes(10, 0)},
        {"from the last position on into the spaces", 3, 4036, Bytes{0, ' ', ' '}},
    };
    for (const bool afterAnotherMember : {false, true}) {
        for (const Case& c : cases) {
            const char* when = afterAnotherMember ? "second member" : "first member";
            // An earlier member that fills those positions with 'x'.
            const Bytes earlierData(100, 'x');
            Bytes earlier, framed;
            lzhufEncode(earlierData.data(), earlierData.size(), earlier);
            if (afterAnotherMember) frameStream(earlier.data(), earlier.size(), framed);
            const std::size_t hostileAt = framed.size();
            HandStream s;
            s.match(c.length, c.d);
            frameStream(s.bytes().data(), s.bytes().size(), framed);
            ArchiveFile archive(framed);
            if (afterAnotherMember) {
                const Expansion first = expandAt(archive, 0, 100);
                ASSERT_EQ(first.bytes, earlierData);
            }
            const Expansion e = expandAt(archive, static_cast<long long>(hostileAt), c.length);
            EXPECT_FALSE(e.sumFailed) << c.what << ", " << when;
            EXPECT_EQ(e.bytes, c.expected) << c.what << ", " << when;
        }
    }
}

// The hooks: interrupt before a symbol at multiples of 128, progress after every symbol.
struct HookLog {
    std::vector<std::uint32_t> progress;
    std::vector<std::size_t> interruptsAfter; // progress calls seen at each interrupt
};

TEST_F(DamagedInputTest, HooksRunAtTheirPoints) {
    ArchiveFile archive(framed_);
    HookLog log;
    ExpandHooks hooks;
    hooks.context = &log;
    hooks.interrupt = [](void* c) {
        auto& l = *static_cast<HookLog*>(c);
        l.interruptsAfter.push_back(l.progress.size());
    };
    hooks.progress = [](void* c, std::uint32_t count) {
        static_cast<HookLog*>(c)->progress.push_back(count);
    };
    const Expansion e = expandAt(archive, 0, size(), &hooks);
    EXPECT_EQ(e.bytes, original_);
    ASSERT_FALSE(log.progress.empty());
    EXPECT_EQ(log.progress.back(), e.count);
    // Expected interrupts: before the first symbol, and before every symbol that starts at
    // a multiple of 128.
    std::vector<std::size_t> expected{0};
    for (std::size_t i = 0; i + 1 < log.progress.size(); ++i)
        if (log.progress[i] % 128 == 0) expected.push_back(i + 1);
    EXPECT_EQ(log.interruptsAfter, expected);
    for (std::size_t i = 1; i < log.progress.size(); ++i) {
        const std::uint32_t step = log.progress[i] - log.progress[i - 1];
        ASSERT_TRUE(step == 1 || (step >= 3 && step <= MAX_MATCH)) << i;
    }
}

TEST_F(DamagedInputTest, OnlyOneHookGiven) {
    ArchiveFile archive(framed_);
    std::uint32_t last = 0;
    ExpandHooks hooks;
    hooks.context = &last;
    hooks.progress = [](void* c, std::uint32_t count) { *static_cast<std::uint32_t*>(c) = count; };
    const Expansion e = expandAt(archive, 0, size(), &hooks);
    EXPECT_EQ(last, e.count);
}

TEST(DecoderStorageTest, AllocationFailureIsReported) {
    LzhufDecoder decoder;
    failAllocationsAfter(0);
    EXPECT_FALSE(allocateDecoder(decoder));
    failAllocationsAfter(-1);
    EXPECT_TRUE(allocateDecoder(decoder));
    DecoderStorage* const storage = decoder.storage;
    EXPECT_TRUE(allocateDecoder(decoder)); // keeps the storage it has
    EXPECT_EQ(decoder.storage, storage);
    releaseDecoder(decoder);
    EXPECT_EQ(decoder.storage, nullptr);
}

} // namespace
} // namespace vlm::test
