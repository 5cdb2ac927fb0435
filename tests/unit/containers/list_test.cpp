/*
 * Checks two lists of untyped element pointers: LinkedList, a ring of doubly linked nodes with its
 * own cursor, and SingleLinkedList, used as stack and queue and walked by a cursor the caller
 * holds. Elements are mostly addresses of letters, so an order can be compared as a string;
 * contents reads the ring both ways and so checks the links as well. Movement and insertion report
 * by return code, while calls that return an element give null and set the list's error. The tests
 * for memory shortage switch allocation failures on after the lists they need are filled.
 */
#include "containers/list.h"
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vlm::LinkedList;
using vlm::ListIterator;
using vlm::SingleLinkedList;

// Elements are the addresses of these characters, so a test can name them.
char items[] = "abcdefgh";
// Takes the letters a to h only; others would point outside the text.
void* item(char c) {
    return &items[c - 'a'];
}
// Null becomes '-', so a missing element shows up as a failed comparison rather than a crash.
char nameOf(void* element) {
    return element ? *static_cast<char*>(element) : '-';
}

class ListTest : public ::testing::Test {
  protected:
    // Injected failures are a global setting that outlasts a test, so they are switched off even
    // when an assertion ends it early.
    void TearDown() override { vlm::failAllocationsAfter(-1); }

    // A list of the given letters with the cursor on the last one.
    static void fill(LinkedList& list, const char* letters) {
        // insertAfter moves the cursor onto the new node, so the letters keep their order as long
        // as the list is empty or the cursor starts on its last element. A failed ASSERT only
        // leaves this helper, not the calling test.
        for (const char* p = letters; *p; ++p) ASSERT_EQ(list.insertAfter(item(*p)), 0);
    }

    // The elements front to back, checked against the ring in both directions.
    static std::string contents(const LinkedList& list) {
        // The walk starts from last, whose next is the first node. Both directions are bounded by
        // count rather than by meeting the start again, so a wrongly linked ring fails the checks
        // instead of looping forever.
        std::string forward, backward;
        const vlm::ListNode* last = list.last();
        if (!last) return "";
        const vlm::ListNode* node = last->next;
        for (std::uint32_t i = 0; i < list.count(); ++i, node = node->next) {
            forward += nameOf(node->data);
            EXPECT_EQ(node->next->prev, node);
        }
        EXPECT_EQ(node, last->next) << "ring does not close after count nodes";
        node = last;
        for (std::uint32_t i = 0; i < list.count(); ++i, node = node->prev)
            backward.insert(backward.begin(), nameOf(node->data));
        EXPECT_EQ(forward, backward);
        return forward;
    }
};

TEST_F(ListTest, InsertIntoEmptyAndAtTheEnd) {
    LinkedList list;
    EXPECT_EQ(list.count(), 0u);
    // Positions count from 1; 0 stands for an empty list without a cursor.
    EXPECT_EQ(list.position(), 0u);
    EXPECT_EQ(list.last(), nullptr);

    ASSERT_EQ(list.insertAfter(item('a')), 0);
    EXPECT_EQ(list.count(), 1u);
    EXPECT_EQ(list.position(), 1u);
    const vlm::ListNode* only = list.last();
    ASSERT_NE(only, nullptr);
    // A single node is its own neighbour on both sides, which keeps the ring free of null links.
    EXPECT_EQ(only->next, only);
    EXPECT_EQ(only->prev, only);
    EXPECT_EQ(list.current(), only);

    // With the cursor on the last element, insertAfter appends.
    ASSERT_EQ(list.insertAfter(item('b')), 0);
    ASSERT_EQ(list.insertAfter(item('c')), 0);
    EXPECT_EQ(list.current(), list.last());
    EXPECT_EQ(nameOf(list.last()->data), 'c');
    EXPECT_EQ(list.position(), list.count());
    EXPECT_EQ(contents(list), "abc");

    // In the middle it goes right after the cursor, which moves onto it.
    ASSERT_EQ(list.toFirst(), 0);
    ASSERT_EQ(list.insertAfter(item('d')), 0);
    EXPECT_EQ(list.position(), 2u);
    EXPECT_EQ(nameOf(list.currentData()), 'd');
    EXPECT_EQ(nameOf(list.last()->data), 'c');
    EXPECT_EQ(contents(list), "adbc");

    LinkedList withOne(item('e'), false);
    EXPECT_EQ(withOne.error(), 0);
    EXPECT_EQ(contents(withOne), "e");
}

