// A baseline decoder for the benchmark: the decoding method followed step by step as it is
// described, with one function call per bit and one stdio call per input and output byte.
// It shares nothing with the installer's decoder, so that the two check each other.
#pragma once

#include <cstdint>
#include <cstdio>

namespace vlm::bench {

// Expands `size` bytes from the framed stream in `in` into `out`. Returns the byte count;
// *sumFailed tells whether a block sum or the final sum did not match.
std::uint32_t baselineExpand(std::FILE* in, std::FILE* out, std::uint32_t size, bool* sumFailed);

} // namespace vlm::bench
