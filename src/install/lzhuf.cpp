#include "install/lzhuf.h"

#include "install/current_archive.h"
#include "platform/memory.h"

#include <cstring>

namespace vlm {

std::uint16_t bitBuffer = 0;
std::uint8_t bitCount = 0;
std::int16_t blockByteCount = 0;
std::uint32_t blockSum = 0;
std::uint32_t storedSum = 0;
std::int16_t lastInputByte = 0;
std::uint8_t blockSumFailed = 0;

namespace {

// The decoder's storage with the model in the layout the decoder works on; the plain
// layout serves while the model is built and rebuilt.
struct DecoderStorage {
    LzhufDecoder shared;
    PackedHuffmanModel model;
};

DecoderStorage* decoder = nullptr;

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
    void interrupt() const {}
    void progress(std::uint32_t) const {}
};

struct CallbackHooks {
    static constexpr bool kActive = true;
    const ExpandHooks& hooks;
    void interrupt() const {
        if (hooks.interrupt) hooks.interrupt(hooks.context);
    }
    void progress(std::uint32_t count) const {
        if (hooks.progress) hooks.progress(hooks.context, count);
    }
};

struct BlockEnd {
    bool mismatch;
    bool ended;
};

// A complete block: reads its stored sum and compares it. Kept out of line, and apart from
// the input state, so that the state can stay in registers.
__attribute__((noinline)) BlockEnd readBlockSum(Stream& source, std::uint32_t sum) {
    std::uint32_t stored = 0;
    bool ended = false;
    for (int shift = 0; shift < 32; shift += 8) {
        const int c = source.getc();
        if (c < 0) ended = true;
        stored |= static_cast<std::uint32_t>(c & 0xFF) << shift;
    }
    storedSum = stored;
    return BlockEnd{stored != sum, ended};
}

// The input state of one expansion held in locals so that it stays in registers; it is
// written back to the program-wide values when the expansion ends. The bit buffer is kept
// left-aligned in 32 bits: its top 16 bits are bitBuffer.
struct Input {
    Stream& source;
    std::uint32_t bits;
    unsigned count;
    unsigned blockBytes;
    std::uint32_t sum;
    int last;
    bool failed;
    bool ended; // the byte source has met the end of the archive

    explicit Input(Stream& s)
        : source(s), bits(std::uint32_t{bitBuffer} << 16), count(bitCount),
          blockBytes(static_cast<std::uint16_t>(blockByteCount)), sum(blockSum),
          last(lastInputByte), failed(blockSumFailed != 0), ended(false) {}

    void store() const {
        bitBuffer = static_cast<std::uint16_t>(bits >> 16);
        bitCount = static_cast<std::uint8_t>(count);
        blockByteCount = static_cast<std::int16_t>(blockBytes);
        blockSum = sum;
        lastInputByte = static_cast<std::int16_t>(last);
        if (failed) blockSumFailed = 1;
    }

    int nextByte() {
        if (blockBytes >= BLOCK_SIZE) [[unlikely]] {
            const BlockEnd end = readBlockSum(source, sum);
            if (end.mismatch) failed = true;
            if (end.ended) ended = true;
            blockBytes = 0;
            sum = 0;
        }
        const int c = source.getc();
        if (c < 0) [[unlikely]]
            ended = true;
        sum += static_cast<unsigned>(c) & 0xFF;
        ++blockBytes;
        return c;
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
            // At the end of the file all eight bits read as ones.
            bits |= static_cast<std::uint32_t>(c & 0xFF) << (24 - count);
            count += 8;
        }
        const unsigned byte = bits >> 24;
        bits <<= 8;
        count -= 8;
        return byte;
    }
};

inline unsigned decodeSymbol(PackedHuffmanModel& model, HuffmanModel& scratch, Input& in) {
    const PackedHuffmanModel::Node* const node = model.node;
    unsigned n = node[ROOT_NODE].child;
    while (n < NODE_COUNT) n = node[n + in.readBit()].child;
    const unsigned s = n - NODE_COUNT;
    updateHuffmanModel(model, s, scratch);
    return s;
}