// The cursor goes to the element after the removed one and keeps its position number. For the last
// element the next node in the ring would be the first, a, but the cursor must step back to b,
// with position 3 becoming 2.
TEST_F(ListTest, RemoveCurrentMovesTheCursor) {
    const struct {
        int at;              // position of the removed element in "abc"
        char removed;        //
        const char* left;    //
        char cursor;         // element at the cursor afterwards
        std::uint32_t where; // its position
    } cases[] = {
        {1, 'a', "bc", 'b', 1},
        {2, 'b', "ac", 'c', 2}, // the former third element, now second
        {3, 'c', "ab", 'b', 2}, // back to the new last element
    };
    for (const auto& c : cases) {
        LinkedList list;
        fill(list, "abc");
        list.toFirst();
        for (int i = 1; i < c.at; ++i) list.toNext();
        EXPECT_EQ(nameOf(list.removeCurrent()), c.removed) << c.at;
        EXPECT_EQ(contents(list), c.left) << c.at;
        EXPECT_EQ(list.count(), 2u);
        EXPECT_EQ(nameOf(list.currentData()), c.cursor) << c.at;
        EXPECT_EQ(list.position(), c.where) << c.at;
        EXPECT_EQ(list.error(), 0);
    }

    LinkedList single;
    fill(single, "a");
    // The only node's next is the node itself, so this removal must set last and current to null
    // instead of moving them on.
    EXPECT_EQ(nameOf(single.removeCurrent()), 'a');
    EXPECT_EQ(single.count(), 0u);
    EXPECT_EQ(single.position(), 0u);
    EXPECT_EQ(single.last(), nullptr);
    EXPECT_EQ(single.current(), nullptr);
    // The emptied list takes new elements as a fresh one.
    ASSERT_EQ(single.insertAfter(item('b')), 0);
    EXPECT_EQ(contents(single), "b");
}

TEST_F(ListTest, EmptyListAnswers60AndChangesNothingElse) {
    LinkedList list;
    EXPECT_EQ(list.toFirst(), vlm::kListEmpty);
    EXPECT_EQ(list.toLast(), vlm::kListEmpty);
    EXPECT_EQ(list.toNext(), vlm::kListNoNeighbour);
    EXPECT_EQ(list.toPrevious(), vlm::kListNoNeighbour);
    EXPECT_EQ(list.error(), 0); // navigation answers codes only

    EXPECT_EQ(list.currentData(), nullptr);
    EXPECT_EQ(list.error(), vlm::kListEmpty);
    // Cleared between the calls, so that each has to set the error itself.
    list.clearError();
    EXPECT_EQ(list.removeCurrent(), nullptr);
    EXPECT_EQ(list.error(), vlm::kListEmpty);
    list.clearError();
    EXPECT_EQ(list.replaceCurrent(item('a')), nullptr);
    EXPECT_EQ(list.error(), vlm::kListEmpty);
    EXPECT_EQ(list.count(), 0u);
    EXPECT_EQ(list.last(), nullptr);
}

