#include "archive/lzhuf_encoder.h"

#include "archive/lzhuf_model.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace vlm {

namespace {

constexpr unsigned kHashBits = 15;
constexpr unsigned kHashSize = 1u << kHashBits;
// Farthest match of the greedy parse, as the published encoder has it: the window less
// the lookahead.
constexpr std::int64_t kFastMaxDistance = RING_SIZE - MAX_MATCH;
// Farthest match of the best parse: the whole window. A match that starts 4096 bytes back
// reads each byte just before the decoder overwrites it.
constexpr std::int64_t kBestMaxDistance = RING_SIZE;
// Candidates looked at per position; enough to find the longest match in practice.
constexpr unsigned kFastMaxChain = 4096;
// Bytes parsed together by the best parse, and how far past them it looks before it keeps
// the symbols that end inside them.
constexpr unsigned kStretch = 4096;
constexpr unsigned kOverlap = 256;
constexpr unsigned kParseSpan = kStretch + kOverlap;
// Input kept at once beyond the window behind the parse position.
constexpr std::size_t kInputRoom = std::size_t{1} << 16;
constexpr std::size_t kTextBytes = RING_SIZE + kInputRoom;
constexpr std::size_t kOutputBytes = 1u << 14;
// Of a long match only the lengths up to kShort and the last kTail + 1 are tried as steps.
constexpr unsigned kShort = 12;
constexpr unsigned kTail = 4;
constexpr unsigned kLengthShift = 12;
// Nodes of the trees, by position modulo twice the window, so that a position's node is
// not reused while it may still be met; and how deep a walk goes at most.
constexpr std::size_t kTreeSlots = 2 * RING_SIZE;
constexpr unsigned kTreeDepth = 32;
// The trees' hash: the window holds 4096 positions, so 4096 roots are enough.
constexpr unsigned kTreeHashBits = 12;
constexpr std::uint64_t kCostMask = ~std::uint64_t{0} << 32;

inline std::uint64_t makeStep(unsigned bits, unsigned length, unsigned distance) {
    return std::uint64_t{bits} << 32 | length << kLengthShift | distance;
}

// How many of the first `limit` bytes of a and b agree, eight at a time; both may be read
// up to seven bytes beyond.
inline unsigned commonLength(const unsigned char* a, const unsigned char* b, unsigned limit) {
    unsigned n = 0;
    while (n < limit) {
        std::uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) {
            // The first byte in memory is the low one on a little-endian machine.
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(x ^ y)
                                                                       : std::countl_zero(x ^ y);
            return std::min(limit, n + static_cast<unsigned>(bit) / 8);
        }
        n += 8;
    }
    return limit;
}

// Bits of the position code for a match distance d (0..4095).
inline unsigned positionBits(unsigned d) {
    return positionCode.length[d >> 6] + 6u;
}

} // namespace

struct LzhufEncoder::State {
    State(LzhufParse p, ByteSink& s) : parse(p), sink(s) {
        std::memset(text, 0, sizeof text);
        std::memset(text, INITIAL_FILL, START_POSITION);
        std::fill(head, head + kHashSize, -1);
        std::fill(std::begin(root), std::end(root), -1);
        resetHuffmanModel(model);
    }

    LzhufParse parse;
    ByteSink& sink;

    // text[i] holds the byte at position base + i; positions count from the start of the
    // window, so that the data begins at START_POSITION. MAX_MATCH bytes of room after the
    // end hold zeros for the hash of the last positions, and room for comparisons eight
    // bytes at a time.
    unsigned char text[kTextBytes + MAX_MATCH + 8];
    std::int64_t base = 0;
    std::int64_t filled = START_POSITION; // end of the bytes in text
    std::int64_t next = START_POSITION;   // first byte not yet coded
    bool started = false;

    // The greedy parse's hash chains: the newest position of each hash and, by position
    // modulo the window, the one before it of the same hash. The best parse's trees: the
    // root of each hash, and each position's subtrees of smaller and larger followers.
    std::int64_t head[kHashSize];
    std::int64_t prev[RING_SIZE];
    std::int64_t root[std::size_t{1} << kTreeHashBits];
    std::int64_t tree[kTreeSlots][2];
    HuffmanModel model;

    unsigned char output[kOutputBytes];
    std::size_t outputCount = 0;
    std::uint64_t bits = 0;
    unsigned bitCount = 0;

