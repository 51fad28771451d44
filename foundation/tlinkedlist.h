// The foundation's singly linked list and the stack built on it.
#pragma once

#include "foundation/tlinkednodes.h"

namespace Malvor {

template <class T>
struct TLinkedListNode {
  explicit TLinkedListNode(const T& element) : next(nullptr), element(element) {}
  TLinkedListNode* next;
  T element;
};

template <class T>
class TLinkedList : public TLinkedNodes<T, TLinkedListNode<T>> {
 public:
  using Node = TLinkedListNode<T>;

  TContainer<T>* newInstance() override { return new (std::nothrow) TLinkedList<T>(); }
  using TLinkedNodes<T, Node>::remove;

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
  TIterator<T>* newIterator() override;

 protected:
  using TLinkedNodes<T, Node>::head;
  using TLinkedNodes<T, Node>::tail;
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