TEST_F(ListTest, WalkingStopsAtBothEnds) {
    LinkedList list;
    fill(list, "abc");
    EXPECT_EQ(list.toNext(), vlm::kListNoNeighbour); // at position count
    EXPECT_EQ(list.position(), 3u);
    EXPECT_EQ(list.toFirst(), 0);
    EXPECT_EQ(list.toPrevious(), vlm::kListNoNeighbour); // at position 1
    EXPECT_EQ(nameOf(list.currentData()), 'a');

    std::string walked;
    // The element is read before moving, because a loop that moved first would miss a. toNext
    // refuses at the end without leaving it, so the backward walk below starts on c.
    do walked += nameOf(list.currentData());
    while (list.toNext() == 0);
    EXPECT_EQ(walked, "abc");
    walked.clear();
    do walked += nameOf(list.currentData());
    while (list.toPrevious() == 0);
    EXPECT_EQ(walked, "cba");

    EXPECT_EQ(list.toLast(), 0);
    EXPECT_EQ(list.position(), 3u);
    EXPECT_EQ(nameOf(list.replaceCurrent(item('d'))), 'c');
    EXPECT_EQ(contents(list), "abd");
}

TEST_F(ListTest, IteratorKeepsItsOwnCursor) {
    LinkedList list;
    fill(list, "abcd");
    list.toFirst();
    list.toNext(); // list cursor on b, position 2

    ListIterator fromStart(list, false);
    EXPECT_EQ(fromStart.position(), 1u);
    EXPECT_EQ(nameOf(fromStart.data()), 'a');
    EXPECT_EQ(fromStart.toPrevious(), vlm::kListNoNeighbour);
    std::string walked;
    do walked += nameOf(fromStart.data());
    while (fromStart.toNext() == 0);
    EXPECT_EQ(walked, "abcd");
    EXPECT_EQ(fromStart.position(), 4u);
    EXPECT_EQ(fromStart.toNext(), vlm::kListNoNeighbour);
    EXPECT_EQ(fromStart.toFirst(), 0);
    EXPECT_EQ(fromStart.toLast(), 0);
    // The iterator has its own place but shares the nodes, so this replacement changes the list
    // itself: abcd becomes abce.
    EXPECT_EQ(nameOf(fromStart.replace(item('e'))), 'd');

    ListIterator atCursor(list, true);
    EXPECT_EQ(atCursor.position(), 2u);
    EXPECT_EQ(nameOf(atCursor.data()), 'b');
    EXPECT_EQ(atCursor.toPrevious(), 0);
    EXPECT_EQ(nameOf(atCursor.data()), 'a');

    // The list's own cursor never moved.
    EXPECT_EQ(list.position(), 2u);
    EXPECT_EQ(nameOf(list.currentData()), 'b');
    EXPECT_EQ(contents(list), "abce");

    LinkedList empty;
    ListIterator none(empty, false);
    EXPECT_EQ(none.toFirst(), vlm::kListEmpty);
    EXPECT_EQ(none.toLast(), vlm::kListEmpty);
    EXPECT_EQ(none.toNext(), vlm::kListNoNeighbour);
    EXPECT_EQ(none.data(), nullptr);
    // The failed read through the iterator is recorded in the list it was made for.
    EXPECT_EQ(empty.error(), vlm::kListEmpty);
    // Elements added later are reached through toFirst, not from nowhere.
    fill(empty, "ab");
    EXPECT_EQ(none.toNext(), vlm::kListNoNeighbour);
    EXPECT_EQ(none.toFirst(), 0);
    EXPECT_EQ(nameOf(none.data()), 'a');
}

TEST_F(ListTest, FailedNodeAllocationLeavesTheListAsItWas) {
    LinkedList list;
    fill(list, "ab");
    // With the cursor on a, a half-done insertion would show between a and b as well as in
    // position and count.
    list.toFirst();
    vlm::failAllocationsAfter(0);
    EXPECT_EQ(list.insertAfter(item('c')), vlm::kListOutOfMemory);
    EXPECT_EQ(contents(list), "ab");
    EXPECT_EQ(list.position(), 1u);
    EXPECT_EQ(list.count(), 2u);

    LinkedList empty;
    EXPECT_EQ(empty.insertAfter(item('a')), vlm::kListOutOfMemory);
    EXPECT_EQ(empty.count(), 0u);
    EXPECT_EQ(empty.last(), nullptr);

    LinkedList withElement(item('a'), false);
    EXPECT_EQ(withElement.error(), vlm::kListOutOfMemory);
    EXPECT_EQ(withElement.count(), 0u);

    EXPECT_EQ(vlm::create<LinkedList>(true), nullptr);
}

