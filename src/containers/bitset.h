// Sets of small non-negative numbers kept as bits: member n is bit (n mod 8) of byte
// (n div 8) of the set's storage. The fixed-size sets (one template, BitSet16 and BitSet32)
// hold 16 or 32 members in one value; BitSetN holds any multiple of 8 in storage of its own.
//
// Lifetime: a set lives either in its owner's storage (a member, a local, a static),
// where only its destructor runs, or is made with vlm::create and given back with
// vlm::destroy, which runs the destructor and then releases the object itself. This is
// the C++ form of a destructor taking a "release the object too" flag: the flag is set
// exactly when the object came from vlm::create. BitSetN's destructor releases its storage
// in both cases.
#pragma once

#include <cstdint>

namespace vlm {

// Out-of-memory code of the container library.
inline constexpr std::uint16_t kContainerOutOfMemory = 8;
// Result of add/remove for a number outside a BitSetN's room.
inline constexpr std::uint16_t kBitSetOutOfRange = 20;

// The container library's error value: set to 8 when a BitSetN cannot get its storage.
// Nothing clears it; a caller who cares clears it before the operation it checks.
extern std::uint16_t containerError;

// The common interface. Holders that only ask about members use it, whatever the variant.
class BitSet {
  public:
    // 1 when n is a member, else 0.
    virtual std::uint16_t test(std::uint16_t n) const = 0;
    // The same as test.
    virtual std::uint16_t isMember(std::uint16_t n) const = 0;
    // Makes n a member; 0, or 20 when a BitSetN has no room for n.
    virtual std::uint16_t add(std::uint16_t n) = 0;
    // Makes n a non-member; 0, or 20 when a BitSetN has no room for n.
    virtual std::uint16_t remove(std::uint16_t n) = 0;
    // How many members the set can hold (members 0 to room - 1).
    virtual std::uint16_t room() const = 0;
    virtual ~BitSet() = default;
    // The bytes of the set, room / 8 of them; nullptr for a BitSetN without storage.
    virtual std::uint8_t* storage() = 0;
    virtual const std::uint8_t* storage() const = 0;

  protected:
    BitSet() = default;
    BitSet(const BitSet&) = default;
    BitSet& operator=(const BitSet&) = default;
};

// The bytes of `other` that fit in a fixed-size set's value, the rest zero. A smaller set
// (or one without storage) gives only the bytes it holds.
template <class Value> Value firstMembersOf(const BitSet& other);

// Members 0 to N - 1 in one N-bit value (member n is bit n); numbers are taken modulo N.
// Value is std::uint16_t (BitSet16) or std::uint32_t (BitSet32).
template <class Value> class FixedBitSet final : public BitSet {
  public:
    static constexpr std::uint16_t kRoom = sizeof(Value) * 8;

    explicit FixedBitSet(Value value = 0) : value_(value) {}
    // Starts empty and takes the other set's first min(its room, N) members.
    explicit FixedBitSet(const BitSet& other) : value_(firstMembersOf<Value>(other)) {}
    FixedBitSet(const FixedBitSet& other) : BitSet(), value_(other.value_) {}
    FixedBitSet& operator=(const BitSet& other) {
        value_ = firstMembersOf<Value>(other);
        return *this;
    }
    FixedBitSet& operator=(const FixedBitSet& other) {
        value_ = other.value_;
        return *this;
    }

    std::uint16_t test(std::uint16_t n) const override { return (value_ >> (n % kRoom)) & 1u; }
    std::uint16_t isMember(std::uint16_t n) const override { return test(n); }
    std::uint16_t add(std::uint16_t n) override {
        value_ = Value(value_ | (Value(1) << (n % kRoom)));
        return 0;
    }
    std::uint16_t remove(std::uint16_t n) override {
        value_ = Value(value_ & ~(Value(1) << (n % kRoom)));
        return 0;
    }
    std::uint16_t room() const override { return kRoom; }
    // The value's own bytes: the byte layout of BitSetN on a little-endian machine.
    std::uint8_t* storage() override { return reinterpret_cast<std::uint8_t*>(&value_); }
    const std::uint8_t* storage() const override {
        return reinterpret_cast<const std::uint8_t*>(&value_);
    }

    Value value() const { return value_; }

  private:
    Value value_;
};

using BitSet16 = FixedBitSet<std::uint16_t>;
using BitSet32 = FixedBitSet<std::uint32_t>;
extern template class FixedBitSet<std::uint16_t>;
extern template class FixedBitSet<std::uint32_t>;

// Members 0 to room - 1 in storage from vlm::allocate, room a multiple of 8.
// A set whose storage could not be allocated has room 0 and no storage: it holds no
// member, and every add or remove answers 20.
class BitSetN final : public BitSet {
  public:
    // The room for a request of n members: (n OR 7) + 1, so 88 gives 96 and 8 gives 16.
    // Requests that would pass the 16-bit room (65528 and up) get the largest room, 65528.
    static constexpr std::uint16_t roomFor(std::uint16_t n) {
        return n >= 0xFFF8 ? std::uint16_t(0xFFF8) : std::uint16_t((n | 7) + 1);
    }

    // An empty set with roomFor(n); containerError = 8 and no storage when that fails.
    explicit BitSetN(std::uint16_t n);
    // The other set's room and a copy of its storage; containerError = 8 on failure.
    explicit BitSetN(const BitSet& other);
    BitSetN(const BitSetN& other);
    // Unless it is the set itself: gives back the storage, then takes the other's room and
    // a copy of its storage (containerError = 8 and no storage on failure).
    BitSetN& operator=(const BitSet& other);
    BitSetN& operator=(const BitSetN& other);
    ~BitSetN() override;

    std::uint16_t test(std::uint16_t n) const override;
    std::uint16_t isMember(std::uint16_t n) const override { return test(n); }
    std::uint16_t add(std::uint16_t n) override;
    std::uint16_t remove(std::uint16_t n) override;
    std::uint16_t room() const override { return room_; }
    std::uint8_t* storage() override { return storage_; }
    const std::uint8_t* storage() const override { return storage_; }

    // Gives the storage back early; the set is then empty with room 0.
    void releaseStorage();

  private:
    void copyFrom(const BitSet& other);

    std::uint16_t room_ = 0;
    std::uint8_t* storage_ = nullptr;
};

} // namespace vlm
