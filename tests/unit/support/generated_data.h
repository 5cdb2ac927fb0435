// Generated test data for archives: deterministic noise, and data whose compressed stream
// has an exact length (a whole number of blocks, say).
#pragma once

#include "archive/lzhuf_encoder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vlm::test {

// n bytes of a linear congruential sequence started at seed: hardly compressible.
inline std::vector<unsigned char> noise(std::size_t n, std::uint32_t seed) {
    std::vector<unsigned char> out(n);
    for (auto& b : out) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<unsigned char>(seed >> 16);
    }
    return out;
}

// make(n) for a length n whose compressed stream is exactly `target` bytes. The stream
// grows with the length by about a byte a step, so a binary search comes close and a short
// scan around it hits the target. Empty (and a test failure) when none is found.
template <class Make> std::vector<unsigned char> dataWithStreamSize(std::size_t target, Make make) {
    auto streamSize = [&](std::size_t n) {
        const std::vector<unsigned char> data = make(n);
        std::vector<unsigned char> stream;
        lzhufEncode(data.data(), data.size(), stream);
        return stream.size();
    };
    std::size_t lo = 1, hi = target * 4;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (streamSize(mid) < target)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (std::size_t n = lo > 32 ? lo - 32 : 1; n < lo + 64; ++n)
        if (streamSize(n) == target) return make(n);
    ADD_FAILURE() << "no data found for a stream of " << target << " bytes";
    return {};
}

// Noise whose compressed stream is exactly `target` bytes.
inline std::vector<unsigned char> noiseWithStreamSize(std::size_t target) {
    return dataWithStreamSize(target, [](std::size_t n) { return noise(n, 99); });
}

} // namespace vlm::test
