// list.cpp - out-of-line parts of TkList
#include <tk/list.h>

template <class T> TkList<T>::TkList() : head(0), items(0) {}

template <class T> void TkList<T>::append(const T &item)
{
    Node *node = new Node;
    node->item = item;
    node->next = head;
    head = node;
    ++items;
}