    // The best parse: per position of a span, the cheapest way of coding the span up to it
    // as one number, so that the cheaper of two ways is the smaller: the cost in bits above
    // bit 32, and the last step of the way, its length (1 for a literal) and distance.
    std::uint64_t way[kParseSpan + 1];
    // The length part of a match step and the bits of its length symbol, by length.
    std::uint64_t lengthStep[MAX_MATCH + 1];
    // The chosen way, by the position where each step starts.
    std::uint8_t pathLength[kParseSpan];
    std::uint16_t pathDistance[kParseSpan];
    // Bits of each symbol under the model as it stands.
    std::uint8_t symbolBits[SYMBOL_COUNT];
    std::uint8_t nodeDepth[NODE_COUNT];
    // The matches found at one position: rising lengths, each at the nearest distance.
    unsigned matchLength[MAX_MATCH + 1];
    unsigned matchDistance[MAX_MATCH + 1];

    const unsigned char* at(std::int64_t p) const {
        return text + static_cast<std::size_t>(p - base);
    }

    unsigned hashAt(std::int64_t p) const {
        const unsigned char* t = at(p);
        return ((unsigned{t[0]} << 10) ^ (unsigned{t[1]} << 5) ^ t[2]) & (kHashSize - 1);
    }

    unsigned treeHashAt(std::int64_t p) const {
        const unsigned char* t = at(p);
        const std::uint32_t key = unsigned{t[0]} << 16 | unsigned{t[1]} << 8 | t[2];
        return (key * 2654435761u) >> (32 - kTreeHashBits);
    }

    void insert(std::int64_t p) {
        const unsigned h = hashAt(p);
        prev[static_cast<std::size_t>(p) & (RING_SIZE - 1)] = head[h];
        head[h] = p;
    }

    // Writes the low `length` bits of code, most significant first (length <= 32).
    void putBits(std::uint64_t code, unsigned length) {
        bits = (bits << length) | (code & ((std::uint64_t{1} << length) - 1));
        bitCount += length;
        while (bitCount >= 8) {
            bitCount -= 8;
            output[outputCount++] = static_cast<unsigned char>(bits >> bitCount);
            if (outputCount == kOutputBytes) flushOutput();
        }
    }

    void flushOutput() {
        if (outputCount) sink.put(output, outputCount);
        outputCount = 0;
    }

    void encodeSymbol(unsigned s) {
        // The code is the path from the root: gathered from the leaf upwards.
        std::uint64_t code = 0;
        unsigned length = 0;
        unsigned n = model.parent[s + NODE_COUNT];
        while (n != ROOT_NODE) {
            const unsigned up = model.parent[n];
            if (n != model.child[up]) code |= std::uint64_t{1} << length;
            ++length;
            n = up;
        }
        while (length > 32) {
            length -= 32;
            putBits(code >> length, 32);
        }
        putBits(code, length);
        updateHuffmanModel(model, s);
    }

    void encodePosition(unsigned d) {
        const unsigned upper = d >> 6;
        putBits(positionCode.code[upper], positionCode.length[upper]);
        putBits(d & 63, 6);
    }

    void encodeMatch(unsigned length, unsigned distance) {
        encodeSymbol(255 - MATCH_THRESHOLD + length);
        encodePosition(distance);
    }

    // The longest match at r of at most `limit` bytes, the nearest among equal ones.
    unsigned longestMatch(std::int64_t r, unsigned limit, std::int64_t& position) const {
        if (limit <= MATCH_THRESHOLD) return 0;
        const unsigned char* const key = at(r);
        unsigned best = 0;
        std::int64_t p = head[hashAt(r)];
        for (unsigned chain = 0; p >= 0 && r - p <= kFastMaxDistance && chain < kFastMaxChain;
             ++chain) {
            const unsigned char* const candidate = at(p);
            if (candidate[best] == key[best] && candidate[0] == key[0]) {
                unsigned n = 0;
                while (n < limit && candidate[n] == key[n]) ++n;
                if (n > best) {
                    best = n;
                    position = p;
                    if (n == limit) break;
                }
            }
            p = prev[static_cast<std::size_t>(p) & (RING_SIZE - 1)];
        }
        return best;
    }

    // Codes one literal or match of the greedy parse at `next`; `end` is the end of the data
    // known so far.
    void fastStep(std::int64_t end) {
        const std::int64_t r = next;
        const unsigned limit = static_cast<unsigned>(std::min<std::int64_t>(end - r, MAX_MATCH));
        std::int64_t position = 0;
        unsigned length = longestMatch(r, limit, position);
        if (length > MATCH_THRESHOLD) {
            encodeMatch(length, static_cast<unsigned>(r - position - 1));
        } else {
            length = 1;
            encodeSymbol(*at(r));
        }
        for (unsigned k = 0; k < length; ++k) insert(r + k);
        next = r + length;
    }

    std::size_t treeSlot(std::int64_t p) const {
        return static_cast<std::size_t>(p) & (kTreeSlots - 1);
    }