inline unsigned decodeMatchPosition(Input& in) {
    const unsigned i = in.readEightBits();
    const unsigned high = unsigned{positionCode.upperBits[i]} << 6;
    const unsigned extra = positionCode.codeLength[i] - 2u; // 1 to 6 further bits
    return high | (((i << extra) | in.readBits(extra)) & 63);
}

inline std::uint64_t load8(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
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
std::uint32_t expand(std::uint32_t size, Output& output, const Hooks hooks) {
    HuffmanModel& plain = decoder->shared.model;
    PackedHuffmanModel& model = decoder->model;
    unsigned char* const ring = decoder->shared.ringBuffer;
    resetHuffmanModel(plain);
    packHuffmanModel(plain, model);
    std::memset(ring, INITIAL_FILL, START_POSITION);
    unsigned r = START_POSITION;
    unsigned written = START_POSITION; // window bytes before this one have been handed on
    std::uint32_t count = 0;
    Input in(*currentArchive);
    while (count < size && !in.ended) {
        if constexpr (Hooks::kActive) {
            if ((count & 127) == 0) {
                putRun(output, ring + written, r - written);
                written = r;
                hooks.interrupt();
            }
        }
        const unsigned sym = decodeSymbol(model, plain, in);
        if (sym < 256) {
            ring[r] = static_cast<unsigned char>(sym);
            ++r;
            ++count;
        } else {
            const unsigned d = decodeMatchPosition(in);
            unsigned start = (r - d - 1) & (RING_SIZE - 1);
            const unsigned length = sym - (255 - MATCH_THRESHOLD);
            count += length;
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
        }
        if (r == RING_SIZE) {
            putRun(output, ring + written, RING_SIZE - written);
            r = written = 0;
        }
        if constexpr (Hooks::kActive) hooks.progress(count);
    }
    putRun(output, ring + written, r - written);
    // Data that ends inside the member cannot be sound.
    if (in.ended) in.failed = true;
    in.store();
    return count;
}

template <class Output>
std::uint32_t dispatch(std::uint32_t size, Output& output, const ExpandHooks* hooks) {
    if (hooks && (hooks->interrupt || hooks->progress))
        return expand(size, output, CallbackHooks{*hooks});
    return expand(size, output, NoHooks{});
}

} // namespace

bool allocateDecoder() {
    if (decoder) return true;
    decoder = static_cast<DecoderStorage*>(allocate(sizeof(DecoderStorage)));
    return decoder != nullptr;
}

void releaseDecoder() {
    release(decoder);
    decoder = nullptr;
}

void resetInput() {
    bitBuffer = 0;
    bitCount = 0;
    blockByteCount = 0;
    blockSum = 0;
    storedSum = 0;
}

std::uint32_t expandMember(std::uint32_t size, Stream& output, const ExpandHooks* hooks) {
    return dispatch(size, output, hooks);
}
std::uint32_t expandMember(std::uint32_t size, MemorySink& output, const ExpandHooks* hooks) {
    return dispatch(size, output, hooks);
}
std::uint32_t expandMember(std::uint32_t size, NullSink& output, const ExpandHooks* hooks) {
    return dispatch(size, output, hooks);
}

void checkFinalSum() {
    Stream& archive = *currentArchive;
    archive.ungetc(lastInputByte);
    unsigned char field[4] = {};
    const std::size_t got = archive.read(field, 4);
    storedSum = static_cast<std::uint32_t>(field[0]) | static_cast<std::uint32_t>(field[1]) << 8 |
                static_cast<std::uint32_t>(field[2]) << 16 |
                static_cast<std::uint32_t>(field[3]) << 24;
    // The final sum covers every byte fetched since the last block sum except the one handed
    // back; at the end of the file that byte was -1 and entered the sum as 255.
    const std::int32_t handedBack = lastInputByte % 256;
    if (got != 4 || storedSum + static_cast<std::uint32_t>(handedBack) != blockSum)
        blockSumFailed = 1;
}

} // namespace vlm
