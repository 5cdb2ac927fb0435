/*
 * Compresses a buffer by laying it behind a prefilled window in one linear text and walking it
 * once from front to back. At each position the hash chains propose an earlier match; a literal or
 * a length symbol goes out through the adaptive model, followed by the distance when there is a
 * match. The positions just coded then enter the chains. The model changes after each symbol
 * exactly as the decoder's does, so the order of coding and updating must stay in step with it.
 */
#include "install/lzhuf_encoder.h"

#include "install/lzhuf_model.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace vlm {

namespace {

constexpr unsigned kHashBits = 15;
constexpr unsigned kHashSize = 1u << kHashBits;
// Farthest match: the window's positions that the decoder has not yet overwritten.
constexpr std::ptrdiff_t kMaxDistance = RING_SIZE - MAX_MATCH;
// Candidates looked at per position; enough to find the longest match in practice.
constexpr unsigned kMaxChain = 4096;

class BitWriter {
  public:
    explicit BitWriter(std::vector<unsigned char>& out) : out_(out) {}
    // Writes the low `length` bits of code, most significant first (length <= 32).
    void put(std::uint64_t code, unsigned length) {
        // At most 7 bits wait between calls, so a 32-bit code makes 39 and fits. Bits already
        // written stay above count_ and drop out in the cast to a byte.
        bits_ = (bits_ << length) | (code & ((std::uint64_t{1} << length) - 1));
        count_ += length;
        while (count_ >= 8) {
            count_ -= 8;
            out_.push_back(static_cast<unsigned char>(bits_ >> count_));
        }
    }
    void finish() {
        if (count_ > 0) out_.push_back(static_cast<unsigned char>(bits_ << (8 - count_)));
        count_ = 0;
    }

  private:
    std::vector<unsigned char>& out_;
    std::uint64_t bits_ = 0;
    unsigned count_ = 0;
};

class Encoder {
  public:
    Encoder(const unsigned char* data, std::size_t size, std::vector<unsigned char>& out)
        : size_(size), bits_(out) {
        // The window before the first byte as the decoder sees it, then the data, then
        // room for the hash of the last positions.
        text_.reset(new unsigned char[START_POSITION + size + MAX_MATCH]);
        std::memset(text_.get(), INITIAL_FILL, START_POSITION);
        if (size) std::memcpy(text_.get() + START_POSITION, data, size);
        // insert hashes three bytes, so the last data position reads two bytes past the data.
        std::memset(text_.get() + START_POSITION + size, 0, MAX_MATCH);
        // head_ has the newest position for each hash, -1 for none; prev_ links a position to the
        // one before it with the same hash. prev_ needs no initial values, as a slot is read only
        // after insert has filled it.
        head_.reset(new std::int32_t[kHashSize]);
        prev_.reset(new std::int32_t[RING_SIZE]);
        for (unsigned i = 0; i < kHashSize; ++i) head_[i] = -1;
        resetHuffmanModel(model_);
    }

    void run() {
        const std::ptrdiff_t end = static_cast<std::ptrdiff_t>(START_POSITION + size_);
        // Only the last MAX_MATCH spaces of the window are offered as matches at the start.
        for (std::ptrdiff_t p = START_POSITION - MAX_MATCH; p < START_POSITION; ++p) insert(p);
        std::ptrdiff_t r = START_POSITION;
        while (r < end) {
            std::ptrdiff_t position = 0;
            unsigned length = findMatch(r, end, position);
            if (length > MATCH_THRESHOLD) {
                // Lengths 3 to 60 become symbols 256 to 313, just above the literals.
                encodeSymbol(255 - MATCH_THRESHOLD + length);
                // The decoder computes its start as r - d - 1, so the byte directly before r is
                // sent as 0.
                encodePosition(static_cast<unsigned>(r - position - 1));
            } else {
                length = 1;
                encodeSymbol(text_[r]);
            }
            // Positions inside a match are entered too, so that a later match can start at one of
            // them.
            for (unsigned k = 0; k < length; ++k) insert(r + k);
            r += length;
        }
        bits_.finish();
    }

