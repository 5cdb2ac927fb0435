/*
 * Checks the 16-bit, 32-bit and variable-length bit sets, both by exact bit patterns in value or
 * storage and by listing members through test. The main contrast lies in numbers beyond the room:
 * fixed-size sets wrap them, while BitSetN refuses them with a code and reports them absent.
 * Allocation failures are switched on globally and reported through the global containerError, so
 * the fixture resets both around each test, and a test that looks for a new error clears the old
 * one first.
 */
#include "containers/bitset.h"
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vlm::BitSet;
using vlm::BitSet16;
using vlm::BitSet32;
using vlm::BitSetN;

// Every allocation succeeds again and containerError starts clear.
class BitSetTest : public ::testing::Test {
  protected:
    void SetUp() override { vlm::containerError = 0; }
    void TearDown() override { vlm::failAllocationsAfter(-1); }
};

// Lists the numbers below upTo that test reports, in ascending order. For a BitSetN, upTo may lie
// beyond the room, which shows that nothing wrapped; for a fixed-size set it must not, or member 1
// of a BitSet16 would be listed again as 17.
std::vector<int> membersOf(const BitSet& set, int upTo) {
    std::vector<int> members;
    for (int n = 0; n < upTo; ++n)
        if (set.test(std::uint16_t(n))) members.push_back(n);
    return members;
}

TEST_F(BitSetTest, FixedSizeSetsTakeNumbersModuloTheirRoom) {
    BitSet16 summary(3);
    EXPECT_EQ(summary.test(0), 1);
    EXPECT_EQ(summary.test(1), 1);
    EXPECT_EQ(summary.test(2), 0);
    EXPECT_EQ(summary.room(), 16);

    // 17 and 33 both land on bit 1, so removing 33 clears what adding 17 set.
    BitSet16 s16(0);
    EXPECT_EQ(s16.add(17), 0);
    EXPECT_EQ(s16.value(), 0x0002); // 17 mod 16
    EXPECT_EQ(s16.test(1), 1);
    EXPECT_EQ(s16.test(17), 1);
    EXPECT_EQ(s16.isMember(17), 1);
    EXPECT_EQ(s16.remove(33), 0); // 33 mod 16 = 1
    EXPECT_EQ(s16.value(), 0);

    BitSet32 s32(0);
    EXPECT_EQ(s32.room(), 32);
    EXPECT_EQ(s32.add(31), 0);
    EXPECT_EQ(s32.add(32 + 4), 0);
    // 31 gives bit 31 and 36 gives 36 mod 32 = 4, so the value is 0x80000000 + 0x10.
    EXPECT_EQ(s32.value(), 0x80000010u);
    EXPECT_EQ(s32.test(63), 1);
    EXPECT_EQ(s32.remove(31), 0);
    EXPECT_EQ(s32.value(), 0x10u);
}

TEST_F(BitSetTest, StorageIsBitNModEightOfByteNDivEight) {
    BitSet16 s16(0x0201);
    ASSERT_NE(s16.storage(), nullptr);
    EXPECT_EQ(s16.storage()[0], 0x01);
    EXPECT_EQ(s16.storage()[1], 0x02);

    // A request of 20 gets 20 / 8 + 1 = 3 bytes, room 24, so 23 still fits: byte 2, bit 7, which
    // is 0x80.
    BitSetN n(20);
    n.add(0);
    n.add(9);
    n.add(23);
    EXPECT_EQ(n.storage()[0], 0x01);
    EXPECT_EQ(n.storage()[1], 0x02);
    EXPECT_EQ(n.storage()[2], 0x80);
    // Changes made through the storage are seen by test.
    n.storage()[1] = 0x10;
    // 0x10 in byte 1 is bit 4, so 8 + 4 = 12 replaces 9.
    EXPECT_EQ(membersOf(n, n.room()), (std::vector<int>{0, 12, 23}));
}

