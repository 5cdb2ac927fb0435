// The sample distribution archive of the known-answer vectors, walked as extraction does.
#include "support/archive_fixture.h"

namespace vlm::test {
namespace {

// Loads the sample archive anew for each test; the tests open their own ArchiveFile on these
// bytes.
class SampleArchiveTest : public DecoderTest {
  protected:
    void SetUp() override {
        DecoderTest::SetUp();
        sample = vector("SAMPLE.VLM");
    }

    Bytes sample;
};

TEST_F(SampleArchiveTest, HeaderMembersAndEndRecord) {
    ArchiveFile archive(sample);
    ArchiveHeader header;
    ASSERT_TRUE(readArchiveHeader(archive.stream(), header));
    EXPECT_TRUE(header.hasMagic());
    EXPECT_EQ(header.optionMask, 0x00008006u);
    EXPECT_EQ(header.archiveNumber, 3);

    struct Expected {
        const char* name;
        const char* original;
    } members[] = {
        {"DOC\\WORDS.TXT", "WORDS.TXT"}, {"BIN\\CODE.BIN", "CODE.BIN"},
        {"SPACES.TXT", "SPACES.TXT"},    {"EXACT.DAT", "EXACT.DAT"},
        {"EMPTY.TXT", nullptr},
    };
    const long long length = archive.length();
    for (const Expected& m : members) {
        MemberRecord r;
        ASSERT_EQ(readMemberRecord(archive.stream(), length, r), MemberRead::Member) << m.name;
        EXPECT_STREQ(reinterpret_cast<const char*>(r.name), m.name);
        EXPECT_TRUE(r.headerSumMatches) << m.name;
        EXPECT_EQ(r.header.versionStamp, 23300u);
        EXPECT_EQ(r.header.modificationTime, 694224000);
        const Bytes original = m.original ? vector(m.original) : Bytes{};
        // A fatal failure inside a helper ends only that helper, so the test has to stop itself
        // before comparing with missing bytes.
        if (HasFatalFailure()) return;
        ASSERT_EQ(r.header.size, original.size()) << m.name;
        // An empty member has no data part, not even a final sum: the next record starts right
        // here.
        long long next = r.dataPosition;
        if (r.header.size != 0) {
            const Expansion e = expandAt(archive, r.dataPosition, r.header.size);
            EXPECT_EQ(e.bytes, original) << m.name;
            EXPECT_FALSE(e.sumFailed) << m.name;
            // The expansion ends behind the final sum; a final sum of 0 is followed by one pad
            // byte, which has to be skipped as well.
            next = e.endPosition + (e.finalSum == 0 ? 1 : 0);
        }
        // The end found by expanding must agree with the end that the record length gives.
        EXPECT_EQ(next, r.position + r.header.recordLength) << m.name;
        archive.stream().seek(next, 0);
    }
    MemberRecord end;
    EXPECT_EQ(readMemberRecord(archive.stream(), length, end), MemberRead::EndOfList);
    EXPECT_EQ(end.header.size, kEndOfMembersSize);
}

TEST_F(SampleArchiveTest, ExactBlockMemberHasZeroFinalSumAndPad) {
    // EXACT.DAT compresses to exactly 4096 bytes: block sum, final sum 0, pad byte.
    ArchiveFile archive(sample);
    archive.stream().seek(kArchiveHeaderBytes, 0);
    MemberRecord r;
    // Steps over records by their length alone, without expanding; r is left holding the fourth,
    // EXACT.DAT.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(readMemberRecord(archive.stream(), archive.length(), r), MemberRead::Member);
        archive.stream().seek(r.position + r.header.recordLength, 0);
    }
    ASSERT_STREQ(reinterpret_cast<const char*>(r.name), "EXACT.DAT");
    // Fixed part, name length, name with terminator, header sum, data, block sum, final sum and
    // pad: 4137 bytes.
    EXPECT_EQ(r.header.recordLength, 16u + 2 + 10 + 4 + 4096 + 4 + 4 + 1);
    const Expansion e = expandAt(archive, r.dataPosition, r.header.size);
    EXPECT_FALSE(e.sumFailed);
    EXPECT_EQ(e.finalSum, 0u);
    // The 8 are the block sum and the final sum; the pad byte is not counted in endPosition.
    EXPECT_EQ(e.endPosition, r.dataPosition + 4096 + 8);
}

} // namespace
} // namespace vlm::test
