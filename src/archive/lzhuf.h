// The LZHUF decoder: expands the framed compressed data of one archive member, taken from
// the member's data (MemberData, bounded by its record), checking the block sum after every
// 4096 compressed bytes.
//
// Per member: resetInput, then for a member of non-zero size expandMember and checkFinalSum;
// blockSumFailed tells the caller whether any sum failed. Once the data ends inside the
// member the expansion stops after the symbol in progress and the member counts as a
// checksum failure, so a damaged size field cannot make it write without end.
//
// A decoder holds all its state itself (the tables it shares are constants): decoders of
// their own, each with its own MemberData, may expand members in several threads at once.
#pragma once

#include "archive/lzhuf_model.h"
#include "archive/member_data.h"
#include "platform/stream.h"

#include <cstddef>
#include <cstdint>

namespace vlm {

struct DecoderStorage; // the window and the model, allocated once

// One decoder: the input state of the member being expanded, the data the compressed bytes
// come from and the storage. resetInput clears the input state at the start of every member.
// Whoever expands members makes one (the installation run, vlmpack, the benchmark).
struct LzhufDecoder {
    std::uint16_t bitBuffer = 0;     // fetched bits not yet used, next bit is bit 15
    std::uint8_t bitCount = 0;       // valid bits in bitBuffer
    std::int16_t blockByteCount = 0; // compressed bytes fetched in the current block
    std::uint32_t blockSum = 0;      // sum of the bytes fetched in the current block
    std::uint32_t storedSum = 0;     // the last block sum or final sum read
    std::int16_t lastInputByte = 0;  // the last value of the byte source (-1 at end of file)
    std::uint8_t blockSumFailed = 0; // set when a sum did not match; the caller clears it
    MemberData* input = nullptr;     // where the member's compressed bytes are read
    DecoderStorage* storage = nullptr;
};

// Reserves the decoder's storage (a second call keeps the first). Returns false when memory
// is short; the installation loop then ends the program with fatalOutOfMemory.
bool allocateDecoder(LzhufDecoder& decoder);
void releaseDecoder(LzhufDecoder& decoder);

// Clears the input state for a member whose data is read from `input`.
void resetInput(LzhufDecoder& decoder, MemberData& input);

// The points at which extraction takes part in an expansion: `interrupt` before a symbol
// whenever the output count is a multiple of 128, `progress` after every symbol with the
// count; `poll` at the same points as `interrupt`, after it, with the count (an expansion in
// a worker notes where it stands there), and an answer of true ends the expansion before
// that symbol: the member then counts as a checksum failure, as data that ends early does.
// Any of them may be null.
struct ExpandHooks {
    void (*interrupt)(void* context) = nullptr;
    void (*progress)(void* context, std::uint32_t count) = nullptr;
    bool (*poll)(void* context, std::uint32_t count) = nullptr;
    void* context = nullptr;
};

// Outputs that an expansion can write to besides a Stream.
struct MemorySink { // bytes beyond the capacity are counted but dropped
    unsigned char* data = nullptr;
    std::size_t capacity = 0;
    std::size_t length = 0;
};
struct NullSink {};

// Expands a member of `size` bytes from the decoder's input. Returns the count of bytes
// written: at least size (a last match may run past it), less only when the data ended
// early. Requires allocateDecoder and resetInput.
std::uint32_t expandMember(LzhufDecoder& decoder, std::uint32_t size, Stream& output,
                           const ExpandHooks* hooks = nullptr);
std::uint32_t expandMember(LzhufDecoder& decoder, std::uint32_t size, MemorySink& output,
                           const ExpandHooks* hooks = nullptr);
std::uint32_t expandMember(LzhufDecoder& decoder, std::uint32_t size, NullSink& output,
                           const ExpandHooks* hooks = nullptr);

// After expandMember: reads the final sum into storedSum, its first byte being the one the
// bit readers fetched beyond the stream, and sets blockSumFailed when it does not match.
// The input then stands after the final sum.
void checkFinalSum(LzhufDecoder& decoder);

} // namespace vlm
