#include "containers/bitset.h"

#include "platform/memory.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vlm {

// The fixed-size sets hand out the address of their value as their storage; that is the
// byte layout of the variable set only on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

std::uint16_t containerError = 0;

template <class Value> Value firstMembersOf(const BitSet& other) {
    Value value = 0;
    const std::uint8_t* source = other.storage();
    if (source) {
        std::size_t count = std::min<std::size_t>(sizeof(Value), other.room() / 8u);
        std::memcpy(&value, source, count);
    }
    return value;
}

template std::uint16_t firstMembersOf<std::uint16_t>(const BitSet&);
template std::uint32_t firstMembersOf<std::uint32_t>(const BitSet&);
template class FixedBitSet<std::uint16_t>;
template class FixedBitSet<std::uint32_t>;

// BitSetN

BitSetN::BitSetN(std::uint16_t n) {
    std::uint16_t room = roomFor(n);
    storage_ = static_cast<std::uint8_t*>(allocate(room / 8u));
    if (!storage_) {
        containerError = kContainerOutOfMemory;
        return;
    }
    std::memset(storage_, 0, room / 8u);
    room_ = room;
}

BitSetN::BitSetN(const BitSet& other) : BitSet() {
    copyFrom(other);
}

BitSetN::BitSetN(const BitSetN& other) : BitSet() {
    copyFrom(other);
}

BitSetN& BitSetN::operator=(const BitSet& other) {
    if (&other != this) {
        releaseStorage();
        copyFrom(other);
    }
    return *this;
}

BitSetN& BitSetN::operator=(const BitSetN& other) {
    return *this = static_cast<const BitSet&>(other);
}

BitSetN::~BitSetN() {
    release(storage_);
}

void BitSetN::releaseStorage() {
    release(storage_);
    storage_ = nullptr;
    room_ = 0;
}

// Takes the other's room and a copy of its storage; the set must be without storage.
void BitSetN::copyFrom(const BitSet& other) {
    const std::uint8_t* source = other.storage();
    std::uint16_t room = source ? other.room() : 0;
    if (room == 0) return; // nothing to hold: a set without storage copies as one
    storage_ = static_cast<std::uint8_t*>(allocate(room / 8u));
    if (!storage_) {
        containerError = kContainerOutOfMemory;
        return;
    }
    std::memcpy(storage_, source, room / 8u);
    room_ = room;
}

std::uint16_t BitSetN::test(std::uint16_t n) const {
    if (n >= room_) return 0;
    return (storage_[n / 8] >> (n % 8)) & 1u;
}

std::uint16_t BitSetN::add(std::uint16_t n) {
    if (n >= room_) return kBitSetOutOfRange;
    storage_[n / 8] = std::uint8_t(storage_[n / 8] | (1u << (n % 8)));
    return 0;
}

std::uint16_t BitSetN::remove(std::uint16_t n) {
    if (n >= room_) return kBitSetOutOfRange;
    storage_[n / 8] = std::uint8_t(storage_[n / 8] & ~(1u << (n % 8)));
    return 0;
}

} // namespace vlm
