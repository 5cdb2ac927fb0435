// The encoder's streams, from either parse and with the data given whole or in pieces, are
// expanded to the original bytes both by the installer's decoder and by the step-by-step
// baseline decoder of the benchmark, which shares no code with the encoder.
#include "support/archive_fixture.h"

#include "archive/lzhuf_encoder.h"
#include "archive/lzhuf_model.h"
#include "archive/member_writer.h"
#include "baseline_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vlm::test {
namespace {

// Steps a linear congruential generator once per byte and keeps bits 16 to 23 of the state,
// because the lowest bits of such a generator repeat after very short periods. The same seed gives
// the same bytes on every run, so a failure can be repeated.
Bytes noise(std::size_t n, std::uint32_t seed) {
    Bytes out(n);
    for (auto& b : out) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<unsigned char>(seed >> 16);
    }
    return out;
}

// Strings together words picked by the generator until there are at least n bytes. The bytes
// depend only on n and seed, and with one seed a shorter text is the beginning of a longer one.
Bytes text(std::size_t n, std::uint32_t seed) {
    static const char* const words[] = {
        "the ",  "installer ", "expands ", "every ",  "member ",  "of ",    "an ",  "archive ",
        "into ", "files\r\n",  "disk ",    "window ", "buffer\t", "0x1F, ", "    ", "struct "};
    Bytes out;
    while (out.size() < n) {
        seed = seed * 1103515245u + 12345u;
        const char* w = words[(seed >> 16) % 16];
        out.insert(out.end(), w, w + std::strlen(w));
    }
    // The last word usually overshoots, so it is cut to make the length exactly n; callers rely on
    // that for sizes at a boundary, such as 4095, 4096 and 4097.
    out.resize(n);
    return out;
}

