// What the singly and the doubly linked list share: a chain of nodes from
// head to tail, searched from the head. Each list adds its own linking
// (add, removeAt) and iterator.
#pragma once

#include "foundation/tcontainer.h"

namespace Malvor {

template <class T, class NodeType>
class TLinkedNodes : public TContainer<T> {
 public:
  using Node = NodeType;

  TLinkedNodes() : head(nullptr), tail(nullptr) {}
  ~TLinkedNodes() override { removeAll(); }

  uint32 count() override { return this->totalElements; }
  using TContainer<T>::remove;

  bool remove(const T& element) override {
    int32 i = 0;
    for (Node* n = head; n; n = n->next, ++i)
      if (TEquality<T>::equal(n->element, element)) return this->removeAt(i);
    return false;
  }
  void removeAll() override {
    while (head) {
      Node* next = head->next;
      delete head;
      head = next;
    }
    tail = nullptr;
    this->totalElements = 0;
  }
  T& at(int32 index) override {
    if (index < 0) return this->nullElement;
    Node* n = head;
    for (int32 i = 0; n && i < index; ++i) n = n->next;
    return n ? n->element : this->nullElement;
  }
  T& lookup(const T& element) override {
    for (Node* n = head; n; n = n->next)
      if (TEquality<T>::equal(n->element, element)) return n->element;
    return this->nullElement;
  }
  bool contains(const T& element) override { return &lookup(element) != &this->nullElement; }
  uint32 occurrences(const T& element) override {
    uint32 k = 0;
    for (Node* n = head; n; n = n->next)
      if (TEquality<T>::equal(n->element, element)) ++k;
    return k;
  }

  Node* firstNode() const { return head; }
  Node* lastNode() const { return tail; }

 protected:
  Node* head;
  Node* tail;
};

}  // namespace Malvor
