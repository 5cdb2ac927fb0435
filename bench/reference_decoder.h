// The reference decoder of the benchmark: the published LZHUF decoding program's structure,
// written here from the description of the method, so that the installer's decoder can be
// measured against the classic decoder in the tree. Like the published program it reads the
// bare compressed stream (no block sums, no final sum) one getc at a time from a stdio file,
// writes each byte with putc, keeps the model, the window and the bit buffer in fixed
// tables, and takes the stream bit by bit through small functions that the compiler is free
// to inline. It is not part of any shipped program.
#pragma once

#include <cstdint>
#include <cstdio>

namespace vlm::bench {

// Expands `size` bytes from the bare stream in `in` into `out`; returns the byte count
// (at least `size`: the last match may run past it).
std::uint32_t referenceExpand(std::FILE* in, std::FILE* out, std::uint32_t size);

} // namespace vlm::bench
