// The foundation's singly linked list and the stack built on it.
#pragma once

#include "foundation/tcontainer.h"

namespace Malvor {

template <class T>
struct TLinkedListNode {
  explicit TLinkedListNode(const T& element) : next(nullptr), element(element) {}
  TLinkedListNode* next;
  T element;
};

template <class T>
class TLinkedList : public TContainer<T> {
 public:
  using Node = TLinkedListNode<T>;

  TLinkedList() : head(nullptr), tail(nullptr) {}
  ~TLinkedList() override { removeAll(); }

  TContainer<T>* newInstance() override { return new (std::nothrow) TLinkedList<T>(); }
  uint32 count() override { return this->totalElements; }
  using TContainer<T>::remove;

  // Appends a copy after the last element.
  bool add(const T& element) override {
    Node* node = new (std::nothrow) Node(element);
    if (!node) return false;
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
    Node* before = nullptr;
    Node* node = head;
    for (int32 i = 0; i < index && node; ++i) {
      before = node;
      node = node->next;
    }
    if (!node) return false;
    (before ? before->next : head) = node->next;
    if (tail == node) tail = before;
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
class TLinkedListIterator : public TIterator<T> {
 public:
  explicit TLinkedListIterator(TLinkedList<T>* list) : list(list), node(list->firstNode()) {}
  bool done() override { return node == nullptr; }
  T& next() override {
    if (!node) return list->nullValue();
    T& e = node->element;
    node = node->next;
    return e;
  }
  // A singly linked node knows no predecessor: it is found from the head.
  T& previous() override {
    if (!node) return list->nullValue();
    T& e = node->element;
    auto* before = list->firstNode();
    if (before == node) {
      node = nullptr;
    } else {
      while (before && before->next != node) before = before->next;
      node = before;
    }
    return e;
  }
  T& current() override { return node ? node->element : list->nullValue(); }
  void first() override { node = list->firstNode(); }
  void last() override { node = list->lastNode(); }

 private:
  TLinkedList<T>* list;
  TLinkedListNode<T>* node;
};

template <class T>
TIterator<T>* TLinkedList<T>::newIterator() {
  return new (std::nothrow) TLinkedListIterator<T>(this);
}

// A stack whose top is the list's head.
template <class T>
class TStack : public TLinkedList<T> {
 public:
  using Node = TLinkedListNode<T>;

  TContainer<T>* newInstance() override { return new (std::nothrow) TStack<T>(); }

  // Puts a copy on top. False when out of memory.
  bool push(const T& element) {
    Node* node = new (std::nothrow) Node(element);
    if (!node) return false;
    node->next = this->head;
    this->head = node;
    if (!this->tail) this->tail = node;
    ++this->totalElements;
    return true;
  }
  // Takes the top element off; a copy of the null element when empty.
  T pop() {
    if (!this->head) return this->nullElement;
    T element(this->head->element);
    this->removeAt(0);
    return element;
  }
  // The top element; the null element when empty.
  T& top() { return this->head ? this->head->element : this->nullElement; }
};

}  // namespace Malvor
