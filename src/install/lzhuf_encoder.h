// The LZHUF compressor that the decoder's streams come from: greedy LZSS over the
// 4096-byte window (lookahead 60, matches of 3 or more bytes, the window's first 4036
// positions filled with spaces) with literals and lengths coded by the adaptive Huffman
// model and the upper six bits of each position by the fixed position code.
// The match finder uses hash chains over three-byte prefixes; among matches of equal length
// the nearest wins, as its position code is shortest. Used by the tools, never by the
// installer itself.
#pragma once

#include <cstddef>
#include <vector>

namespace vlm {

// Appends the raw compressed stream of data to out: no length prefix, no framing, the last
// byte padded with zero bits.
void lzhufEncode(const unsigned char* data, std::size_t size, std::vector<unsigned char>& out);

} // namespace vlm
