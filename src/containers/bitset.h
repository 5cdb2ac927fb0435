// Sets of small non-negative numbers kept as bits: member n is bit (n mod 8) of byte
// (n div 8) of the set's storage. Two fixed-size variants hold 16 or 32 members in one
// value; BitSetN holds any multiple of 8 in storage of its own.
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

// Members 0 to 15 in one 16-bit value (member n is bit n); numbers are taken modulo 16.
class BitSet16 final : public BitSet {
  public:
    explicit BitSet16(std::uint16_t value = 0) : value_(value) {}
    // Takes the other set's first 16 members.
    explicit BitSet16(const BitSet& other);
    BitSet16(const BitSet16& other) : BitSet(), value_(other.value_) {}
    BitSet16& operator=(const BitSet& other);
    BitSet16& operator=(const BitSet16& other);

    std::uint16_t test(std::uint16_t n) const override;
    std::uint16_t isMember(std::uint16_t n) const override { return test(n); }
    std::uint16_t add(std::uint16_t n) override;
    std::uint16_t remove(std::uint16_t n) override;
    std::uint16_t room() const override { return 16; }
    std::uint8_t* storage() override;
    const std::uint8_t* storage() const override;

    std::uint16_t value() const { return value_; }

  private:
    std::uint16_t value_;
};

// Members 0 to 31 in one 32-bit value (member n is bit n); numbers are taken modulo 32.
class BitSet32 final : public BitSet {
  public:
    explicit BitSet32(std::uint32_t value = 0) : value_(value) {}
    // Starts empty and takes the other set's first min(its room, 32) members.
    explicit BitSet32(const BitSet& other);
    BitSet32(const BitSet32& other) : BitSet(), value_(other.value_) {}
    BitSet32& operator=(const BitSet& other);
    BitSet32& operator=(const BitSet32& other);

    std::uint16_t test(std::uint16_t n) const override;
    std::uint16_t isMember(std::uint16_t n) const override { return test(n); }
    std::uint16_t add(std::uint16_t n) override;
    std::uint16_t remove(std::uint16_t n) override;
    std::uint16_t room() const override { return 32; }
    std::uint8_t* storage() override;
    const std::uint8_t* storage() const override;

    std::uint32_t value() const { return value_; }

  private:
    std::uint32_t value_;
};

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
