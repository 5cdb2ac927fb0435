// The LZHUF compressor that the decoder's streams come from: LZSS over the 4096-byte window
// (lookahead 60, matches of 3 or more bytes, the window's first 4036 positions filled with
// spaces) with literals and lengths coded by the adaptive Huffman model and the upper six
// bits of each position by the fixed position code.
// The match finder uses hash chains over three-byte prefixes. It works as a stream: the data
// comes in pieces of any size and the compressed bytes leave in pieces, so its memory does
// not grow with the data. Used by the tools, never by the installer itself.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace vlm {

// Where compressed bytes go, in pieces.
class ByteSink {
  public:
    virtual void put(const unsigned char* bytes, std::size_t count) = 0;

  protected:
    ~ByteSink() = default;
};

class VectorSink final : public ByteSink {
  public:
    explicit VectorSink(std::vector<unsigned char>& out) : out_(out) {}
    void put(const unsigned char* bytes, std::size_t count) override {
        out_.insert(out_.end(), bytes, bytes + count);
    }

  private:
    std::vector<unsigned char>& out_;
};

enum class LzhufParse {
    // Greedy: at every step the longest match (the nearest among equal ones), else a literal.
    Fast,
    // Each stretch of the data is split into the literals and matches that cost the fewest
    // bits under the model's code lengths at the stretch's start and the position code.
    // Slower, and smaller streams.
    Best,
};

constexpr LzhufParse kDefaultParse = LzhufParse::Fast;

class LzhufEncoder {
  public:
    LzhufEncoder(LzhufParse parse, ByteSink& sink);
    ~LzhufEncoder();
    LzhufEncoder(const LzhufEncoder&) = delete;
    LzhufEncoder& operator=(const LzhufEncoder&) = delete;

    void write(const unsigned char* data, std::size_t size);
    // Codes what is left, pads the last byte with zero bits and hands everything to the
    // sink. The stream has no length prefix and no framing.
    void finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The raw compressed stream of data, appended to out.
void lzhufEncode(const unsigned char* data, std::size_t size, std::vector<unsigned char>& out,
                 LzhufParse parse = kDefaultParse);

} // namespace vlm