// The room is (requested / 8 + 1) * 8, so the requested number is normally a valid member itself:
// 88 gives 96, not 88. At the top, 65535 would give 65536, which does not fit 16 bits, so the room
// stops at 65528.
TEST_F(BitSetTest, VariableSetRoomAndLimits) {
    const struct {
        std::uint16_t requested, room;
    } rooms[] = {{0, 8},   {1, 8},    {7, 8},         {8, 16},       {88, 96},
                 {95, 96}, {96, 104}, {65527, 65528}, {65535, 65528}};
    for (const auto& r : rooms) EXPECT_EQ(BitSetN::roomFor(r.requested), r.room) << r.requested;

    BitSetN seen(88);
    EXPECT_EQ(seen.room(), 96);
    EXPECT_EQ(membersOf(seen, 96), std::vector<int>{}); // starts cleared
    EXPECT_EQ(seen.add(95), 0);
    EXPECT_EQ(seen.test(95), 1);
    EXPECT_EQ(seen.add(96), vlm::kBitSetOutOfRange);
    EXPECT_EQ(seen.remove(96), vlm::kBitSetOutOfRange);
    EXPECT_EQ(seen.test(200), 0);
    EXPECT_EQ(seen.isMember(200), 0);
    EXPECT_EQ(membersOf(seen, 300), std::vector<int>{95}); // nothing wrapped around
    EXPECT_EQ(seen.remove(95), 0);
    EXPECT_EQ(seen.test(95), 0);
    EXPECT_EQ(vlm::containerError, 0);

    BitSetN smallest(0);
    EXPECT_EQ(smallest.room(), 8);
}

TEST_F(BitSetTest, CopiesFromEveryVariant) {
    BitSetN big(88); // room 96
    for (int n : {0, 5, 31, 32, 40, 95}) big.add(std::uint16_t(n));

    BitSet32 from96(big);
    EXPECT_EQ(membersOf(from96, 32), (std::vector<int>{0, 5, 31}));
    BitSet16 from96s(big);
    // Only members below 16 survive: 0 and 5 give 0x01 + 0x20. The 32-bit copy above also keeps
    // 31, but not 32.
    EXPECT_EQ(from96s.value(), 0x0021);

    // A smaller variable set gives only the bytes it holds; the rest is empty.
    BitSetN tiny(3); // room 8
    tiny.add(2);
    // Starts with all bits set, so that a byte left uncleared by the assignment from the one-byte
    // set would show.
    BitSet32 from8(0xFFFFFFFF);
    from8 = tiny;
    EXPECT_EQ(from8.value(), 0x04u);
    BitSet16 from8s(0xFFFF);
    from8s = tiny;
    EXPECT_EQ(from8s.value(), 0x04);
    EXPECT_EQ(BitSet32(tiny).value(), 0x04u);

    BitSet16 sixteen(0x8001);
    EXPECT_EQ(BitSet32(sixteen).value(), 0x8001u);
    BitSet16 fromWide(0);
    fromWide = BitSet32(0x00058001);
    EXPECT_EQ(fromWide.value(), 0x8001);

    BitSetN copy(big);
    EXPECT_EQ(copy.room(), 96);
    EXPECT_NE(copy.storage(), big.storage());
    EXPECT_EQ(membersOf(copy, 96), membersOf(big, 96));
    copy.add(1); // a copy, not shared storage
    EXPECT_EQ(big.test(1), 0);

    BitSetN fromFixed(sixteen);
    EXPECT_EQ(fromFixed.room(), 16);
    EXPECT_EQ(membersOf(fromFixed, 40), (std::vector<int>{0, 15}));

    // Assignment takes the other room and contents; assigning to itself keeps both.
    BitSetN target(200);
    target.add(150);
    target = tiny;
    EXPECT_EQ(target.room(), 8);
    EXPECT_EQ(membersOf(target, 300), std::vector<int>{2});
    BitSetN& same = target;
    target = same;
    EXPECT_EQ(target.room(), 8);
    EXPECT_EQ(membersOf(target, 300), std::vector<int>{2});
    // Self-assignment again, but through a base reference, whose static type does not show that
    // the source is a BitSetN. Releasing the storage before noticing this would lose member 2.
    const BitSet& asBase = target;
    target = asBase;
    EXPECT_EQ(membersOf(target, 300), std::vector<int>{2});
    EXPECT_EQ(vlm::containerError, 0);
}

