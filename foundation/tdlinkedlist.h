// The foundation's doubly linked list.
#pragma once

#include "foundation/tlinkednodes.h"

namespace Malvor {

// Both links start null; the list sets them when it takes the node in.
template <class T>
struct TDLinkedListNode {
  explicit TDLinkedListNode(const T& element) : next(nullptr), element(element), prev(nullptr) {}
  TDLinkedListNode* next;
  T element;
  TDLinkedListNode* prev;
};

template <class T>
class TDLinkedList : public TLinkedNodes<T, TDLinkedListNode<T>> {
 public:
  using Node = TDLinkedListNode<T>;

  TContainer<T>* newInstance() override { return new (std::nothrow) TDLinkedList<T>(); }
  using TLinkedNodes<T, Node>::remove;

  // Appends a copy after the last element.
  bool add(const T& element) override {
    Node* node = new (std::nothrow) Node(element);
    if (!node) return false;
    // On an empty list tail is null, which marks the node as the first one.
    node->prev = tail;
    if (tail)
      tail->next = node;
    else
      head = node;
    tail = node;
    ++this->totalElements;
    return true;
  }
  bool removeAt(int32 index) override {
    if (index < 0 || uint32(index) >= this->totalElements) return false;
    Node* node = head;
    for (int32 i = 0; i < index && node; ++i) node = node->next;
    if (!node) return false;
    (node->prev ? node->prev->next : head) = node->next;
    (node->next ? node->next->prev : tail) = node->prev;
    // The neighbours, or head and tail at the ends, already bypass the node; taking out the only
    // element has left both head and tail null.
    delete node;
    --this->totalElements;
    return true;
  }
  TIterator<T>* newIterator() override;

 protected:
  using TLinkedNodes<T, Node>::head;
  using TLinkedNodes<T, Node>::tail;
};

// Stands on a node, not between two: on a list A, B, next() answers A and moves to B, and
// previous() then answers B and moves back to A. The node it stands on must not be removed, since
// the iterator holds just its pointer.
template <class T>
class TDLinkedListIterator : public TIterator<T> {
 public:
  explicit TDLinkedListIterator(TDLinkedList<T>* list) : list(list), node(list->firstNode()) {}
  bool done() override { return node == nullptr; }
  T& next() override {
    // Past either end node is null and neither next() nor previous() can leave that state; first()
    // or last() sets the position again.
    if (!node) return list->nullValue();
    T& e = node->element;
    node = node->next;
    return e;
  }
  T& previous() override {
    if (!node) return list->nullValue();
    T& e = node->element;
    node = node->prev;
    return e;
  }
  T& current() override { return node ? node->element : list->nullValue(); }
  void first() override { node = list->firstNode(); }
  void last() override { node = list->lastNode(); }

 private:
  TDLinkedList<T>* list;
  TDLinkedListNode<T>* node;
};

template <class T>
TIterator<T>* TDLinkedList<T>::newIterator() {
  return new (std::nothrow) TDLinkedListIterator<T>(this);
}

}  // namespace Malvor
