// Decoders in several threads at once, one decoder and one member's data each: they share
// nothing but constant tables, so each expands its member exactly as a decoder alone does.
#include "archive/lzhuf.h"
#include "archive/lzhuf_encoder.h"
#include "archive/member_data.h"
#include "archive/member_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace vlm::test {
namespace {

using Bytes = std::vector<unsigned char>;

struct Job {
    LzhufDecoder decoder; // its storage given by the thread that starts the others
    Bytes original;
    Bytes framed;
    Bytes expanded;
    bool sumFailed = true;
};

Bytes sample(std::size_t n, unsigned seed) {
    Bytes out(n);
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Text-like runs with some noise, so that matches, literals and rebuilds all come.
        out[i] = (x >> 28) < 12 ? static_cast<unsigned char>('a' + (i / 7 + seed) % 26)
                                : static_cast<unsigned char>(x >> 16);
    }
    return out;
}

void expand(Job& job) {
    LzhufDecoder& decoder = job.decoder;
    MemberData data;
    data.openMemory(job.framed.data(), job.framed.size());
    resetInput(decoder, data);
    job.expanded.resize(job.original.size() + MAX_MATCH);
    MemorySink sink{job.expanded.data(), job.expanded.size(), 0};
    // Many members, one after the other, in each thread.
    for (int round = 0; round < 3; ++round) {
        data.openMemory(job.framed.data(), job.framed.size());
        resetInput(decoder, data);
        sink.length = 0;
        decoder.blockSumFailed = 0;
        expandMember(decoder, static_cast<std::uint32_t>(job.original.size()), sink);
        checkFinalSum(decoder);
    }
    job.sumFailed = decoder.blockSumFailed != 0;
    job.expanded.resize(job.original.size());
}

TEST(DecoderThreadsTest, DecodersOfTheirOwnExpandInSeveralThreadsAtOnce) {
    std::vector<Job> jobs(6);
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        jobs[k].original = sample(40000 + 9000 * k, static_cast<unsigned>(k));
        Bytes stream;
        lzhufEncode(jobs[k].original.data(), jobs[k].original.size(), stream);
        frameStream(stream.data(), stream.size(), jobs[k].framed);
        ASSERT_TRUE(allocateDecoder(jobs[k].decoder));
    }
    std::vector<std::thread> threads;
    for (Job& job : jobs) threads.emplace_back([&job] { expand(job); });
    for (std::thread& t : threads) t.join();
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        EXPECT_FALSE(jobs[k].sumFailed) << k;
        EXPECT_EQ(jobs[k].expanded, jobs[k].original) << k;
        releaseDecoder(jobs[k].decoder);
    }
}

} // namespace
} // namespace vlm::test
