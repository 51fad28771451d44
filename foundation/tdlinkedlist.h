// The foundation's doubly linked list.
#pragma once

#include "foundation/tcontainer.h"

namespace Malvor {

template <class T>
struct TDLinkedListNode {
  explicit TDLinkedListNode(const T& element) : next(nullptr), element(element), prev(nullptr) {}
  TDLinkedListNode* next;
  T element;
  TDLinkedListNode* prev;
};

template <class T>
class TDLinkedList : public TContainer<T> {
 public:
  using Node = TDLinkedListNode<T>;

  TDLinkedList() : head(nullptr), tail(nullptr) {}
  ~TDLinkedList() override { removeAll(); }

  TContainer<T>* newInstance() override { return new (std::nothrow) TDLinkedList<T>(); }
  uint32 count() override { return this->totalElements; }
  using TContainer<T>::remove;

  // Appends a copy after the last element.
  bool add(const T& element) override {
    Node* node = new (std::nothrow) Node(element);
    if (!node) return false;
    node->prev = tail;
    if (tail)
      tail->next = node;
    else
      head = node;
    tail = node;
    ++this->totalElements;
    return true;
  }
  bool remove(const T& element) override {
    int32 i = 0;
    for (Node* n = head; n; n = n->next, ++i)
      if (TEquality<T>::equal(n->element, element)) return removeAt(i);
    return false;
  }
  bool removeAt(int32 index) override {
    if (index < 0 || uint32(index) >= this->totalElements) return false;
    Node* node = head;
    for (int32 i = 0; i < index && node; ++i) node = node->next;
    if (!node) return false;
    (node->prev ? node->prev->next : head) = node->next;
    (node->next ? node->next->prev : tail) = node->prev;
    delete node;
    --this->totalElements;
    return true;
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
  TIterator<T>* newIterator() override;

  Node* firstNode() const { return head; }
  Node* lastNode() const { return tail; }

 protected:
  Node* head;
  Node* tail;
};

template <class T>
class TDLinkedListIterator : public TIterator<T> {
 public:
  explicit TDLinkedListIterator(TDLinkedList<T>* list) : list(list), node(list->firstNode()) {}
  bool done() override { return node == nullptr; }
  T& next() override {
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
