// Known-answer vectors made by an independent implementation of the method.
#include "support/archive_fixture.h"

#include "archive/lzhuf_encoder.h"
#include "archive/member_writer.h"

#include <gtest/gtest-spi.h>

namespace vlm::test {
namespace {

const char* const kVectorNames[] = {"TINY.TXT", "SPACES.TXT", "EXACT.DAT", "CODE.BIN", "WORDS.TXT"};

// Each case's original and its published stream; a missing file is the case's one failure.
class VectorTest : public DecoderTest, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        DecoderTest::SetUp();
        original = vector(GetParam());
        published = vector(std::string(GetParam()) + ".lzh");
    }

    Bytes original, published;
};

TEST_P(VectorTest, PublishedStreamExpandsToOriginal) {
    const Bytes& stream = published;
    ASSERT_FALSE(original.empty());
    Bytes framed;
    frameStream(stream.data(), stream.size(), framed);
    ArchiveFile archive(framed);
    const Expansion e = expandAt(archive, 0, static_cast<std::uint32_t>(original.size()));
    EXPECT_EQ(e.bytes, original);
    EXPECT_GE(e.count, original.size());
    EXPECT_FALSE(e.sumFailed);
    // The final sum was read and the stream stands after it (and the pad byte is next).
    const long long blocks = static_cast<long long>(stream.size() / BLOCK_SIZE);
    EXPECT_EQ(e.endPosition, static_cast<long long>(stream.size()) + 4 * blocks + 4);
}

TEST_P(VectorTest, OurEncoderComesWithinOnePercentAndRoundTrips) {
    Bytes ours;
    lzhufEncode(original.data(), original.size(), ours);
    std::printf("%-10s original %7zu published %7zu ours %7zu (%+.2f%%)\n", GetParam(),
                original.size(), published.size(), ours.size(),
                100.0 * (double(ours.size()) - double(published.size())) /
                    double(published.size()));
    EXPECT_LE(double(ours.size()), double(published.size()) * 1.01 + 1);
    Bytes framed;
    frameStream(ours.data(), ours.size(), framed);
    ArchiveFile archive(framed);
    const Expansion e = expandAt(archive, 0, static_cast<std::uint32_t>(original.size()));
    EXPECT_EQ(e.bytes, original);
    EXPECT_FALSE(e.sumFailed);
}

INSTANTIATE_TEST_SUITE_P(Vectors, VectorTest, ::testing::ValuesIn(kVectorNames),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

// A vector that is not there fails the test with a line naming it (not an empty buffer that
// the test then reads past).
TEST(VectorFiles, AMissingVectorFailsTheTestNamingTheFile) {
    EXPECT_FATAL_FAILURE(vector("NO-SUCH.VEC"), "cannot read the known-answer vector");
    EXPECT_FATAL_FAILURE(vector("NO-SUCH.VEC"), "/NO-SUCH.VEC");
}

TEST(VectorFiles, ExactStreamIsOneBlock) {
    const Bytes stream = vector("EXACT.DAT.lzh");
    if (HasFatalFailure()) return;
    EXPECT_EQ(stream.size(), BLOCK_SIZE);
}

} // namespace
} // namespace vlm::test