    // The best parse's match finder: per hash of three bytes, a binary tree of the positions
    // of the window ordered by the bytes that follow them (at most MAX_MATCH), newest at the
    // root. Looking for the matches at r walks down from the root and, when kInsert, puts r
    // at the root on the way. The nodes met on the walk are the candidates, nearer ones
    // first; each that is longer than all before is kept in matchLength and matchDistance
    // (rising lengths, each at its nearest distance). Returns how many.
    template <bool kInsert> unsigned treeMatches(std::int64_t r) {
        const unsigned limit = static_cast<unsigned>(std::min<std::int64_t>(filled - r, MAX_MATCH));
        const unsigned char* const key = at(r);
        const unsigned h = treeHashAt(r);
        std::int64_t c = root[h];
        if constexpr (kInsert) root[h] = r;
        // Where the next node of the walk goes, on the side of the nodes before r and on
        // that of the nodes after it, and how far all nodes below agree with r there.
        std::int64_t* beforeHook = &tree[treeSlot(r)][0];
        std::int64_t* afterHook = &tree[treeSlot(r)][1];
        unsigned beforeLength = 0, afterLength = 0;
        unsigned count = 0, best = MATCH_THRESHOLD;
        for (unsigned depth = 0;; ++depth) {
            if (c < 0 || r - c > kBestMaxDistance || depth == kTreeDepth) {
                if constexpr (kInsert) *beforeHook = *afterHook = -1;
                break;
            }
            const unsigned char* const candidate = at(c);
            unsigned n = std::min(beforeLength, afterLength);
            n += commonLength(candidate + n, key + n, limit - n);
            if (n > best) {
                best = n;
                matchLength[count] = n;
                matchDistance[count] = static_cast<unsigned>(r - c - 1);
                ++count;
            }
            std::int64_t* const children = tree[treeSlot(c)];
            if (n == limit) {
                // r takes the place of c, whose bytes are the same as far as they count.
                if constexpr (kInsert) {
                    *beforeHook = children[0];
                    *afterHook = children[1];
                }
                break;
            }
            // A node before r goes to r's side of those, and the walk goes on among the
            // nodes after it; and the other way round.
            if (candidate[n] < key[n]) {
                if constexpr (kInsert) {
                    *beforeHook = c;
                    beforeHook = &children[1];
                }
                c = children[1];
                beforeLength = n;
            } else {
                if constexpr (kInsert) {
                    *afterHook = c;
                    afterHook = &children[0];
                }
                c = children[0];
                afterLength = n;
            }
        }
        return count;
    }

    // The matches at r for a span that ends `limit` bytes after it: longer ones are cut to
    // the limit.
    template <bool kInsert> unsigned allMatches(std::int64_t r, unsigned limit) {
        unsigned count = treeMatches<kInsert>(r);
        for (unsigned m = 0; m < count; ++m)
            if (matchLength[m] >= limit) {
                matchLength[m] = limit;
                count = m + 1;
            }
        return limit > MATCH_THRESHOLD ? count : 0;
    }

    // The code length of every symbol in the model as it stands. A node's parent always
    // lies above it, so one pass down from the root gives every depth.
    void priceSymbols() {
        nodeDepth[ROOT_NODE] = 0;
        for (unsigned n = ROOT_NODE; n-- > 0;)
            nodeDepth[n] = static_cast<std::uint8_t>(
                std::min<unsigned>(nodeDepth[model.parent[n]] + 1u, 255u));
        for (unsigned s = 0; s < SYMBOL_COUNT; ++s)
            symbolBits[s] = nodeDepth[model.parent[s + NODE_COUNT]];
    }

