#include "archive/member_data.h"

#include <cstring>

namespace vlm {

void MemberData::open(Stream& archive, long long begin, long long end) {
    stream_ = &archive;
    bytes_ = buffer_;
    at_ = held_ = 0;
    start_ = begin;
    end_ = end > begin ? end : begin;
    unread_ = end_ - begin;
    more_ = unread_ > 0;
}

void MemberData::openMemory(const unsigned char* bytes, std::size_t count, long long begin) {
    stream_ = nullptr;
    bytes_ = bytes;
    at_ = 0;
    held_ = count;
    start_ = begin;
    end_ = begin + static_cast<long long>(count);
    unread_ = 0;
    more_ = false;
}

void MemberData::fill() {
    // What is left goes to the front (a few bytes as a rule), the stream fills the rest.
    const std::size_t rest = held_ - at_;
    if (at_ > 0) {
        std::memmove(buffer_, buffer_ + at_, rest);
        start_ += static_cast<long long>(at_);
        at_ = 0;
        held_ = rest;
    }
    std::size_t room = sizeof buffer_ - held_;
    if (static_cast<long long>(room) > unread_) room = static_cast<std::size_t>(unread_);
    const std::size_t got = room > 0 ? stream_->read(buffer_ + held_, room) : 0;
    held_ += got;
    unread_ -= static_cast<long long>(got);
    // A stream that ends before the data does (a file cut short) ends the data there.
    if (got < room || unread_ == 0) {
        more_ = false;
        unread_ = 0;
        end_ = start_ + static_cast<long long>(held_);
    }
}

std::size_t MemberData::read(unsigned char* to, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        if (at_ == held_) {
            if (!more_) break;
            fill();
            if (at_ == held_) break;
        }
        std::size_t n = held_ - at_;
        if (n > count - done) n = count - done;
        std::memcpy(to + done, bytes_ + at_, n);
        at_ += n;
        done += n;
    }
    return done;
}

} // namespace vlm
