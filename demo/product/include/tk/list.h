// list.h - doubly linked list of the container toolkit
#ifndef __TK_LIST_H
#define __TK_LIST_H

template <class T> class TkList {
public:
    TkList();
    ~TkList();
    void append(const T &item);
    int count() const { return items; }
private:
    struct Node { Node *next, *previous; T item; };
    Node *head;
    int items;
};

#endif
