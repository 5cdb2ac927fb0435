// The installer's decoder against the step-by-step baseline of the benchmark, an
// implementation that shares no code with it, on thousands of members: sound ones of many
// kinds and sizes, and damaged ones (bits changed, sums changed, data cut short, sizes that
// claim more than the data, streams of noise). Both must write the same bytes and agree on
// the sums; where the data ends inside the member the installer's decoder stops after the
// symbol in progress, so there its bytes must be the start of the baseline's.
#include "baseline_decoder.h"
#include "support/archive_fixture.h"
#include "support/hand_stream.h"

#include "archive/lzhuf_encoder.h"
#include "archive/member_writer.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace vlm::test {
namespace {

struct Random {
    std::uint64_t state;
    std::uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    }
    std::uint32_t below(std::uint32_t n) { return n ? next() % n : 0; }
};

// Data of one of several kinds: words, noise, code-like records with small changes, runs.
Bytes makeData(Random& r, std::size_t size) {
    Bytes out;
    out.reserve(size + 64);
    switch (r.below(5)) {
    case 0: {
        static const char* const words[] = {"the ",     "disk ", "member ", "archive ", "into ",
                                            "file\r\n", "of ",   "window ", "a ",       "sum "};
        while (out.size() < size) {
            const char* w = words[r.below(10)];
            out.insert(out.end(), w, w + std::strlen(w));
        }
        break;
    }
    case 1:
        while (out.size() < size) out.push_back(static_cast<unsigned char>(r.next() >> 11));
        break;
    case 2: {
        unsigned char record[24];
        for (auto& b : record) b = static_cast<unsigned char>(r.next() >> 9);
        while (out.size() < size) {
            record[r.below(24)] = static_cast<unsigned char>(r.next() >> 13);
            out.insert(out.end(), record, record + 8 + r.below(17));
        }
        break;
    }
    case 3:
        while (out.size() < size)
            out.insert(out.end(), 1 + r.below(80), static_cast<unsigned char>(r.below(4) * 60));
        break;
    default: // mostly small values, as in tables and machine code
        while (out.size() < size)
            out.push_back(static_cast<unsigned char>(r.below(8) ? r.below(16) : r.next() >> 5));
        break;
    }
    out.resize(size);
    return out;
}

enum class Damage { None, BitsChanged, SumChanged, CutShort, SizeTooLarge, Noise, AnySymbols };

struct Member {
    Bytes framed;
    std::uint32_t size = 0;
};

Member makeMember(Random& r, Damage damage, std::size_t dataSize) {
    Member m;
    if (damage == Damage::AnySymbols) {
        // Symbols no encoder would choose: matches at any distance, into the window's
        // unwritten end too, literals of a few favourite values.
        HandStream s;
        const std::uint32_t symbols = 1 + r.below(static_cast<std::uint32_t>(dataSize));
        for (std::uint32_t k = 0; k < symbols; ++k) {
            if (r.below(3) == 0) {
                const unsigned length = 3 + r.below(MAX_MATCH - 2);
                s.match(length, r.below(4) ? r.below(64) : r.below(RING_SIZE));
                m.size += length;
            } else {
                s.literal(static_cast<unsigned char>(r.below(4) ? r.below(12) : r.next() >> 3));
                ++m.size;
            }
        }
        frameStream(s.bytes().data(), s.bytes().size(), m.framed);
        return m;
    }
    if (damage == Damage::Noise) {
        m.framed = makeData(r, 1 + r.below(6000));
        if (r.below(4) == 0) m.framed.assign(m.framed.size(), r.below(2) ? 0xFF : 0x00);
        m.size = 1 + r.below(12000);
        return m;
    }
    const Bytes data = makeData(r, dataSize);
    Bytes stream;
    lzhufEncode(data.data(), data.size(), stream);
    frameStream(stream.data(), stream.size(), m.framed);
    m.size = static_cast<std::uint32_t>(data.size());
    switch (damage) {
    case Damage::BitsChanged:
        for (std::uint32_t k = 1 + r.below(3); k > 0; --k)
            m.framed[r.below(static_cast<std::uint32_t>(m.framed.size()))] ^=
                static_cast<unsigned char>(1u << r.below(8));
        break;
    case Damage::SumChanged: // a block sum when there is one, else the final sum
        if (stream.size() > BLOCK_SIZE)
            m.framed[BLOCK_SIZE + r.below(4)] ^= 0x40;
        else
            m.framed[m.framed.size() - 1 - r.below(4)] ^= 0x02;
        break;
    case Damage::CutShort:
        m.framed.resize(r.below(static_cast<std::uint32_t>(m.framed.size())));
        break;
    case Damage::SizeTooLarge:
        m.size += 1 + r.below(5000);
        break;
    default:
        break;
    }
    return m;
}

struct Outcome {
    Bytes bytes;
    std::uint32_t count = 0;
    bool sumFailed = false;
};

class DifferentialTest : public DecoderTest {
  protected:
    void SetUp() override {
        DecoderTest::SetUp();
        std::string name = tempPattern("vlm-differential-");
        const int fd = mkstemp(name.data());
        ASSERT_GE(fd, 0);
        ::close(fd);
        path_ = name;
    }
    void TearDown() override {
        std::remove(path_.c_str());
        DecoderTest::TearDown();
    }

