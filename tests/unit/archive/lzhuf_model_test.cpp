// The Huffman model and the fixed position code.
#include "archive/lzhuf_model.h"

#include <gtest/gtest.h>

#include <map>

namespace vlm {
namespace {

TEST(PositionCodeTest, TableCountsAndCodes) {
    std::map<unsigned, int> seen;
    for (unsigned i = 0; i < 256; ++i) ++seen[positionCode.upperBits[i]];
    for (unsigned j = 0; j < 64; ++j) {
        // A code of n bits begins 2^(8-n) of the 256 byte values: 3 bits give 32, 4 give 16, and 8
        // give 1. The counts fill the table exactly: 32 + 3*16 + 8*8 + 12*4 + 24*2 + 16 = 256.
        const int expected = j == 0 ? 32 : j < 4 ? 16 : j < 12 ? 8 : j < 24 ? 4 : j < 48 ? 2 : 1;
        EXPECT_EQ(seen[j], expected) << j;
        EXPECT_EQ(positionCode.length[j], positionCodeLength(j));
    }
    // 000, 0010, 0011, 0100, 01010, ..., 11111111
    EXPECT_EQ(positionCode.code[0], 0b000);
    EXPECT_EQ(positionCode.code[1], 0b0010);
    EXPECT_EQ(positionCode.code[2], 0b0011);
    EXPECT_EQ(positionCode.code[3], 0b0100);
    EXPECT_EQ(positionCode.code[4], 0b01010);
    EXPECT_EQ(positionCode.code[63], 0xFF);
    EXPECT_EQ(positionCode.codeLength[0x00], 3);
    EXPECT_EQ(positionCode.codeLength[0xFF], 8);
    // 0x20 is 0010 0000, the first byte value that begins with code 1 (0010); 0x00 to 0x1F belong
    // to code 0.
    EXPECT_EQ(positionCode.upperBits[0x20], 1);
}

// Nodes in non-decreasing frequency order, every inner node the sum of its children, and
// parents and children agreeing.
void expectSound(const HuffmanModel& m) {
    // A failed ASSERT leaves only this helper, so the calling test goes on after it.
    for (unsigned i = 0; i + 1 < NODE_COUNT; ++i)
        ASSERT_LE(m.frequency[i], m.frequency[i + 1]) << i;
    ASSERT_EQ(m.frequency[NODE_COUNT], 0xFFFF);
    unsigned leaves = 0;
    for (unsigned i = 0; i < NODE_COUNT; ++i) {
        // A value from NODE_COUNT up marks a leaf and stands for symbol c - NODE_COUNT. The parent
        // array takes the same numbering, so parent[symbol + NODE_COUNT] is that symbol's leaf.
        const unsigned c = m.child[i];
        if (c >= NODE_COUNT) {
            ++leaves;
            ASSERT_EQ(m.parent[c], i);
        } else {
            ASSERT_EQ(m.frequency[i], m.frequency[c] + m.frequency[c + 1]) << i;
            ASSERT_EQ(m.parent[c], i);
            ASSERT_EQ(m.parent[c + 1], i);
        }
    }
    ASSERT_EQ(leaves, SYMBOL_COUNT);
}

TEST(HuffmanModelTest, ResetIsSound) {
    HuffmanModel m;
    resetHuffmanModel(m);
    expectSound(m);
    EXPECT_EQ(m.frequency[ROOT_NODE], SYMBOL_COUNT);
    // The root's children are neighbours, 624 and 625, directly below it.
    EXPECT_EQ(m.child[ROOT_NODE], 624);
}

TEST(HuffmanModelTest, RebuildAtExactlyTheLimitHalvesAndKeepsOnes) {
    HuffmanModel m;
    resetHuffmanModel(m);
    // Root frequency starts at 314; each update adds 1.
    const unsigned updates = FREQ_LIMIT - SYMBOL_COUNT;
    for (unsigned k = 0; k < updates; ++k) updateHuffmanModel(m, k % 7 == 0 ? 300 : 'e');
    // Reaching the limit does not rebuild by itself; the next update does.
    ASSERT_EQ(m.frequency[ROOT_NODE], FREQ_LIMIT);
    expectSound(m);
    // Symbol 5 was never seen: its leaf keeps frequency 1 through the halving.
    updateHuffmanModel(m, 'e');
    expectSound(m);
    // Rounding halves up adds at most 1/2 for each of the 314 leaves, so the new root is at most
    // FREQ_LIMIT / 2 + 157, plus 1 for the update.
    EXPECT_LT(m.frequency[ROOT_NODE], FREQ_LIMIT / 2 + SYMBOL_COUNT);
    EXPECT_EQ(m.frequency[m.parent[5 + NODE_COUNT]], 1);
}

TEST(HuffmanModelTest, StaysSoundUnderSkewedUpdates) {
    HuffmanModel m;
    resetHuffmanModel(m);
    std::uint32_t seed = 1;
    for (int k = 0; k < 200000; ++k) {
        seed = seed * 1103515245u + 12345u;
        // About six updates in seven go to symbols 0 to 19, and the rest are spread over the whole
        // alphabet.
        const unsigned s = (seed >> 16) % 7 == 0 ? (seed >> 8) % SYMBOL_COUNT : (seed >> 20) % 20;
        updateHuffmanModel(m, s);
        if (k % 9973 == 0) expectSound(m);
    }
    expectSound(m);
}

} // namespace
} // namespace vlm
