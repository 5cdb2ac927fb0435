// The LZHUF decoder: expands the framed compressed data of one archive member, read from
// currentArchive, checking the block sum after every 4096 compressed bytes.
//
// Per member: resetInput (before the member header is read), then for a member of non-zero
// size expandMember and checkFinalSum; blockSumFailed tells the caller whether any sum failed.
// Once the archive ends inside a member's data the expansion stops after the symbol in
// progress and the member counts as a checksum failure, so a damaged size field cannot make
// it write without end.
#pragma once

#include "install/lzhuf_model.h"
#include "platform/stream.h"

#include <cstddef>
#include <cstdint>

namespace vlm {

// The decoder's storage, allocated once per installation.
struct LzhufDecoder {
    HuffmanModel model;
    unsigned char ringBuffer[RING_SIZE];
};

// Input state, program-wide; resetInput clears it at the start of every member.
extern std::uint16_t bitBuffer;     // fetched bits not yet used, next bit is bit 15
extern std::uint8_t bitCount;       // valid bits in bitBuffer
extern std::int16_t blockByteCount; // compressed bytes fetched in the current block
extern std::uint32_t blockSum;      // sum of the bytes fetched in the current block
extern std::uint32_t storedSum;     // the last block sum or final sum read
extern std::int16_t lastInputByte;  // the last value of the byte source (-1 at end of file)
extern std::uint8_t blockSumFailed; // set when a sum did not match; the caller clears it

// Reserves the decoder's storage (a second call keeps the first). Returns false when memory
// is short; the installation loop then ends the program with fatalOutOfMemory.
bool allocateDecoder();
void releaseDecoder();

void resetInput();

// The two points at which extraction takes part in an expansion: `interrupt` before a
// symbol whenever the output count is a multiple of 128, `progress` after every symbol with
// the count. Either may be null.
struct ExpandHooks {
    void (*interrupt)(void* context) = nullptr;
    void (*progress)(void* context, std::uint32_t count) = nullptr;
    void* context = nullptr;
};

// Outputs that an expansion can write to besides a Stream.
struct MemorySink { // bytes beyond the capacity are counted but dropped
    unsigned char* data = nullptr;
    std::size_t capacity = 0;
    std::size_t length = 0;
};
struct NullSink {};

// Expands a member of `size` bytes from currentArchive. Returns the count of bytes written:
// at least size (a last match may run past it), less only when the archive ended early.
// Requires allocateDecoder.
std::uint32_t expandMember(std::uint32_t size, Stream& output, const ExpandHooks* hooks = nullptr);
std::uint32_t expandMember(std::uint32_t size, MemorySink& output,
                           const ExpandHooks* hooks = nullptr);
std::uint32_t expandMember(std::uint32_t size, NullSink& output,
                           const ExpandHooks* hooks = nullptr);

// After expandMember: hands the over-read byte back to currentArchive, reads the final sum
// into storedSum and sets blockSumFailed when it does not match.
void checkFinalSum();

} // namespace vlm