TEST_F(ListTest, OwningListsReleaseTheirElements) {
    // The leak sanitizer checks that every element and node is given back.
    auto* list = vlm::create<LinkedList>(true);
    ASSERT_NE(list, nullptr);
    // Elements of an owning list must come from vlm::allocate, because the list releases them
    // itself.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(list->insertAfter(vlm::allocate(16)), 0);
    void* kept = list->removeCurrent(); // removed elements are not released by the list
    vlm::destroy(list);
    vlm::release(kept);

    // Destroyed at the end of the test with four elements still in it, which it must release.
    SingleLinkedList stack(true);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(stack.pushFront(vlm::allocate(8)), 0);
    ASSERT_EQ(stack.append(vlm::allocate(8)), 0);

    SingleLinkedList plain(false); // a non-owning list leaves the elements alone
    ASSERT_EQ(plain.pushFront(item('a')), 0);
    plain.clear();
    EXPECT_TRUE(plain.empty());
    EXPECT_EQ(items[0], 'a');
}

TEST_F(ListTest, StackAndQueueOrder) {
    SingleLinkedList stack;
    stack.pushFront(item('a'));
    stack.pushFront(item('b'));
    EXPECT_EQ(nameOf(stack.popFront()), 'b');
    EXPECT_EQ(nameOf(stack.popFront()), 'a');
    EXPECT_TRUE(stack.empty());

    SingleLinkedList queue;
    queue.append(item('a'));
    queue.append(item('b'));
    EXPECT_EQ(nameOf(queue.popFront()), 'a');
    queue.append(item('c'));
    // The queue is b, c at this point; d goes before b, which gives d, b, c.
    queue.pushFront(item('d'));
    EXPECT_EQ(nameOf(queue.popFront()), 'd');
    EXPECT_EQ(nameOf(queue.popFront()), 'b');
    EXPECT_EQ(nameOf(queue.popFront()), 'c');
    EXPECT_EQ(queue.error(), 0);

    EXPECT_EQ(queue.popFront(), nullptr);
    EXPECT_EQ(queue.error(), vlm::kListPopEmpty);

    SingleLinkedList one(item('e'), false);
    EXPECT_EQ(one.error(), 0);
    EXPECT_EQ(nameOf(one.popFront()), 'e');
    EXPECT_TRUE(one.empty());
}

// step advances the cursor and gives the element it reached. A null cursor means before the first
// element; at the end step gives null and sets the cursor back to null, so the same variable can
// walk the list again.
TEST_F(ListTest, StepWalksFrontToBackThenStartsOver) {
    SingleLinkedList list;
    SingleLinkedList::Cursor cursor = nullptr;
    EXPECT_EQ(list.step(cursor), nullptr);
    EXPECT_EQ(cursor, nullptr);

    list.append(item('a'));
    list.append(item('b'));
    list.append(item('c'));
    std::string walked;
    for (int round = 0; round < 2; ++round) {
        while (void* e = list.step(cursor)) walked += nameOf(e);
        EXPECT_EQ(cursor, nullptr);
        walked += '|';
    }
    EXPECT_EQ(walked, "abc|abc|");
}

TEST_F(ListTest, SingleListAllocationFailure) {
    SingleLinkedList list;
    list.append(item('a'));
    vlm::failAllocationsAfter(0);
    // Both calls answer kListPushFailed, while the constructor below reports the same shortage as
    // kListOutOfMemory through error.
    EXPECT_EQ(list.pushFront(item('b')), vlm::kListPushFailed);
    EXPECT_EQ(list.append(item('c')), vlm::kListPushFailed);
    SingleLinkedList::Cursor cursor = nullptr;
    std::string walked;
    while (void* e = list.step(cursor)) walked += nameOf(e);
    EXPECT_EQ(walked, "a");

    SingleLinkedList failed(item('a'), false);
    EXPECT_EQ(failed.error(), vlm::kListOutOfMemory);
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(failed.popFront(), nullptr);
}

} // namespace
