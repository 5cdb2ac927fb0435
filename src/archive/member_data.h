// The framed data of one member record as the decoder takes it in: the bytes from the end of
// the record's header sum to the end of its data (MemberRecord::dataEnd), read from the
// archive stream through a buffer of its own, or held in memory. Nothing beyond that end is
// read, and nothing read is ever handed back: the decoder looks at the bytes ahead, takes
// what it uses, and what it did not take stays here for the sums that follow.
//
// Each decoder reads from a source of its own; a source and its stream belong to one
// thread at a time.
#pragma once

#include "archive/archive.h"
#include "archive/lzhuf_model.h"
#include "platform/stream.h"

#include <cstddef>

namespace vlm {

class MemberData {
  public:
    // The most bytes one look hands out: a whole block of the compressed stream.
    static constexpr std::size_t kLookBytes = BLOCK_SIZE;

    MemberData() = default;
    MemberData(const MemberData&) = delete;
    MemberData& operator=(const MemberData&) = delete;

    // The bytes from begin up to end of the archive; the stream stands at begin. The data
    // ends early where the stream does.
    void open(Stream& archive, long long begin, long long end);
    // The data of the record just read by readMemberRecord.
    void open(Stream& archive, const MemberRecord& record) {
        open(archive, record.dataPosition, record.dataEnd);
    }
    // A member's data held in memory, `count` bytes, that begin at archive position `begin`.
    // The bytes must stay while they are read.
    void openMemory(const unsigned char* bytes, std::size_t count, long long begin = 0);

    // Up to `wanted` (at most kLookBytes) of the next bytes, without taking them: fewer only
    // where the data ends, none at its end. They stay valid until the next call of a member
    // function other than take.
    std::size_t look(std::size_t wanted, const unsigned char*& bytes) {
        if (held_ - at_ < wanted && more_) fill();
        bytes = bytes_ + at_;
        const std::size_t n = held_ - at_;
        return n < wanted ? n : wanted;
    }
    // Takes n bytes of those the last look handed out.
    void take(std::size_t n) { at_ += n; }
    // Takes up to `count` bytes into `to`; answers how many there were.
    std::size_t read(unsigned char* to, std::size_t count);

    // The archive position of the next byte not taken, and of the end of the data.
    long long position() const { return start_ + static_cast<long long>(at_); }
    long long end() const { return end_; }

  private:
    // Moves the bytes not taken to the front of the buffer and fills the rest of it from
    // the stream, as far as the data goes.
    void fill();

    Stream* stream_ = nullptr;
    const unsigned char* bytes_ = buffer_; // the buffer, or the data in memory
    std::size_t at_ = 0;                   // first byte of bytes_ not taken
    std::size_t held_ = 0;                 // bytes in bytes_
    long long start_ = 0;                  // archive position of bytes_[0]
    long long end_ = 0;
    long long unread_ = 0; // bytes of the data still in the stream
    bool more_ = false;    // the stream may hold more of the data
    // Room for a whole look with the block sum before it and a little over, so that the
    // bytes left when a block is taken are few.
    unsigned char buffer_[kLookBytes + 16];
};

} // namespace vlm