  private:
    unsigned hashAt(std::ptrdiff_t p) const {
        const unsigned char* t = text_.get() + p;
        // The mask drops the top three bits of the first byte, so different prefixes can share a
        // chain; findMatch therefore compares the real bytes.
        return ((unsigned{t[0]} << 10) ^ (unsigned{t[1]} << 5) ^ t[2]) & (kHashSize - 1);
    }

    void insert(std::ptrdiff_t p) {
        const unsigned h = hashAt(p);
        // The slot reused here belonged to p - 4096, which is already beyond kMaxDistance for
        // later searches.
        prev_[static_cast<std::size_t>(p) & (RING_SIZE - 1)] = head_[h];
        head_[h] = static_cast<std::int32_t>(p);
    }

    unsigned findMatch(std::ptrdiff_t r, std::ptrdiff_t end, std::ptrdiff_t& position) const {
        const unsigned limit = static_cast<unsigned>(
            end - r < static_cast<std::ptrdiff_t>(MAX_MATCH) ? end - r : MAX_MATCH);
        if (limit <= MATCH_THRESHOLD) return 0;
        const unsigned char* const key = text_.get() + r;
        unsigned best = 0;
        std::ptrdiff_t p = head_[hashAt(r)];
        // A chain runs from newest to oldest, so the first position too far back ends the search.
        // A candidate may overlap the key: a run of one byte matches at distance 1.
        for (unsigned chain = 0; p >= 0 && r - p <= kMaxDistance && chain < kMaxChain; ++chain) {
            const unsigned char* const candidate = text_.get() + p;
            // A longer match must agree at index best, so testing that byte first rejects most
            // losers cheaply. best stays below limit here because reaching limit leaves the loop.
            if (candidate[best] == key[best] && candidate[0] == key[0]) {
                unsigned n = 0;
                while (n < limit && candidate[n] == key[n]) ++n;
                // Strictly greater, so an older match of equal length does not replace a nearer
                // one.
                if (n > best) {
                    best = n;
                    position = p;
                    if (n == limit) break;
                }
            }
            p = prev_[static_cast<std::size_t>(p) & (RING_SIZE - 1)];
        }
        return best;
    }

    void encodeSymbol(unsigned s) {
        // The code is the path from the root: gathered from the leaf upwards.
        std::uint64_t code = 0;
        unsigned length = 0;
        unsigned n = model_.parent[s + NODE_COUNT];
        while (n != ROOT_NODE) {
            const unsigned up = model_.parent[n];
            // Siblings are adjacent: child[up] is the 0 branch and the node after it the 1 branch.
            // The leaf's bit lands lowest and the root's highest, the order in which the decoder
            // reads them.
            if (n != model_.child[up]) code |= std::uint64_t{1} << length;
            ++length;
            n = up;
        }
        // put takes at most 32 bits; a 40-bit code goes out as its upper 32, then its lower 8.
        while (length > 32) {
            length -= 32;
            bits_.put(code >> length, 32);
        }
        bits_.put(code, length);
        updateHuffmanModel(model_, s);
    }

    void encodePosition(unsigned d) {
        // A distance value of 100 gives table entry 1 and the plain six bits 36.
        const unsigned upper = d >> 6;
        bits_.put(positionCode.code[upper], positionCode.length[upper]);
        bits_.put(d & 63, 6);
    }

    std::size_t size_;
    BitWriter bits_;
    std::unique_ptr<unsigned char[]> text_;
    std::unique_ptr<std::int32_t[]> head_;
    std::unique_ptr<std::int32_t[]> prev_;
    HuffmanModel model_;
};

} // namespace

// Each call starts with a fresh model and window. Empty input appends nothing.
void lzhufEncode(const unsigned char* data, std::size_t size, std::vector<unsigned char>& out) {
    Encoder encoder(data, size, out);
    encoder.run();
}

} // namespace vlm
