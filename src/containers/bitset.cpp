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

namespace {

// The bytes of `other` that fit in `bytes` bytes of a fixed-size set's value, rest zero.
// A smaller set (or one without storage) gives only the bytes it holds.
template <class Value> Value firstMembersOf(const BitSet& other) {
    Value value = 0;
    const std::uint8_t* source = other.storage();
    if (source) {
        std::size_t count = std::min<std::size_t>(sizeof(Value), other.room() / 8u);
        std::memcpy(&value, source, count);
    }
    return value;
}

} // namespace

// BitSet16

BitSet16::BitSet16(const BitSet& other) : value_(firstMembersOf<std::uint16_t>(other)) {}

BitSet16& BitSet16::operator=(const BitSet& other) {
    value_ = firstMembersOf<std::uint16_t>(other);
    return *this;
}

BitSet16& BitSet16::operator=(const BitSet16& other) {
    value_ = other.value_;
    return *this;
}

std::uint16_t BitSet16::test(std::uint16_t n) const {
    return (value_ >> (n % 16)) & 1u;
}

std::uint16_t BitSet16::add(std::uint16_t n) {
    value_ = std::uint16_t(value_ | (1u << (n % 16)));
    return 0;
}

std::uint16_t BitSet16::remove(std::uint16_t n) {
    value_ = std::uint16_t(value_ & ~(1u << (n % 16)));
    return 0;
}

std::uint8_t* BitSet16::storage() {
    return reinterpret_cast<std::uint8_t*>(&value_);
}
const std::uint8_t* BitSet16::storage() const {
    return reinterpret_cast<const std::uint8_t*>(&value_);
}

// BitSet32

BitSet32::BitSet32(const BitSet& other) : value_(firstMembersOf<std::uint32_t>(other)) {}

BitSet32& BitSet32::operator=(const BitSet& other) {
    value_ = firstMembersOf<std::uint32_t>(other);
    return *this;
}

BitSet32& BitSet32::operator=(const BitSet32& other) {
    value_ = other.value_;
    return *this;
}

std::uint16_t BitSet32::test(std::uint16_t n) const {
    return (value_ >> (n % 32)) & 1u;
}

std::uint16_t BitSet32::add(std::uint16_t n) {
    value_ |= std::uint32_t(1) << (n % 32);
    return 0;
}

std::uint16_t BitSet32::remove(std::uint16_t n) {
    value_ &= ~(std::uint32_t(1) << (n % 32));
    return 0;
}

std::uint8_t* BitSet32::storage() {
    return reinterpret_cast<std::uint8_t*>(&value_);
}
const std::uint8_t* BitSet32::storage() const {
    return reinterpret_cast<const std::uint8_t*>(&value_);
}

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
