// Circular linked lists of untyped element references. Lists never copy elements: they
// keep the reference they are given and hand it back. An owning list releases its
// elements with vlm::release when it is destroyed, so such elements must come from
// vlm::allocate. Nodes come from vlm::allocate too; a failed node allocation leaves the
// list as it was.
//
// A list lives in its owner's storage (only its destructor runs) or is made with
// vlm::create (nullptr when that fails) and given back with vlm::destroy.
#pragma once

#include <cstdint>

namespace vlm {

// Codes of the list operations.
inline constexpr std::int16_t kListOk = 0;
inline constexpr std::int16_t kListOutOfMemory = 8;
inline constexpr std::int16_t kListPopEmpty = 40;
inline constexpr std::int16_t kListEmpty = 60;
inline constexpr std::int16_t kListNoNeighbour = 61;
inline constexpr std::int16_t kListPushFailed = -1;

// A node of a LinkedList; the nodes form a ring in both directions.
struct ListNode {
    ListNode* next;
    ListNode* prev;
    void* data;
};

// A doubly linked ring with a cursor: a current element and its position, counted from 1.
// Navigation and insertion answer a code; operations that answer an element answer
// nullptr on failure and record the code in error().
class LinkedList {
  public:
    explicit LinkedList(bool ownsData = false) : ownsData_(ownsData) {}
    // A list holding the element; error() is 8 when it could not be stored.
    LinkedList(void* element, bool ownsData);
    ~LinkedList();
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;

    // Inserts after the cursor and moves the cursor onto the new element: 0, or 8 when no
    // node can be had (the list is unchanged).
    std::int16_t insertAfter(void* element);
    // Unlinks the current element and answers it without releasing it. The cursor moves
    // to the next element, or back to the new last one when the last was removed.
    // Empty list: error 60, nullptr.
    void* removeCurrent();
    // The element at the cursor; empty list: error 60, nullptr.
    void* currentData();
    // Stores the element at the cursor and answers the one it replaced; empty: error 60.
    void* replaceCurrent(void* element);
    // Cursor moves: 61 past either end (cursor unchanged), 60 for toFirst/toLast when empty.
    std::int16_t toNext();
    std::int16_t toPrevious();
    std::int16_t toFirst();
    std::int16_t toLast();

    std::uint32_t count() const { return count_; }
    std::uint32_t position() const { return position_; } // 0 in an empty list
    bool ownsData() const { return ownsData_ != 0; }
    std::uint8_t error() const { return error_; }
    void clearError() { error_ = 0; }
    // The ring itself, for walkers: nullptr when empty; the first node is last()->next.
    const ListNode* last() const { return last_; }
    const ListNode* current() const { return current_; }

  private:
    friend class ListIterator;

    ListNode* last_ = nullptr;
    ListNode* current_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint32_t position_ = 0;
    std::uint8_t ownsData_ = 0;
    std::uint8_t error_ = 0;
};

// Walks a LinkedList with a cursor of its own, leaving the list's cursor alone. The list
// must outlive the iterator, and the iterator's element must not be removed while the
// iterator is in use.
class ListIterator {
  public:
    // atCursor: start at the list's cursor; otherwise at the first element, position 1.
    // On an empty list the iterator is on no element (position 0).
    ListIterator(LinkedList& list, bool atCursor);

    // 0, 61 past either end (iterator unchanged), 60 for toFirst/toLast on an empty list.
    std::int16_t toNext();
    std::int16_t toPrevious();
    std::int16_t toFirst();
    std::int16_t toLast();
    // The element at the iterator; on no element the list's error is set to 60, nullptr.
    void* data();
    // Stores the element at the iterator and answers the previous one; as data() on none.
    void* replace(void* element);

    std::uint32_t position() const { return position_; }

  private:
    LinkedList* list_;
    std::uint32_t position_;
    ListNode* node_;
};

// A node of a SingleLinkedList; the nodes form a one-way ring.
struct SingleListNode {
    SingleListNode* next;
    void* data;
};

// A singly linked ring used as a stack (pushFront/popFront) or a queue (append/popFront).
class SingleLinkedList {
  public:
    // A caller-held walking position for step(): nullptr at the start.
    using Cursor = const SingleListNode*;

    explicit SingleLinkedList(bool ownsData = false) : ownsData_(ownsData) {}
    // A list holding the element; stays empty with error() 8 when no node can be had.
    SingleLinkedList(void* element, bool ownsData);
    ~SingleLinkedList() { clear(); }
    SingleLinkedList(const SingleLinkedList&) = delete;
    SingleLinkedList& operator=(const SingleLinkedList&) = delete;

    // New first element: 0, or -1 when no node can be had (the list is unchanged).
    std::int16_t pushFront(void* element);
    // New last element: 0, or -1 when no node can be had (the list is unchanged).
    std::int16_t append(void* element);
    // Removes the first element and answers it without releasing it; empty: error 40.
    void* popFront();
    // Releases every node (and, for an owning list, every element); the list is then empty.
    void clear();
    // Walks front to back: the first element when cursor is nullptr, else the one after
    // the cursor's node; after the last element answers nullptr and resets the cursor.
    void* step(Cursor& cursor) const;

    bool empty() const { return last_ == nullptr; }
    bool ownsData() const { return ownsData_ != 0; }
    std::uint8_t error() const { return error_; }
    void clearError() { error_ = 0; }

  private:
    SingleListNode* newNode(void* element);

    SingleListNode* last_ = nullptr;
    std::uint8_t error_ = 0;
    std::uint8_t ownsData_ = 0;
};

} // namespace vlm
