#include "reference_decoder.h"

namespace vlm::bench {

namespace {

// The method's constants: the window, the longest match, the shortest match less one, the
// symbols (256 literals and the match lengths), the nodes of the tree and its root, and
// the root frequency at which the tree is rebuilt.
constexpr int kWindow = 4096, kLongest = 60, kThreshold = 2;
constexpr int kSymbols = 256 - kThreshold + kLongest;
constexpr int kNodes = 2 * kSymbols - 1, kRoot = kNodes - 1;
constexpr unsigned kRebuildAt = 0x8000;

// The model: a frequency per node (and a sentinel above the root that no count passes),
// the parent of each node followed by the leaf of each symbol, and the first child of each
// inner node (a leaf holds kNodes + its symbol).
unsigned short frequency[kNodes + 1];
short parent[kNodes + kSymbols];
short child[kNodes];
unsigned char window[kWindow];

// The position code's tables, by the next eight bits of input: the upper six bits of the
// position and the length of the code that begins there.
unsigned char upperSix[256], codeBits[256];

std::FILE* source;
unsigned short bitBuffer; // bits not yet used, the next one at the top
int bitCount;

void fillPositionTables() {
    // The 64 values of the upper six bits get codes of 3 to 8 bits, in rising order of
    // value as consecutive numbers; each code covers 2^(8 - length) entries.
    int entry = 0;
    for (int value = 0; value < 64; ++value) {
        const int length = value < 1    ? 3
                           : value < 4  ? 4
                           : value < 12 ? 5
                           : value < 24 ? 6
                           : value < 48 ? 7
                                        : 8;
        for (int k = 0; k < (1 << (8 - length)); ++k, ++entry) {
            upperSix[entry] = static_cast<unsigned char>(value);
            codeBits[entry] = static_cast<unsigned char>(length);
        }
    }
}

int nextBit() {
    while (bitCount <= 8) {
        int c = std::getc(source);
        if (c < 0) c = 0;
        bitBuffer = static_cast<unsigned short>(bitBuffer | (c << (8 - bitCount)));
        bitCount += 8;
    }
    const int bit = bitBuffer >> 15;
    bitBuffer = static_cast<unsigned short>(bitBuffer << 1);
    --bitCount;
    return bit;
}

int nextByte() {
    while (bitCount <= 8) {
        const int c = std::getc(source);
        // At the end of the stream the published decoder takes all ones here.
        bitBuffer =
            static_cast<unsigned short>(bitBuffer | (static_cast<unsigned>(c) << (8 - bitCount)));
        bitCount += 8;
    }
    const int byte = bitBuffer >> 8;
    bitBuffer = static_cast<unsigned short>(bitBuffer << 8);
    bitCount -= 8;
    return byte;
}

void startModel() {
    for (int s = 0; s < kSymbols; ++s) {
        frequency[s] = 1;
        child[s] = static_cast<short>(s + kNodes);
        parent[s + kNodes] = static_cast<short>(s);
    }
    for (int n = kSymbols, i = 0; n <= kRoot; ++n, i += 2) {
        frequency[n] = static_cast<unsigned short>(frequency[i] + frequency[i + 1]);
        child[n] = static_cast<short>(i);
        parent[i] = parent[i + 1] = static_cast<short>(n);
    }
    frequency[kNodes] = 0xFFFF;
    parent[kRoot] = 0;
}

// Halves the leaves' counts and builds the tree again from them.
void rebuildModel() {
    int leaves = 0;
    for (int n = 0; n < kNodes; ++n)
        if (child[n] >= kNodes) {
            frequency[leaves] = static_cast<unsigned short>((frequency[n] + 1) / 2);
            child[leaves] = child[n];
            ++leaves;
        }
    for (int i = 0, n = kSymbols; n < kNodes; i += 2, ++n) {
        const unsigned short f = static_cast<unsigned short>(frequency[i] + frequency[i + 1]);
        int at = n - 1;
        while (f < frequency[at]) --at;
        ++at; // after every node of the same count
        for (int m = n; m > at; --m) {
            frequency[m] = frequency[m - 1];
            child[m] = child[m - 1];
        }
        frequency[at] = f;
        child[at] = static_cast<short>(i);
    }
    for (int n = 0; n < kNodes; ++n) {
        const int c = child[n];
        parent[c] = static_cast<short>(n);
        if (c < kNodes) parent[c + 1] = static_cast<short>(n);
    }
}

// Counts symbol s and keeps the nodes in order of their counts, from its leaf to the root.
void countSymbol(int s) {
    if (frequency[kRoot] == kRebuildAt) rebuildModel();
    int n = parent[s + kNodes];
    do {
        const unsigned k = ++frequency[n];
        if (k > frequency[n + 1]) {
            int to = n + 1;
            while (k > frequency[to + 1]) ++to;
            frequency[n] = frequency[to];
            frequency[to] = static_cast<unsigned short>(k);
            const int mine = child[n];
            parent[mine] = static_cast<short>(to);
            if (mine < kNodes) parent[mine + 1] = static_cast<short>(to);
            const int theirs = child[to];
            child[to] = static_cast<short>(mine);
            parent[theirs] = static_cast<short>(n);
            if (theirs < kNodes) parent[theirs + 1] = static_cast<short>(n);
            child[n] = static_cast<short>(theirs);
            n = to;
        }
        n = parent[n];
    } while (n != 0);
}

int decodeSymbol() {
    int n = child[kRoot];
    while (n < kNodes) n = child[n + nextBit()];
    const int s = n - kNodes;
    countSymbol(s);
    return s;
}

int decodeDistance() {
    int i = nextByte();
    const int high = upperSix[i] << 6;
    for (int more = codeBits[i] - 2; more > 0; --more) i = (i << 1) + nextBit();
    return high | (i & 63);
}

} // namespace

std::uint32_t referenceExpand(std::FILE* in, std::FILE* out, std::uint32_t size) {
    source = in;
    bitBuffer = 0;
    bitCount = 0;
    fillPositionTables();
    startModel();
    // Spaces before the first write position, and zeros (a fresh program's) after it.
    for (int i = 0; i < kWindow; ++i) window[i] = i < kWindow - kLongest ? ' ' : 0;
    int at = kWindow - kLongest;
    std::uint32_t count = 0;
    while (count < size) {
        int c = decodeSymbol();
        if (c < 256) {
            std::putc(c, out);
            window[at] = static_cast<unsigned char>(c);
            at = (at + 1) & (kWindow - 1);
            ++count;
            continue;
        }
        const int from = at - decodeDistance() - 1;
        const int length = c - 255 + kThreshold;
        for (int k = 0; k < length; ++k) {
            c = window[(from + k) & (kWindow - 1)];
            std::putc(c, out);
            window[at] = static_cast<unsigned char>(c);
            at = (at + 1) & (kWindow - 1);
            ++count;
        }
    }
    return count;
}

} // namespace vlm::bench