    // Finds the cheapest way to code the span from `next` to `end`, then codes the symbols
    // of it that start before `keep` (all of them when keep is end).
    void bestSpan(std::int64_t end, std::int64_t keep) {
        const std::int64_t r = next;
        const unsigned n = static_cast<unsigned>(end - r);
        priceSymbols();
        for (unsigned length = MATCH_THRESHOLD + 1; length <= MAX_MATCH; ++length)
            lengthStep[length] = makeStep(symbolBits[255 - MATCH_THRESHOLD + length], length, 0);
        way[0] = 0;
        std::fill(way + 1, way + n + 1, ~std::uint64_t{0});
        for (unsigned i = 0; i < n; ++i) {
            const std::int64_t p = r + i;
            const std::uint64_t here = way[i] & kCostMask;
            way[i + 1] = std::min(way[i + 1], here + makeStep(symbolBits[*at(p)], 1, 0));
            const unsigned limit = std::min(MAX_MATCH, n - i);
            // What lies past `keep` is parsed again: it goes into the trees then.
            const unsigned count =
                p < keep ? allMatches<true>(p, limit) : allMatches<false>(p, limit);
            unsigned length = MATCH_THRESHOLD + 1;
            std::uint64_t* const to = way + i;
            for (unsigned m = 0; m < count; ++m) {
                const unsigned distance = matchDistance[m];
                const std::uint64_t start = here + makeStep(positionBits(distance), 0, distance);
                const unsigned last = matchLength[m];
                if (last > length + kTail) {
                    for (; length <= std::min(kShort, last); ++length)
                        to[length] = std::min(to[length], start + lengthStep[length]);
                    length = std::max(length, last - kTail);
                }
                for (; length <= last; ++length)
                    to[length] = std::min(to[length], start + lengthStep[length]);
            }
        }
        // The way back from the end marks where each step starts.
        for (unsigned to = n; to > 0;) {
            const std::uint64_t step = way[to];
            const unsigned length = static_cast<unsigned>(step >> kLengthShift) & 63u;
            to -= length;
            pathLength[to] = static_cast<std::uint8_t>(length);
            pathDistance[to] = static_cast<std::uint16_t>(step & (RING_SIZE - 1));
        }
        // The steps are coded forwards; those that start at or after `keep` are left for the
        // next span.
        const unsigned kept = static_cast<unsigned>(keep - r);
        unsigned i = 0;
        while (i < kept) {
            const unsigned length = pathLength[i];
            if (length == 1) {
                encodeSymbol(*at(r + i));
            } else {
                encodeMatch(length, pathDistance[i]);
            }
            i += length;
        }
        for (std::int64_t p = keep; p < r + i; ++p) treeMatches<true>(p);
        next = r + i;
    }

    void parseAvailable(bool atEnd) {
        if (!started) {
            if (!atEnd && filled - next < kParseSpan + MAX_MATCH) return;
            // Only the last MAX_MATCH spaces of the window are offered as matches at the
            // start; the nearest are the cheapest, and no match is longer. The hash of the
            // last two takes the first data bytes.
            for (std::int64_t p = START_POSITION - MAX_MATCH; p < START_POSITION; ++p) {
                if (parse == LzhufParse::Fast) {
                    insert(p);
                } else {
                    treeMatches<true>(p);
                }
            }
            started = true;
        }
        if (parse == LzhufParse::Fast) {
            // Two bytes beyond the longest match for the hash of its last position.
            while (next < filled && (atEnd || filled - next >= MAX_MATCH + 2)) fastStep(filled);
            return;
        }
        // The trees take MAX_MATCH bytes after each position.
        while (next < filled && (atEnd || filled - next >= kParseSpan + MAX_MATCH)) {
            const std::int64_t end = std::min<std::int64_t>(filled, next + kParseSpan);
            bestSpan(end, end == filled && atEnd ? end : next + kStretch);
        }
    }

    // Moves the bytes still needed (the window behind the parse position and what follows)
    // to the front of text.
    void slide() {
        const std::int64_t keepFrom = std::max(base, next - std::int64_t{RING_SIZE});
        const std::size_t offset = static_cast<std::size_t>(keepFrom - base);
        std::memmove(text, text + offset, static_cast<std::size_t>(filled - keepFrom));
        base = keepFrom;
    }

    void write(const unsigned char* data, std::size_t size) {
        while (size > 0) {
            if (static_cast<std::size_t>(filled - base) == kTextBytes) slide();
            const std::size_t room = kTextBytes - static_cast<std::size_t>(filled - base);
            const std::size_t n = std::min(room, size);
            std::memcpy(text + (filled - base), data, n);
            filled += static_cast<std::int64_t>(n);
            data += n;
            size -= n;
            parseAvailable(false);
        }
    }

    void finish() {
        std::memset(text + (filled - base), 0, MAX_MATCH);
        parseAvailable(true);
        if (bitCount > 0) putBits(0, 8 - bitCount);
        flushOutput();
    }
};

LzhufEncoder::LzhufEncoder(LzhufParse parse, ByteSink& sink)
    : state_(std::make_unique<State>(parse, sink)) {}

LzhufEncoder::~LzhufEncoder() = default;

void LzhufEncoder::write(const unsigned char* data, std::size_t size) {
    state_->write(data, size);
}

void LzhufEncoder::finish() {
    state_->finish();
}

void lzhufEncode(const unsigned char* data, std::size_t size, std::vector<unsigned char>& out,
                 LzhufParse parse) {
    VectorSink sink(out);
    LzhufEncoder encoder(parse, sink);
    encoder.write(data, size);
    encoder.finish();
}

} // namespace vlm
