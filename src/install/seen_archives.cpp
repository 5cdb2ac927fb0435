/*
 * Keeps a set of 16-bit archive numbers as a bit map; without storage, add does nothing and
 * contains answers false.
 */
#include "install/seen_archives.h"

#include "platform/memory.h"

#include <cstring>

namespace vlm {

SeenArchives::SeenArchives() : bits_(static_cast<std::uint8_t*>(allocate(kBytes))) {
    if (bits_) std::memset(bits_, 0, kBytes);
}

SeenArchives::~SeenArchives() {
    releaseStorage();
}

bool SeenArchives::contains(std::uint16_t number) const {
    // The upper 13 bits choose the byte and the lower 3 the bit: number 77 is bit 5 of byte 9.
    return bits_ && (bits_[number >> 3] >> (number & 7) & 1) != 0;
}

void SeenArchives::add(std::uint16_t number) {
    if (bits_)
        bits_[number >> 3] = static_cast<std::uint8_t>(bits_[number >> 3] | 1u << (number & 7));
}

void SeenArchives::releaseStorage() {
    release(bits_);
    bits_ = nullptr;
}

} // namespace vlm