TEST_F(BitSetTest, WorksThroughTheCommonInterface) {
    BitSet16 a(0);
    BitSet32 b(0);
    BitSetN c(40);
    BitSet* sets[] = {&a, &b, &c};
    for (BitSet* set : sets) {
        EXPECT_EQ(set->add(3), 0);
        EXPECT_EQ(set->isMember(3), 1);
        EXPECT_EQ(set->test(4), 0);
        EXPECT_EQ(set->remove(3), 0);
        EXPECT_EQ(set->test(3), 0);
    }
    EXPECT_EQ(a.room() + b.room() + c.room(), 16 + 32 + 48);
}

TEST_F(BitSetTest, MadeAndDestroyedThroughCreate) {
    BitSet* set = vlm::create<BitSetN>(std::uint16_t(88));
    ASSERT_NE(set, nullptr);
    set->add(10);
    EXPECT_EQ(set->test(10), 1);
    vlm::destroy(set); // releases storage and object (checked by the leak sanitizer)

    // With 0 the very next allocation fails, so create has no memory for the object and gives
    // null.
    vlm::failAllocationsAfter(0);
    EXPECT_EQ(vlm::create<BitSet16>(std::uint16_t(3)), nullptr);
}

TEST_F(BitSetTest, StorageAllocationFailure) {
    vlm::failAllocationsAfter(0);
    BitSetN failed(88);
    EXPECT_EQ(vlm::containerError, vlm::kContainerOutOfMemory);
    EXPECT_EQ(failed.storage(), nullptr);
    // Without storage the set holds nothing and refuses every member.
    EXPECT_EQ(failed.room(), 0);
    EXPECT_EQ(failed.add(0), vlm::kBitSetOutOfRange);
    EXPECT_EQ(failed.remove(0), vlm::kBitSetOutOfRange);
    EXPECT_EQ(failed.test(0), 0);
    // Fixed-size sets take nothing from it.
    EXPECT_EQ(BitSet32(failed).value(), 0u);
    vlm::failAllocationsAfter(-1);

    // A failed copy and a failed assignment leave a set without storage.
    BitSetN source(40);
    source.add(7);
    vlm::containerError = 0;
    vlm::failAllocationsAfter(0);
    BitSetN copy(source);
    EXPECT_EQ(vlm::containerError, vlm::kContainerOutOfMemory);
    EXPECT_EQ(copy.storage(), nullptr);
    EXPECT_EQ(copy.test(7), 0);

    vlm::failAllocationsAfter(-1);
    BitSetN target(16);
    target.add(3);
    vlm::containerError = 0;
    vlm::failAllocationsAfter(0);
    target = source;
    EXPECT_EQ(vlm::containerError, vlm::kContainerOutOfMemory);
    EXPECT_EQ(target.storage(), nullptr);
    // The old member 3 is gone too: a failed assignment does not keep the former contents.
    EXPECT_EQ(target.test(3), 0);
    EXPECT_EQ(target.add(3), vlm::kBitSetOutOfRange);

    // A set that could not get storage can get it later by assignment.
    vlm::failAllocationsAfter(-1);
    target = source;
    EXPECT_EQ(target.room(), 48);
    EXPECT_EQ(target.test(7), 1);
}

TEST_F(BitSetTest, ReleasingStorageEarlyEmptiesTheSet) {
    BitSetN seen(88);
    seen.add(4);
    seen.releaseStorage();
    EXPECT_EQ(seen.storage(), nullptr);
    EXPECT_EQ(seen.room(), 0);
    EXPECT_EQ(seen.test(4), 0);
    seen.releaseStorage(); // twice is harmless, and so is the destructor after it
}

} // namespace