Bytes repeated(const Bytes& unit, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

struct Input {
    std::string what;
    Bytes data;
};

// Shared by the round-trip test and the test of cut data. The labels end up in the failure trace,
// so each should tell its input apart from the rest. The texts of the size loop take their size as
// seed, so that neighbouring sizes differ in content as well as in length.
std::vector<Input> inputs() {
    std::vector<Input> list = {
        {"one byte", Bytes{'x'}},
        {"one space (matches the window)", Bytes{' '}},
        {"sixty spaces", Bytes(60, ' ')},
        {"zeros", Bytes(100000, 0)},
        {"two-byte run", repeated(Bytes{'a', 'b'}, 5000)},
        {"noise", noise(20000, 7)},
        {"noise past the encoder's buffer", noise(150000, 8)},
        {"text", text(50000, 3)},
        {"text with model rebuilds", text(400000, 4)},
        // Repeats exactly one window apart, and just inside and outside it.
        {"4096 noise bytes three times", repeated(noise(4096, 9), 3)},
        {"4095 noise bytes three times", repeated(noise(4095, 10), 3)},
        {"4097 noise bytes three times", repeated(noise(4097, 11), 3)},
        {"4036 noise bytes three times", repeated(noise(4036, 12), 3)},
    };
    // Sizes around the lookahead, the window, the best parse's stretch (4096, and 256 more
    // looked at) with its lookahead, and the encoder's buffer (4096 + 65536).
    for (std::size_t size :
         {2u,    3u,    59u,   60u,   61u,   62u,   63u,   4035u, 4036u, 4037u,  4095u,  4096u,
          4097u, 4156u, 4157u, 4351u, 4352u, 4353u, 4411u, 4412u, 4413u, 69631u, 69632u, 69633u})
        list.push_back(
            {"text of " + std::to_string(size), text(size, static_cast<unsigned>(size))});
    return list;
}

struct Parse {
    const char* name;
    LzhufParse parse;
};
const Parse kParses[] = {{"fast", LzhufParse::Fast}, {"best", LzhufParse::Best}};

// The stream of data given to the encoder in pieces of `piece` bytes (0: whole).
Bytes encodeInPieces(const Bytes& data, LzhufParse parse, std::size_t piece) {
    // The sink appends to this vector by reference, so the vector has to outlive both the sink and
    // the encoder.
    Bytes out;
    VectorSink sink(out);
    LzhufEncoder encoder(parse, sink);
    if (piece == 0) {
        encoder.write(data.data(), data.size());
    } else {
        // The last piece is whatever remains: 130 bytes in pieces of 61 go in as 61, 61 and 8.
        for (std::size_t at = 0; at < data.size(); at += piece)
            encoder.write(data.data() + at, std::min(piece, data.size() - at));
    }
    // The stream is complete only after this call, so out must not be returned or compared before
    // it.
    encoder.finish();
    return out;
}

struct BaselineResult {
    Bytes bytes;
    std::uint32_t count = 0;
    // Starts as failed, so that a result returned early, before the decoder ran, cannot pass for a
    // good one.
    bool sumFailed = true;
};

// Runs the stdio-based decoder over memory: fmemopen presents the framed stream as a file to read,
// and open_memstream collects the output in a buffer that it allocates and the caller must free.
BaselineResult baseline(const Bytes& framed, std::uint32_t size) {
    BaselineResult result;
    // fmemopen takes a non-const pointer; the cast is harmless here because mode "rb" only reads.
    std::FILE* in = fmemopen(const_cast<unsigned char*>(framed.data()), framed.size(), "rb");
    char* written = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&written, &length);
    if (!in || !out) {
        ADD_FAILURE() << "no memory stream";
        if (in) std::fclose(in);
        if (out) std::fclose(out);
        // If only the output stream was opened, closing it has left a buffer in written that must
        // be freed; otherwise written is still null, which free accepts.
        std::free(written);
        return result;
    }
    result.count = bench::baselineExpand(in, out, size, &result.sumFailed);
    // open_memstream sets written and length only on a flush or close, so this must come before
    // they are used, and the buffer stays valid until it is freed.
    std::fclose(out);
    // Takes the smallest of the bytes really written, the count reported and the size wanted. A
    // last match may run past the size, and those extra bytes are not part of the original.
    result.bytes.assign(written, written + std::min<std::size_t>({length, result.count, size}));
    std::free(written);
    std::fclose(in);
    return result;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class EncoderRoundTripTest : public DecoderTest {};

TEST_F(EncoderRoundTripTest, BothDecodersExpandEveryParseToTheOriginal) {
    for (const Input& input : inputs()) {
        const auto size = static_cast<std::uint32_t>(input.data.size());
        for (const Parse& p : kParses) {
            SCOPED_TRACE(input.what + ", " + p.name);
            const Bytes stream = encodeInPieces(input.data, p.parse, 0);
            Bytes framed;
            frameStream(stream.data(), stream.size(), framed);

            ArchiveFile archive(framed);
            // The framed stream stands alone with no archive or record header before it, hence
            // position 0.
            const Expansion e = expandAt(archive, 0, size);
            EXPECT_TRUE(e.bytes == input.data);
            // Not an equality, because expansion may finish a match that runs beyond the size
            // asked for.
            EXPECT_GE(e.count, size);
            EXPECT_FALSE(e.sumFailed);

            const BaselineResult b = baseline(framed, size);
            EXPECT_TRUE(b.bytes == input.data);
            EXPECT_GE(b.count, size);
            EXPECT_FALSE(b.sumFailed);
        }
    }
}

// Data made of pieces copied from 1 to 4096 bytes back (as far as the window reaches, and
// overlapping themselves), runs of spaces and noise, of many sizes.
Bytes mixture(std::uint32_t seed) {
    // Holds seed by reference, so every call moves the one sequence on and the order of the calls
    // decides the data. The range must not be 0, since it is a divisor.
    auto next = [&seed](std::uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    const std::size_t size = next(12000);
    Bytes out;
    while (out.size() < size) {
        // Kinds 0 to 4 copy earlier bytes, 5 adds spaces, and 6 and 7 add noise. While out is
        // still empty there is nothing to copy, so kinds 0 to 4 add noise too.
        const std::uint32_t kind = next(8);
        const std::size_t length = 1 + next(kind < 5 ? 70 : 20);
        if (kind < 5 && !out.empty()) {
            // The distance is at least 1 and at most out.size(), capped at 4100, so the index
            // below stays inside the vector.
            const std::size_t back =
                1 + next(static_cast<std::uint32_t>(std::min<std::size_t>(out.size(), 4100)));
            // Copies one byte at a time, because length may exceed back and the copy then reads
            // bytes it has just added. With out ending in "ab", back 2 and length 5 it appends
            // "ababa".
            for (std::size_t k = 0; k < length; ++k) out.push_back(out[out.size() - back]);
        } else if (kind == 5) {
            out.insert(out.end(), length, ' ');
        } else {
            for (std::size_t k = 0; k < length; ++k)
                out.push_back(static_cast<unsigned char>(next(256)));
        }
    }
    out.resize(size);
    return out;
}

TEST_F(EncoderRoundTripTest, MixturesOfCopiesRunsAndNoise) {
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        const Bytes data = mixture(seed);
        const auto size = static_cast<std::uint32_t>(data.size());
        for (const Parse& p : kParses) {
            SCOPED_TRACE(std::to_string(seed) + ", " + p.name);
            // Gives every seed its own piece size, from 38 bytes for seed 1 to 2221 for seed 60.
            const Bytes stream = encodeInPieces(data, p.parse, 1 + seed * 37);
            Bytes framed;
            frameStream(stream.data(), stream.size(), framed);
            ArchiveFile archive(framed);
            EXPECT_TRUE(expandAt(archive, 0, size).bytes == data);
            const BaselineResult b = baseline(framed, size);
            EXPECT_TRUE(b.bytes == data);
            EXPECT_FALSE(b.sumFailed);
        }
    }
}

TEST_F(EncoderRoundTripTest, StreamDoesNotDependOnHowTheDataIsCut) {
    for (const Input& input : inputs()) {
        // The limit still lets through the texts of 69631 to 69633 bytes, which straddle the
        // encoder's buffer size.
        if (input.data.size() > 70000) continue; // one byte at a time is slow there
        for (const Parse& p : kParses) {
            SCOPED_TRACE(input.what + ", " + p.name);
            const Bytes whole = encodeInPieces(input.data, p.parse, 0);
            for (std::size_t piece : {1u, 61u, 4097u})
                EXPECT_TRUE(encodeInPieces(input.data, p.parse, piece) == whole) << piece;
        }
    }
}

// With no data, finish() must add nothing of its own, not even a padding byte.
TEST_F(EncoderRoundTripTest, EmptyDataGivesAnEmptyStream) {
    for (const Parse& p : kParses) EXPECT_TRUE(encodeInPieces(Bytes{}, p.parse, 0).empty());
}

// A member record written in pieces, as vlmpack build writes it, is the one made at once,
// and its data goes through the baseline decoder.
TEST_F(EncoderRoundTripTest, MemberRecordWrittenInPieces) {
    const Bytes data = text(30000, 21);
    for (const Parse& p : kParses) {
        SCOPED_TRACE(p.name);
        Bytes whole;
        ASSERT_EQ(appendMemberRecord("DOC\\BIG.TXT", 23300, 694224000, data.data(), data.size(),
                                     whole, p.parse),
                  MemberBuild::Ok);
        Bytes pieces;
        VectorSink sink(pieces);
        MemberRecordWriter writer(sink, p.parse);
        ASSERT_EQ(writer.begin("DOC\\BIG.TXT", 23300, 694224000, data.size()), MemberBuild::Ok);
        for (std::size_t at = 0; at < data.size(); at += 1000)
            writer.write(data.data() + at, std::min<std::size_t>(1000, data.size() - at));
        std::uint32_t recordLength = 0;
        ASSERT_EQ(writer.finish(recordLength), MemberBuild::Ok);
        EXPECT_EQ(recordLength, pieces.size());
        // The length is known only once finish() returns, after the header has gone to the sink,
        // so the caller stores it afterwards, lowest byte first: 0x1234 becomes 34 12 00 00.
        for (int i = 0; i < 4; ++i)
            pieces[kRecordLengthOffset + i] = static_cast<unsigned char>(recordLength >> (8 * i));
        EXPECT_TRUE(pieces == whole);

        ArchiveFile archive(whole);
        MemberRecord record;
        ASSERT_EQ(readMemberRecord(archive.stream(), archive.length(), record), MemberRead::Member);
        // The vector holds just this record, starting at 0, so the data's position in the archive
        // is also its index here.
        const Bytes framed(whole.begin() + record.dataPosition, whole.end());
        EXPECT_TRUE(baseline(framed, record.header.size).bytes == data);
    }
}

// Writes 100 bytes in each case and changes only the size announced. begin() accepts each of them,
// an announced 0 included; the mismatch is reported by finish(), so a caller must check that
// result before keeping the record.
TEST_F(EncoderRoundTripTest, MemberShorterOrLongerThanAnnouncedIsRefused) {
    const Bytes data = text(100, 22);
    struct Case {
        const char* what;
        std::uint64_t announced;
    } cases[] = {{"shorter", 101}, {"longer", 99}, {"announced empty", 0}};
    for (const Case& c : cases) {
        Bytes out;
        VectorSink sink(out);
        MemberRecordWriter writer(sink);
        ASSERT_EQ(writer.begin("A.TXT", 1, 0, c.announced), MemberBuild::Ok) << c.what;
        writer.write(data.data(), data.size());
        std::uint32_t recordLength = 0;
        EXPECT_EQ(writer.finish(recordLength), MemberBuild::SizeChanged) << c.what;
    }
}

} // namespace
} // namespace vlm::test
