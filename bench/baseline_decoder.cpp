/*
 * Decodes a framed LZHUF stream by walking an adaptive Huffman tree and copying matches from a
 * 4096-byte ring. Bytes go from stdio through nextInputByte, which takes out and checks the block
 * sums, into a 16-bit buffer shared by the two bit readers. baselineExpand sets up the tables and
 * model, then alternates symbol and position decoding until enough bytes are written. All state is
 * file-wide, so one stream must finish before another starts.
 */
#include "baseline_decoder.h"

namespace vlm::bench {

namespace {

// 314 symbols: 256 literals and 58 match lengths (3 to 60). A full binary tree over them has 627
// nodes, root at 626.
constexpr int RING = 4096, LOOKAHEAD = 60, THRESHOLD = 2, SYMBOLS = 256 - THRESHOLD + LOOKAHEAD,
              NODES = SYMBOLS * 2 - 1, ROOT = NODES - 1, FREQ_LIMIT = 0x8000;

// Counts never fall as the node index rises; the extra slot is a sentinel.
std::uint16_t frequency[NODES + 1];
// Entries from NODES upward give the leaf that holds each symbol.
std::int16_t parent[NODES + SYMBOLS];
// First node of an adjacent pair, or NODES plus the symbol for a leaf.
std::int16_t child[NODES];
unsigned char ringBuffer[RING];
unsigned char upperBits[256], codeLength[256];

std::FILE* input;
std::uint16_t bitBuffer;
std::uint8_t bitCount;
std::int16_t blockByteCount;
std::uint32_t blockSum, storedSum;
int lastByte;
bool failed;

__attribute__((noinline)) int nextInputByte() {
    // The stored sum is read only when a byte beyond the 4096th is wanted, so the last block's sum
    // is left for baselineExpand.
    if (blockByteCount >= 4096) {
        storedSum = 0;
        for (int i = 0; i < 4; ++i)
            storedSum |= static_cast<std::uint32_t>(std::fgetc(input) & 0xFF) << (8 * i);
        // A mismatch only sets the flag; decoding goes on.
        if (storedSum != blockSum) failed = true;
        blockByteCount = 0;
        blockSum = 0;
    }
    int c = std::fgetc(input);
    blockSum += static_cast<unsigned>(c) & 0xFF;
    ++blockByteCount;
    return c;
}

__attribute__((noinline)) int readBit() {
    // Afterwards 9 to 16 bits are held, so either reader can follow the other.
    while (bitCount <= 8) {
        int c = nextInputByte();
        lastByte = c;
        if (c < 0) c = 0;
        // With 3 bits held the byte moves up by 5, directly below them.
        bitBuffer = static_cast<std::uint16_t>(bitBuffer | (c << (8 - bitCount)));
        bitCount = static_cast<std::uint8_t>(bitCount + 8);
    }
    int bit = (bitBuffer & 0x8000) ? 1 : 0;
    bitBuffer = static_cast<std::uint16_t>(bitBuffer << 1);
    --bitCount;
    return bit;
}

__attribute__((noinline)) int readEightBits() {
    while (bitCount <= 8) {
        int c = nextInputByte();
        lastByte = c;
        // -1 at the end of the file goes in unchanged, all ones.
        bitBuffer =
            static_cast<std::uint16_t>(bitBuffer | (static_cast<unsigned>(c) << (8 - bitCount)));
        bitCount = static_cast<std::uint8_t>(bitCount + 8);
    }
    int byte = bitBuffer >> 8;
    bitBuffer = static_cast<std::uint16_t>(bitBuffer << 8);
    bitCount = static_cast<std::uint8_t>(bitCount - 8);
    return byte;
}

void makePositionTables() {
    int code = 0, prevLength = 3, i = 0;
    for (int j = 0; j < 64; ++j) {
        // The lengths fill the table exactly: 32 + 48 + 64 + 48 + 48 + 16 = 256 entries.
        int length = j < 1 ? 3 : j < 4 ? 4 : j < 12 ? 5 : j < 24 ? 6 : j < 48 ? 7 : 8;
        if (j > 0) code = (code + 1) << (length - prevLength);
        prevLength = length;
        for (int k = 0; k < (1 << (8 - length)); ++k, ++i) {
            upperBits[i] = static_cast<unsigned char>(j);
            codeLength[i] = static_cast<unsigned char>(length);
        }
    }
}

void resetModel() {
    for (int i = 0; i < SYMBOLS; ++i) {
        frequency[i] = 1;
        child[i] = static_cast<std::int16_t>(i + NODES);
        parent[i + NODES] = static_cast<std::int16_t>(i);
    }
    int i = 0;
    for (int j = SYMBOLS; j <= ROOT; ++j) {
        frequency[j] = static_cast<std::uint16_t>(frequency[i] + frequency[i + 1]);
        child[j] = static_cast<std::int16_t>(i);
        parent[i] = parent[i + 1] = static_cast<std::int16_t>(j);
        i += 2;
    }
    // Stops the upward scans in updateModel at the root.
    frequency[NODES] = 0xFFFF;
    // Parent 0 ends the climb in updateModel.
    parent[ROOT] = 0;
}

void rebuildModel() {
    int j = 0;
    for (int i = 0; i < NODES; ++i) {
        if (child[i] >= NODES) {
            // Rounding up keeps each count above zero: 1 stays 1, 5 becomes 3.
            frequency[j] = static_cast<std::uint16_t>((frequency[i] + 1) / 2);
            child[j] = child[i];
            ++j;
        }
    }
    for (int i = 0, k; j < NODES; i += 2, ++j) {
        std::uint16_t f = static_cast<std::uint16_t>(frequency[i] + frequency[i + 1]);
        frequency[j] = f;
        // Ends at i + 1 at the latest, since f is no smaller than that count, so pairs already
        // joined are not moved.
        for (k = j - 1; f < frequency[k]; --k) {
        }
        ++k;
        for (int m = j; m > k; --m) {
            frequency[m] = frequency[m - 1];
            child[m] = child[m - 1];
        }
        frequency[k] = f;
        child[k] = static_cast<std::int16_t>(i);
    }
    // The shifts above left the parent links stale, so they are derived again from child.
    for (int i = 0; i < NODES; ++i) {
        int k = child[i];
        if (k >= NODES) {
            parent[k] = static_cast<std::int16_t>(i);
        } else {
            parent[k] = parent[k + 1] = static_cast<std::int16_t>(i);
        }
    }
}

__attribute__((noinline)) void updateModel(int c) {
    // Must come before the leaf lookup, because rebuilding moves leaves.
    if (frequency[ROOT] == FREQ_LIMIT) rebuildModel();
    int n = parent[c + NODES];
    do {
        unsigned k = ++frequency[n];
        if (k > frequency[n + 1]) {
            // Swap with the last node of smaller count: in 3, 3, 3, 5 a first node raised to 4
            // trades places with the third.
            int l = n + 1;
            while (k > frequency[l + 1]) ++l;
            frequency[n] = frequency[l];
            frequency[l] = static_cast<std::uint16_t>(k);
            int i = child[n];
            parent[i] = static_cast<std::int16_t>(l);
            // An inner node has two children to relink, a leaf only its symbol's entry.
            if (i < NODES) parent[i + 1] = static_cast<std::int16_t>(l);
            int j = child[l];
            child[l] = static_cast<std::int16_t>(i);
            parent[j] = static_cast<std::int16_t>(n);
            if (j < NODES) parent[j + 1] = static_cast<std::int16_t>(n);
            child[n] = static_cast<std::int16_t>(j);
            n = l;
        }
        n = parent[n];
    } while (n != 0);
}

__attribute__((noinline)) int decodeSymbol() {
    unsigned c = static_cast<unsigned>(child[ROOT]);
    while (c < static_cast<unsigned>(NODES)) c = static_cast<unsigned>(child[c + readBit()]);
    c -= NODES;
    updateModel(static_cast<int>(c));
    return static_cast<int>(c);
}

__attribute__((noinline)) int decodeMatchPosition() {
    unsigned i = static_cast<unsigned>(readEightBits());
    unsigned c = static_cast<unsigned>(upperBits[i]) << 6;
    // The first eight bits already hold 8 - length low bits, so length - 2 more complete the six.
    // For i = 42 (value 1, length 4) and further bits 01, the low part is 41 and the position 64 +
    // 41 = 105.
    int j = codeLength[i] - 2;
    while (j--) i = (i << 1) + static_cast<unsigned>(readBit());
    return static_cast<int>(c | (i & 0x3F));
}

} // namespace

std::uint32_t baselineExpand(std::FILE* in, std::FILE* out, std::uint32_t size, bool* sumFailed) {
    input = in;
    bitBuffer = 0;
    bitCount = 0;
    blockByteCount = 0;
    blockSum = storedSum = 0;
    failed = false;
    makePositionTables();
    resetModel();
    for (int i = 0; i < RING - LOOKAHEAD; ++i) ringBuffer[i] = ' ';
    for (int i = RING - LOOKAHEAD; i < RING; ++i) ringBuffer[i] = 0;
    int r = RING - LOOKAHEAD;
    std::uint32_t count = 0;
    while (count < size) {
        int c = decodeSymbol();
        if (c < 256) {
            std::fputc(c, out);
            ringBuffer[r++] = static_cast<unsigned char>(c);
            r &= RING - 1;
            ++count;
        } else {
            // Position 0 means the byte just written; the mask wraps negative results.
            int i = (r - decodeMatchPosition() - 1) & (RING - 1);
            int j = c - 255 + THRESHOLD;
            // Goes byte by byte because a match may overlap its own output.
            for (int k = 0; k < j; ++k) {
                c = ringBuffer[(i + k) & (RING - 1)];
                std::fputc(c, out);
                ringBuffer[r++] = static_cast<unsigned char>(c);
                r &= RING - 1;
                ++count;
            }
        }
    }
    // The over-read byte goes back; the final blockSum follows.
    std::ungetc(lastByte, input);
    std::uint32_t finalSum = 0;
    for (int i = 0; i < 4; ++i)
        finalSum |= static_cast<std::uint32_t>(std::fgetc(input) & 0xFF) << (8 * i);
    // blockSum already includes the over-read byte, so the same byte is added to the stored sum
    // before comparing.
    if (finalSum + static_cast<std::uint32_t>(lastByte % 256) != blockSum) failed = true;
    *sumFailed = failed;
    return count;
}

} // namespace vlm::bench