    void write(const Bytes& framed) {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!framed.empty()) std::fwrite(framed.data(), 1, framed.size(), f);
        std::fclose(f);
    }

    Outcome ours(std::uint32_t size) {
        Outcome o;
        Stream* in = Stream::openHost(path_.c_str(), "rb");
        EXPECT_NE(in, nullptr);
        if (!in) return o;
        o.bytes.resize(size + MAX_MATCH);
        MemorySink sink{o.bytes.data(), o.bytes.size(), 0};
        MemberData data;
        data.open(*in, 0, in->length());
        resetInput(decoder, data);
        decoder.blockSumFailed = 0;
        o.count = expandMember(decoder, size, sink);
        checkFinalSum(decoder);
        o.sumFailed = decoder.blockSumFailed != 0;
        o.bytes.resize(sink.length);
        destroy(in);
        return o;
    }

    Outcome baseline(std::uint32_t size) {
        Outcome o;
        std::FILE* in = std::fopen(path_.c_str(), "rb");
        char* buffer = nullptr;
        std::size_t length = 0;
        std::FILE* out = open_memstream(&buffer, &length);
        o.count = bench::baselineExpand(in, out, size, &o.sumFailed);
        std::fclose(out);
        std::fclose(in);
        o.bytes.assign(buffer, buffer + length);
        std::free(buffer);
        return o;
    }

    // Expands the member with both decoders: success when they agree. cutEarly tells
    // whether the data ended inside the member.
    ::testing::AssertionResult agree(const Member& m, bool& cutEarly) {
        write(m.framed);
        const Outcome fast = ours(m.size);
        const Outcome slow = baseline(m.size);
        lastSumFailed_ = fast.sumFailed;
        lastBytes_ = fast.bytes;
        lastBytes_.resize(std::min<std::size_t>(lastBytes_.size(), m.size));
        cutEarly = fast.count < m.size;
        if (cutEarly) {
            // The data ended inside the member: a failure, and the bytes so far agree.
            if (!fast.sumFailed) return ::testing::AssertionFailure() << "no failure reported";
            if (fast.bytes.size() > slow.bytes.size() ||
                !std::equal(fast.bytes.begin(), fast.bytes.end(), slow.bytes.begin()))
                return ::testing::AssertionFailure() << "bytes differ before the end";
            return ::testing::AssertionSuccess();
        }
        if (fast.count != slow.count)
            return ::testing::AssertionFailure()
                   << "count " << fast.count << ", baseline " << slow.count;
        if (fast.bytes != slow.bytes) return ::testing::AssertionFailure() << "bytes differ";
        if (fast.sumFailed != slow.sumFailed)
            return ::testing::AssertionFailure()
                   << "sum failed " << fast.sumFailed << ", baseline " << slow.sumFailed;
        return ::testing::AssertionSuccess();
    }

    std::string path_;
    bool lastSumFailed_ = false;
    Bytes lastBytes_;
};

TEST_F(DifferentialTest, AgreesWithTheBaselineOnSoundAndDamagedMembers) {
    const struct Case {
        const char* what;
        Damage damage;
        int members;
        std::uint32_t largest; // data bytes
    } cases[] = {
        {"sound, small", Damage::None, 300, 2000},
        {"any symbols", Damage::AnySymbols, 1500, 600},
        {"sound, several blocks", Damage::None, 40, 30000},
        {"sound, model rebuilt", Damage::None, 2, 250000},
        {"bits changed", Damage::BitsChanged, 300, 6000},
        {"a sum changed", Damage::SumChanged, 100, 12000},
        {"cut short", Damage::CutShort, 250, 6000},
        {"size too large", Damage::SizeTooLarge, 200, 4000},
        {"noise", Damage::Noise, 600, 0},
    };
    Random r{2027};
    for (const Case& c : cases) {
        const bool sound = c.damage == Damage::None || c.damage == Damage::AnySymbols;
        for (int i = 0; i < c.members; ++i) {
            const Member m = makeMember(r, c.damage, 1 + r.below(c.largest));
            bool cutEarly = false;
            ASSERT_TRUE(agree(m, cutEarly)) << c.what << ", member " << i;
            if (sound) {
                ASSERT_FALSE(cutEarly) << c.what << ", member " << i;
                ASSERT_FALSE(lastSumFailed_) << c.what << ", member " << i;
            }
        }
    }
}

// The known-answer streams, made by an implementation independent of both decoders: whole,
// and cut short at many places, so that the data ends at every kind of point of a symbol.
TEST_F(DifferentialTest, KnownAnswerStreamsWholeAndCutShort) {
    for (const char* name : {"TINY.TXT", "SPACES.TXT", "EXACT.DAT", "CODE.BIN"}) {
        const Bytes original = vector(name);
        const Bytes stream = vector(std::string(name) + ".lzh");
        if (HasFatalFailure()) return;
        ASSERT_FALSE(stream.empty()) << name;
        Member whole;
        frameStream(stream.data(), stream.size(), whole.framed);
        whole.size = static_cast<std::uint32_t>(original.size());
        bool cutEarly = false;
        ASSERT_TRUE(agree(whole, cutEarly)) << name;
        EXPECT_FALSE(cutEarly) << name;
        EXPECT_FALSE(lastSumFailed_) << name;
        EXPECT_EQ(lastBytes_, original) << name;
        // Every length up to 300 bytes, then about 200 lengths spread over the rest.
        const std::size_t step = stream.size() > 300 ? (stream.size() - 300) / 200 + 1 : 1;
        for (std::size_t length = 0; length < stream.size(); length += length < 300 ? 1 : step) {
            Member cut;
            cut.framed.assign(stream.begin(), stream.begin() + static_cast<long>(length));
            cut.size = whole.size;
            ASSERT_TRUE(agree(cut, cutEarly)) << name << " cut to " << length;
        }
    }
}

} // namespace
} // namespace vlm::test
