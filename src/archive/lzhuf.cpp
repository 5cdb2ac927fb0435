#include "archive/lzhuf.h"

#include "platform/memory.h"

#include <cstddef>
#include <cstring>

namespace vlm {

// The window, and the model in the layout the decoder works on; the plain layout serves
// while the model is built and rebuilt.
struct DecoderStorage {
    unsigned char ringBuffer[RING_SIZE];
    HuffmanModel plain;
    PackedHuffmanModel model;
};

namespace {

// The window doubles as the output buffer: bytes are handed on in runs of the window,
// at the latest when the write position wraps, and before every interrupt poll.
inline void putRun(Stream& out, const unsigned char* data, std::size_t n) {
    out.write(data, n);
}
inline void putRun(MemorySink& out, const unsigned char* data, std::size_t n) {
    if (out.length < out.capacity) {
        const std::size_t room = out.capacity - out.length;
        std::memcpy(out.data + out.length, data, n < room ? n : room);
    }
    out.length += n;
}
inline void putRun(NullSink&, const unsigned char*, std::size_t) {}

struct NoHooks {
    static constexpr bool kActive = false;
    bool interrupt(std::uint32_t) const { return false; }
    void progress(std::uint32_t) const {}
};

struct CallbackHooks {
    static constexpr bool kActive = true;
    const ExpandHooks& hooks;
    // True when the expansion is to end here.
    bool interrupt(std::uint32_t count) const {
        if (hooks.interrupt) hooks.interrupt(hooks.context);
        return hooks.poll && hooks.poll(hooks.context, count);
    }
    void progress(std::uint32_t count) const {
        if (hooks.progress) hooks.progress(hooks.context, count);
    }
};

struct BlockEnd {
    std::uint32_t stored;
    bool mismatch;
    bool ended;
};

// A complete block: reads its stored sum and compares it; a byte beyond the end of the data
// reads as 0xFF. Kept out of line, and apart from the input state, so that the state can
// stay in registers.
__attribute__((noinline)) BlockEnd readBlockSum(MemberData& source, std::uint32_t sum) {
    unsigned char field[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const bool ended = source.read(field, sizeof field) < sizeof field;
    const std::uint32_t stored = std::uint32_t{field[0]} | std::uint32_t{field[1]} << 8 |
                                 std::uint32_t{field[2]} << 16 | std::uint32_t{field[3]} << 24;
    return BlockEnd{stored, stored != sum, ended};
}

inline std::uint64_t load8(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The input state of one expansion held in locals so that it stays in registers; it is
// written back to the decoder when the expansion ends. The bit buffer is kept
// left-aligned in 32 bits: its top 16 bits are bitBuffer.
//
// The byte source looks at the rest of the current block in the member's data (`ahead`); a
// byte counts as fetched only when the bit readers would have taken it, so the block count,
// the block sum and the last byte are those of fetching byte by byte, and only the bytes
// fetched are taken from the data when the expansion ends (the rest stay there for the
// final sum). While eight bytes are ahead, a whole symbol is decoded from a 64-bit window
// over the bit buffer and those bytes (see takeBits); near the end of a block and at the
// end of the data the readers fetch byte by byte.
struct Input {
    LzhufDecoder& decoder;
    MemberData& source;
    const unsigned char* ahead = nullptr;
    std::uint32_t bits;
    unsigned count;
    unsigned pos = 0;   // bytes of `ahead` fetched
    unsigned avail = 0; // bytes in `ahead`
    unsigned base;      // block count before ahead[0]
    std::uint32_t baseSum;
    int last;
    std::uint32_t stored;
    bool failed;
    bool ended = false; // the byte source has met the end of the data

    explicit Input(LzhufDecoder& d)
        : decoder(d), source(*d.input), bits(std::uint32_t{d.bitBuffer} << 16), count(d.bitCount),
          base(static_cast<std::uint16_t>(d.blockByteCount)), baseSum(d.blockSum),
          last(d.lastInputByte), stored(d.storedSum), failed(d.blockSumFailed != 0) {}

    std::uint32_t fetchedSum() const {
        std::uint32_t sum = baseSum;
        for (unsigned i = 0; i < pos; ++i) sum += ahead[i];
        return sum;
    }

    void store() {
        decoder.bitBuffer = static_cast<std::uint16_t>(bits >> 16);
        decoder.bitCount = static_cast<std::uint8_t>(count);
        decoder.blockByteCount = static_cast<std::int16_t>(base + pos);
        decoder.blockSum = fetchedSum();
        decoder.lastInputByte = static_cast<std::int16_t>(last);
        decoder.storedSum = stored;
        if (failed) decoder.blockSumFailed = 1;
        source.take(pos);
    }

    // The byte source when nothing is ahead: the block sum when the block is complete,
    // then a look at the rest of the block; at the end of the data every fetch gives -1,
    // which counts as a byte of 255.
    __attribute__((noinline)) int nextByteSlow() {
        unsigned blockBytes = base + avail;
        pos = avail;
        std::uint32_t sum = fetchedSum();
        source.take(avail);
        if (blockBytes >= BLOCK_SIZE) {
            const BlockEnd end = readBlockSum(source, sum);
            stored = end.stored;
            if (end.mismatch) failed = true;
            if (end.ended) ended = true;
            blockBytes = 0;
            sum = 0;
        }
        base = blockBytes;
        baseSum = sum;
        pos = 0;
        avail = static_cast<unsigned>(source.look(BLOCK_SIZE - blockBytes, ahead));
        if (avail > 0) return ahead[pos++];
        ended = true;
        base = blockBytes + 1;
        baseSum = sum + 0xFF;
        return -1;
    }

    int nextByte() {
        if (pos < avail) [[likely]]
            return ahead[pos++];
        return nextByteSlow();
    }

    unsigned readBit() {
        while (count <= 8) {
            const int c = nextByte();
            last = c;
            bits |= static_cast<std::uint32_t>(c < 0 ? 0 : c) << (24 - count);
            count += 8;
        }
        const unsigned bit = bits >> 31;
        bits <<= 1;
        --count;
        return bit;
    }

    void refillForBit() {
        const int c = nextByte();
        last = c;
        bits |= static_cast<std::uint32_t>(c < 0 ? 0 : c) << (24 - count);
        count += 8;
    }

    // n (1 to 8) readBit results at once, fetching the same bytes as n calls: after the
    // first refill at least nine bits are there, and one more byte comes in when a later
    // call of the n would have found eight bits or fewer.
    unsigned readBits(unsigned n) {
        while (count <= 8) refillForBit();
        const unsigned value = bits >> (32 - n);
        bits <<= n;
        count -= n;
        if (count + 1 <= 8) refillForBit();
        return value;
    }

    unsigned readEightBits() {
        while (count <= 8) {
            const int c = nextByte();
            last = c;
            // The end of the file, -1, is ORed in unchanged: it turns every bit of the
            // buffer from this byte's place up into ones, those already there included.
            bits |= static_cast<std::uint32_t>(c) << (24 - count);
            count += 8;
        }
        const unsigned byte = bits >> 24;
        bits <<= 8;
        count -= 8;
        return byte;
    }
};

constexpr unsigned NODE_BYTES = sizeof(PackedHuffmanModel::Node);

// The child field of the entry at byte offset `at` of the packed table.
inline unsigned childAt(const PackedHuffmanModel& model, unsigned at) {
    std::uint16_t c;
    std::memcpy(&c,
                reinterpret_cast<const unsigned char*>(model.node) + at +
                    offsetof(PackedHuffmanModel::Node, child),
                sizeof c);
    return c;
}

inline unsigned decodeSymbol(PackedHuffmanModel& model, HuffmanModel& scratch, Input& in) {
    unsigned leaf;
    unsigned n = ROOT_CHILD * NODE_BYTES;
    do {
        leaf = n + in.readBit() * NODE_BYTES;
        n = childAt(model, leaf);
    } while (n < NODE_COUNT * NODE_BYTES);
    leaf /= NODE_BYTES;
    const unsigned s = n / NODE_BYTES - NODE_COUNT;
    updateHuffmanModel(model, s, leaf, scratch);
    return s;
}

// A run of symbols read from a 64-bit bit window that is refilled from the bytes ahead
// (after the usual way of reading bits in bulk); the input state is brought up to date
// when the run ends, as if the bits had been read one call at a time: every read first
// brings the bit count above 8, so n bits read, the last of them by readBit, fetch
// max(0, ceil((n - count + 8) / 8)) bytes. A symbol takes at most 22 + 14 bits (the tree
// keeps its nodes in frequency order with siblings side by side, so it is a Huffman tree
// of a total below 0x8001, and no leaf lies deeper than 22), so after a refill the window
// holds the whole symbol and the bytes the bit buffer would hold after it.
struct BitRun {
    std::uint64_t bits;    // left-aligned
    unsigned valid;        // bits in `bits`
    unsigned next;         // first byte of `ahead` not yet in `bits`
    unsigned used = 0;     // bits taken since the run began
    const unsigned count0; // the input's bit count and fetched bytes when the run began
    const unsigned pos0;

    explicit BitRun(const Input& in)
        : bits(std::uint64_t{in.bits} << 32), valid(in.count), next(in.pos), count0(in.count),
          pos0(in.pos) {}

    // True while the next refill and the fetches of the next symbol stay among the bytes ahead.
    static bool possible(const Input& in, unsigned next) { return next + 8 <= in.avail; }

    void refill(const unsigned char* ahead) {
        bits |= __builtin_bswap64(load8(ahead + next)) >> valid;
        next += (63 - valid) >> 3;
        valid |= 56;
    }

    void take(unsigned n) {
        bits <<= n;
        valid -= n;
        used += n;
    }

    void finish(Input& in) const {
        const int need = static_cast<int>(used) - static_cast<int>(count0) + 8;
        const unsigned fetch = need > 0 ? (static_cast<unsigned>(need) + 7) / 8 : 0;
        in.pos = pos0 + fetch;
        if (fetch > 0) in.last = in.ahead[in.pos - 1];
        in.count = count0 + 8 * fetch - used;
        const std::uint32_t top = static_cast<std::uint32_t>(bits >> 32);
        in.bits = in.count ? top & ~(0xFFFFFFFFu >> in.count) : 0;
    }
};

// A literal or match length and, for a match, its position from a refilled bit window.
struct WindowSymbol {
    unsigned symbol;
    unsigned position;
};
inline WindowSymbol decodeFromWindow(PackedHuffmanModel& model, HuffmanModel& scratch,
                                     BitRun& run) {
    // The table's address plus the offset of the bit taken is formed beside the chain of
    // loads, so that each step is a single load.
    const unsigned char* const base = reinterpret_cast<const unsigned char*>(model.node) +
                                      offsetof(PackedHuffmanModel::Node, child);
    std::uint64_t w = run.bits;
    if (!model.topWalkValid) [[unlikely]]
        buildTopWalk(model);
    // The top levels in one step, then one level at a time.
    const PackedHuffmanModel::WalkEntry top = model.topWalk[w >> (64 - TOP_LEVELS)];
    unsigned leaf = top.at;
    unsigned n = childAt(model, leaf);
    unsigned used = top.steps;
    w <<= used;
    while (n < NODE_COUNT * NODE_BYTES) {
        const unsigned bit = static_cast<unsigned>(w >> 63) * NODE_BYTES;
        const unsigned char* from = base + bit;
        // Keeps the compiler from folding the sum into the chain again.
        asm("" : "+r"(from));
        std::uint16_t c;
        std::memcpy(&c, from + n, sizeof c);
        leaf = n + bit;
        n = c;
        w <<= 1;
        ++used;
    }
    leaf /= NODE_BYTES;
    const unsigned s = n / NODE_BYTES - NODE_COUNT;
    updateHuffmanModel(model, s, leaf, scratch);
    unsigned position = 0;
    if (s >= 256) {
        const unsigned i = static_cast<unsigned>(w >> 56);
        const unsigned extra = positionCode.codeLength[i] - 2u;          // 1 to 6 further bits
        const unsigned value = static_cast<unsigned>(w >> (56 - extra)); // i and those bits
        position = (unsigned{positionCode.upperBits[i]} << 6) | (value & 63);
        used += 8 + extra;
    }
    run.take(used);
    return WindowSymbol{s, position};
}

inline unsigned decodeMatchPosition(Input& in) {
    const unsigned i = in.readEightBits();
    const unsigned high = unsigned{positionCode.upperBits[i]} << 6;
    const unsigned extra = positionCode.codeLength[i] - 2u; // 1 to 6 further bits
    return high | (((i << extra) | in.readBits(extra)) & 63);
}

inline void store8(unsigned char* p, std::uint64_t v) {
    std::memcpy(p, &v, 8);
}
inline std::uint32_t load4(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void store4(unsigned char* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}

// Copies a match of `length` (3 to 60) bytes from `start` to `r`, both runs inside the
// window, giving the same bytes as a copy byte by byte. Apart runs are copied in a few wide
// moves, the last one overlapping the one before; a source at least eight bytes behind
// the destination in steps of eight, since each step then reads bytes already final.
inline void copyMatch(unsigned char* ring, unsigned start, unsigned r, unsigned length) {
    unsigned char* const to = ring + r;
    const unsigned char* const from = ring + start;
    if ((start > r || r - start >= 8) && r + length + 8 <= RING_SIZE &&
        start + length + 8 <= RING_SIZE) {
        // Whole steps of eight; the bytes the last step writes beyond the match are put back.
        const std::uint64_t beyond = load8(to + length);
        for (unsigned k = 0; k < length; k += 8) store8(to + k, load8(from + k));
        store8(to + length, beyond);
        return;
    }
    if (start + length <= r || start >= r + length) {
        if (length >= 8) {
            const std::uint64_t last = load8(from + length - 8);
            for (unsigned k = 0; k < length - 8; k += 8) store8(to + k, load8(from + k));
            store8(to + length - 8, last);
        } else if (length >= 4) {
            const std::uint32_t first = load4(from), last = load4(from + length - 4);
            store4(to, first);
            store4(to + length - 4, last);
        } else {
            const unsigned char a = from[0], b = from[1], c = from[2];
            to[0] = a;
            to[1] = b;
            to[2] = c;
        }
        return;
    }
    unsigned k = 0;
    if (start < r && r - start >= 8) {
        // Overlapping, so length > r - start >= 8.
        for (; k + 8 <= length; k += 8) store8(to + k, load8(from + k));
        if (k < length) store8(to + length - 8, load8(from + length - 8));
        return;
    }
    if (start > r) {
        for (; k + 8 <= length; k += 8) store8(to + k, load8(from + k));
    }
    for (; k < length; ++k) to[k] = from[k];
}

template <class Output, class Hooks>
std::uint32_t expand(LzhufDecoder& decoder, std::uint32_t size, Output& output, const Hooks hooks) {
    DecoderStorage& storage = *decoder.storage;
    HuffmanModel& plain = storage.plain;
    PackedHuffmanModel& model = storage.model;
    unsigned char* const ring = storage.ringBuffer;
    resetHuffmanModel(plain);
    packHuffmanModel(plain, model);
    std::memset(ring, INITIAL_FILL, START_POSITION);
    // The positions from the first write position on hold zeros until written, so that a
    // (hostile) match reaching them reads neither an earlier member's bytes nor stale memory.
    std::memset(ring + START_POSITION, 0, RING_SIZE - START_POSITION);
    unsigned r = START_POSITION;
    unsigned written = START_POSITION; // window bytes before this one have been handed on
    std::uint32_t count = 0;
    // Lowered to the count when a hook ends the expansion early.
    std::uint32_t limit = size;
    bool stopped = false;
    Input in(decoder);
    // Appends a match of `length` bytes at distance d + 1 to the window.
    const auto copy = [&](unsigned d, unsigned length) {
        unsigned start = (r - d - 1) & (RING_SIZE - 1);
        if (r + length <= RING_SIZE && start + length <= RING_SIZE) [[likely]] {
            copyMatch(ring, start, r, length);
            r += length;
        } else {
            for (unsigned k = 0; k < length; ++k) {
                ring[r] = ring[start];
                start = (start + 1) & (RING_SIZE - 1);
                if (++r == RING_SIZE) {
                    putRun(output, ring + written, RING_SIZE - written);
                    r = written = 0;
                }
            }
        }
    };
    const auto poll = [&] {
        if constexpr (Hooks::kActive) {
            if ((count & 127) == 0) {
                putRun(output, ring + written, r - written);
                written = r;
                if (hooks.interrupt(count)) {
                    stopped = true;
                    limit = count;
                }
            }
        }
    };
    const auto symbolDone = [&] {
        if (r == RING_SIZE) {
            putRun(output, ring + written, RING_SIZE - written);
            r = written = 0;
        }
        if constexpr (Hooks::kActive) hooks.progress(count);
    };
    while (count < limit && !in.ended) {
        if (BitRun::possible(in, in.pos + 8)) [[likely]] {
            BitRun run(in);
            const unsigned char* const ahead = in.ahead;
            do {
                poll();
                if constexpr (Hooks::kActive) {
                    if (stopped) break;
                }
                run.refill(ahead);
                const WindowSymbol ws = decodeFromWindow(model, plain, run);
                if (ws.symbol < 256) {
                    ring[r++] = static_cast<unsigned char>(ws.symbol);
                    ++count;
                } else {
                    const unsigned length = ws.symbol - (255 - MATCH_THRESHOLD);
                    count += length;
                    copy(ws.position, length);
                }
                symbolDone();
            } while (count < limit && BitRun::possible(in, run.next));
            run.finish(in);
            continue;
        }
        poll();
        if constexpr (Hooks::kActive) {
            if (stopped) break;
        }
        const unsigned sym = decodeSymbol(model, plain, in);
        if (sym < 256) {
            ring[r++] = static_cast<unsigned char>(sym);
            ++count;
        } else {
            const unsigned d = decodeMatchPosition(in);
            const unsigned length = sym - (255 - MATCH_THRESHOLD);
            count += length;
            copy(d, length);
        }
        symbolDone();
    }
    putRun(output, ring + written, r - written);
    // Data that ends inside the member cannot be sound, nor can an expansion ended early.
    if (in.ended || stopped) in.failed = true;
    in.store();
    return count;
}

template <class Output>
std::uint32_t dispatch(LzhufDecoder& decoder, std::uint32_t size, Output& output,
                       const ExpandHooks* hooks) {
    if (hooks && (hooks->interrupt || hooks->progress || hooks->poll))
        return expand(decoder, size, output, CallbackHooks{*hooks});
    return expand(decoder, size, output, NoHooks{});
}

} // namespace

bool allocateDecoder(LzhufDecoder& decoder) {
    if (decoder.storage) return true;
    decoder.storage = static_cast<DecoderStorage*>(allocate(sizeof(DecoderStorage)));
    return decoder.storage != nullptr;
}

void releaseDecoder(LzhufDecoder& decoder) {
    release(decoder.storage);
    decoder.storage = nullptr;
}

void resetInput(LzhufDecoder& decoder, MemberData& input) {
    decoder.bitBuffer = 0;
    decoder.bitCount = 0;
    decoder.blockByteCount = 0;
    decoder.blockSum = 0;
    decoder.storedSum = 0;
    decoder.input = &input;
}

std::uint32_t expandMember(LzhufDecoder& decoder, std::uint32_t size, Stream& output,
                           const ExpandHooks* hooks) {
    return dispatch(decoder, size, output, hooks);
}
std::uint32_t expandMember(LzhufDecoder& decoder, std::uint32_t size, MemorySink& output,
                           const ExpandHooks* hooks) {
    return dispatch(decoder, size, output, hooks);
}
std::uint32_t expandMember(LzhufDecoder& decoder, std::uint32_t size, NullSink& output,
                           const ExpandHooks* hooks) {
    return dispatch(decoder, size, output, hooks);
}

void checkFinalSum(LzhufDecoder& decoder) {
    MemberData& input = *decoder.input;
    // The final sum begins with the byte fetched beyond the stream, which the bit readers
    // took from the data; at the end of the data there was none (-1).
    unsigned char field[4] = {};
    std::size_t got = 0;
    if (decoder.lastInputByte >= 0) {
        field[0] = static_cast<unsigned char>(decoder.lastInputByte);
        got = 1 + input.read(field + 1, 3);
    } else {
        got = input.read(field, 4);
    }
    decoder.storedSum =
        static_cast<std::uint32_t>(field[0]) | static_cast<std::uint32_t>(field[1]) << 8 |
        static_cast<std::uint32_t>(field[2]) << 16 | static_cast<std::uint32_t>(field[3]) << 24;
    // The final sum covers every byte fetched since the last block sum except its own first
    // one; at the end of the data that byte was -1 and entered the sum as 255.
    const std::int32_t handedBack = decoder.lastInputByte % 256;
    if (got != 4 || decoder.storedSum + static_cast<std::uint32_t>(handedBack) != decoder.blockSum)
        decoder.blockSumFailed = 1;
}

} // namespace vlm
