// Compressed streams written symbol by symbol, for tests that need streams no encoder would
// make: matches at any distance (into the window's never-written end, say), or data that
// stops in the middle of a symbol. The literals and lengths are coded with the adaptive
// model as a decoder will see it; positions with the fixed position code.
#pragma once

#include "archive/lzhuf_model.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vlm::test {

class HandStream {
  public:
    HandStream() { resetHuffmanModel(model_); }

    void literal(unsigned char byte) { symbol(byte); }

    // A match of `length` (3 to 60) bytes starting d + 1 bytes before the write position.
    void match(unsigned length, unsigned d) {
        symbol(255 - MATCH_THRESHOLD + length);
        position(d);
    }

    // Only the symbol of a match, its position left for the caller to write or leave out.
    void matchSymbol(unsigned length) { symbol(255 - MATCH_THRESHOLD + length); }

    void position(unsigned d) {
        const unsigned upper = d >> 6;
        bits(positionCode.code[upper], positionCode.length[upper]);
        bits(d & 63, 6);
    }

    // The low `count` bits of value, most significant first.
    void bits(std::uint32_t value, unsigned count) {
        for (unsigned i = count; i-- > 0;) bit((value >> i) & 1);
    }

    std::size_t bitLength() const { return bitLength_; }

    // The bytes written so far, the last one padded with zero bits.
    const std::vector<unsigned char>& bytes() const { return bytes_; }

  private:
    void symbol(unsigned s) {
        // The code is the path from the root, gathered from the leaf upwards.
        std::vector<unsigned> path;
        for (unsigned n = model_.parent[s + NODE_COUNT]; n != ROOT_NODE; n = model_.parent[n])
            path.push_back(n == model_.child[model_.parent[n]] ? 0 : 1);
        for (auto b = path.rbegin(); b != path.rend(); ++b) bit(*b);
        updateHuffmanModel(model_, s);
    }

    void bit(unsigned b) {
        if (bitLength_ % 8 == 0) bytes_.push_back(0);
        if (b) bytes_.back() |= static_cast<unsigned char>(0x80u >> (bitLength_ % 8));
        ++bitLength_;
    }

    HuffmanModel model_;
    std::vector<unsigned char> bytes_;
    std::size_t bitLength_ = 0;
};

} // namespace vlm::test
