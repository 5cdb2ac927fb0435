/*
 * Both kinds of ring are held through a pointer to the last node, so the first is one step away as
 * last_->next and either end is reached without a walk. LinkedList adds a cursor whose node and
 * 1-based position have to change together, because the position is what stops navigation from
 * running round the ring. ListIterator walks the same nodes with its own pair and reports a
 * missing element through the list's error_. SingleLinkedList has no stored position, and its
 * callers walk it with step().
 */
#include "containers/list.h"

#include "platform/memory.h"

namespace vlm {

// LinkedList

LinkedList::LinkedList(void* element, bool ownsData) : ownsData_(ownsData) {
    // The member defaults make the list empty here, so insertAfter takes its first-node branch;
    // its result, 0 or 8, fits the byte.
    error_ = std::uint8_t(insertAfter(element));
}

LinkedList::~LinkedList() {
    ListNode* node = last_;
    // The ring has no null end, so count_ bounds the walk. With three elements the nodes go in the
    // order last, first, second.
    for (std::uint32_t i = 0; i < count_; ++i) {
        ListNode* next = node->next;
        if (ownsData_) release(node->data);
        release(node);
        node = next;
    }
    last_ = current_ = nullptr;
    count_ = position_ = 0;
}

std::int16_t LinkedList::insertAfter(void* element) {
    auto* node = static_cast<ListNode*>(allocate(sizeof(ListNode)));
    if (!node) return kListOutOfMemory;
    node->data = element;
    if (!last_) {
        node->next = node->prev = node;
        last_ = current_ = node;
        position_ = count_ = 1;
        return kListOk;
    }
    // The old successor has to be read from current_->next before that link is overwritten. With A
    // B C and the cursor on B, inserting X gives A B X C, position 3, count 4.
    node->next = current_->next;
    current_->next->prev = node;
    current_->next = node;
    node->prev = current_;
    // After the last node the new one already points to the first, so moving last_ is enough to
    // keep the ring right.
    if (current_ == last_) last_ = node;
    current_ = node;
    ++position_;
    ++count_;
    return kListOk;
}

void* LinkedList::removeCurrent() {
    if (!last_) {
        error_ = kListEmpty;
        return nullptr;
    }
    ListNode* gone = current_;
    void* element = gone->data;
    // A lone node is its own neighbour, so relinking would leave last_ and current_ on the node
    // released below.
    if (count_ == 1) {
        last_ = current_ = nullptr;
        count_ = position_ = 0;
    } else if (gone == last_) {
        // The element before becomes the last, joined to the first in both directions.
        ListNode* newLast = gone->prev;
        newLast->next = gone->next;
        gone->next->prev = newLast;
        last_ = current_ = newLast;
        --count_;
        // Removing C from A B C at position 3 leaves the cursor on B at position 2.
        --position_;
    } else {
        gone->prev->next = gone->next;
        gone->next->prev = gone->prev;
        current_ = gone->next; // keeps the position of the removed element
        --count_;
    }
    release(gone);
    return element;
}

// A stored null also gives nullptr; only error_ tells the cases apart, and success does not reset
// it.
void* LinkedList::currentData() {
    if (!last_) {
        error_ = kListEmpty;
        return nullptr;
    }
    return current_->data;
}

// Neither element is released, even by an owning list: the one handed back becomes the caller's.
void* LinkedList::replaceCurrent(void* element) {
    if (!last_) {
        error_ = kListEmpty;
        return nullptr;
    }
    void* previous = current_->data;
    current_->data = element;
    return previous;
}

std::int16_t LinkedList::toNext() {
    // Without this test the ring would lead from the last element back to the first. An empty list
    // has 0 >= 0 and stops here too, before current_ is used.
    if (position_ >= count_) return kListNoNeighbour;
    current_ = current_->next;
    ++position_;
    return kListOk;
}

std::int16_t LinkedList::toPrevious() {
    if (position_ < 2) return kListNoNeighbour;
    current_ = current_->prev;
    --position_;
    return kListOk;
}

std::int16_t LinkedList::toFirst() {
    if (count_ == 0) return kListEmpty;
    current_ = last_->next;
    position_ = 1;
    return kListOk;
}

std::int16_t LinkedList::toLast() {
    if (count_ == 0) return kListEmpty;
    current_ = last_;
    position_ = count_;
    return kListOk;
}

// ListIterator

ListIterator::ListIterator(LinkedList& list, bool atCursor)
    : list_(&list), position_(0), node_(nullptr) {
    // An iterator left on no element can still be placed by toFirst or toLast once the list has
    // elements.
    if (!list.last_) return;
    if (atCursor) {
        position_ = list.position_;
        node_ = list.current_;
    } else {
        position_ = 1;
        node_ = list.last_->next;
    }
}

std::int16_t ListIterator::toNext() {
    if (!node_ || position_ >= list_->count_) return kListNoNeighbour;
    node_ = node_->next;
    ++position_;
    return kListOk;
}

std::int16_t ListIterator::toPrevious() {
    if (!node_ || position_ < 2) return kListNoNeighbour;
    node_ = node_->prev;
    --position_;
    return kListOk;
}

std::int16_t ListIterator::toFirst() {
    if (list_->count_ == 0) return kListEmpty;
    node_ = list_->last_->next;
    position_ = 1;
    return kListOk;
}

std::int16_t ListIterator::toLast() {
    if (list_->count_ == 0) return kListEmpty;
    node_ = list_->last_;
    position_ = list_->count_;
    return kListOk;
}

void* ListIterator::data() {
    // The count also catches an iterator whose node_ is still set although the list has since been
    // emptied.
    if (!node_ || list_->count_ == 0) {
        list_->error_ = kListEmpty;
        return nullptr;
    }
    return node_->data;
}

void* ListIterator::replace(void* element) {
    if (!node_ || list_->count_ == 0) {
        list_->error_ = kListEmpty;
        return nullptr;
    }
    void* previous = node_->data;
    node_->data = element;
    return previous;
}

// SingleLinkedList

SingleLinkedList::SingleLinkedList(void* element, bool ownsData) : ownsData_(ownsData) {
    // Calling newNode rather than pushFront lets a failure be recorded as 8 instead of -1.
    SingleListNode* node = newNode(element);
    if (!node) {
        error_ = kListOutOfMemory;
        return;
    }
    node->next = node;
    last_ = node;
}

// The next link is left unset; each caller must set it.
SingleListNode* SingleLinkedList::newNode(void* element) {
    auto* node = static_cast<SingleListNode*>(allocate(sizeof(SingleListNode)));
    if (node) node->data = element;
    return node;
}

std::int16_t SingleLinkedList::pushFront(void* element) {
    SingleListNode* node = newNode(element);
    if (!node) return kListPushFailed;
    if (!last_) {
        node->next = node;
        last_ = node;
    } else {
        node->next = last_->next;
        last_->next = node;
    }
    return kListOk;
}

std::int16_t SingleLinkedList::append(void* element) {
    std::int16_t result = pushFront(element);
    // With A B, pushFront makes the ring X A B; moving last_ from B to X turns the order into A B
    // X.
    if (result == kListOk) last_ = last_->next; // the new first node becomes the last
    return result;
}

void* SingleLinkedList::popFront() {
    if (!last_) {
        error_ = kListPopEmpty;
        return nullptr;
    }
    SingleListNode* first = last_->next;
    // A lone node points to itself, so the ring becomes empty instead of being relinked.
    if (first == last_) {
        last_ = nullptr;
    } else {
        last_->next = first->next;
    }
    void* element = first->data;
    release(first);
    return element;
}

void SingleLinkedList::clear() {
    if (!last_) return;
    SingleListNode* node = last_->next;
    last_->next = nullptr; // ends the walk at the old last node
    while (node) {
        SingleListNode* next = node->next;
        if (ownsData_) release(node->data);
        release(node);
        node = next;
    }
    // A second call, such as the destructor's after an explicit clear, then returns at once.
    last_ = nullptr;
}

// The cursor's node must still be in the list, since its next link is read. A null element also
// returns nullptr, but only the end leaves the cursor null.
void* SingleLinkedList::step(Cursor& cursor) const {
    if (!last_ || cursor == last_) {
        cursor = nullptr;
        return nullptr;
    }
    cursor = cursor ? cursor->next : last_->next;
    return cursor->data;
}

} // namespace vlm
