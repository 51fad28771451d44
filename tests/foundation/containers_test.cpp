/*
 * Exercises the array, linked lists, stack and dictionary through their shared container and
 * iterator operations. Misses are checked by address against nullValue(), because a null element
 * such as 0 can equal a stored one. Reference-counted elements show when a container takes and
 * drops ownership, and the two list classes run through one common template.
 */
#include "foundation/fvariant.h"
#include "foundation/tarray.h"
#include "foundation/tdictionary.h"
#include "foundation/tdlinkedlist.h"
#include "foundation/tlinkedlist.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Malvor;

namespace {

// An object with nothing but a reference count, so that a test can read how many references the
// containers hold.
class Counted : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<FUnknown>> {};

// Collects the elements in iteration order. newIterator() hands over ownership, hence the
// unique_ptr.
template <class T>
std::vector<T> walk(TContainer<T>& c) {
  std::vector<T> out;
  std::unique_ptr<TIterator<T>> it(c.newIterator());
  while (!it->done()) out.push_back(it->next());
  return out;
}

TEST(TArray, GrowsInStepsOfTen) {
  TArray<int> a;
  EXPECT_EQ(a.total(), 0u);
  // Storage comes with the first element, and the eleventh adds another ten slots.
  a.add(1);
  EXPECT_EQ(a.total(), 10u);
  for (int i = 2; i <= 10; ++i) a.add(i);
  EXPECT_EQ(a.total(), 10u);
  a.add(11);
  EXPECT_EQ(a.total(), 20u);
  EXPECT_EQ(a.count(), 11u);
}

TEST(TArray, DoublingAndRefusedGrowth) {
  TArray<int> a;
  a.setDelta(TArray<int>::kDoubling);
  std::vector<uint32> capacities;
  for (int i = 0; i < 21; ++i) {
    a.add(i);
    if (capacities.empty() || capacities.back() != a.total()) capacities.push_back(a.total());
  }
  // The first block has ten slots; the 11th element doubles it to 20 and the 21st to 40.
  EXPECT_EQ(capacities, (std::vector<uint32>{10, 20, 40}));
  // A step of 0, or a negative one such as -2, refuses growth, so even the first add fails and
  // nothing is stored.
  TArray<int> fixed;
  fixed.setDelta(0);
  EXPECT_FALSE(fixed.add(1));
  EXPECT_EQ(fixed.count(), 0u);
  fixed.setDelta(-2);
  EXPECT_FALSE(fixed.add(1));
}

TEST(TArray, InsertRemoveAndSearch) {
  TArray<int> a;
  for (int i : {1, 2, 4}) a.add(i);
  EXPECT_TRUE(a.insertAt(2, 3));
  EXPECT_TRUE(a.insertAt(0, 0));
  // An index equal to the count appends. With six elements stored, 7 would leave a gap and is
  // refused.
  EXPECT_TRUE(a.insertAt(5, 5));
  EXPECT_FALSE(a.insertAt(7, 9));
  EXPECT_FALSE(a.insertAt(-1, 9));
  EXPECT_EQ(walk<int>(a), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(a.at(-1), 0);
  // The value 0 is also a real element here, so only the address proves that this is the null
  // element.
  EXPECT_EQ(&a.at(-1), &a.nullValue());
  EXPECT_EQ(&a.at(6), &a.nullValue());
  EXPECT_EQ(a.indexOf(3), 3);
  EXPECT_EQ(a.indexOf(9), -1);
  EXPECT_TRUE(a.contains(5));
  EXPECT_EQ(&a.lookup(9), &a.nullValue());
  a.add(3);
  EXPECT_EQ(a.occurrences(3), 2u);
  // Only the first of the two equal elements goes; the 3 at the end stays.
  EXPECT_TRUE(a.remove(3));
  EXPECT_EQ(walk<int>(a), (std::vector<int>{0, 1, 2, 4, 5, 3}));
  EXPECT_FALSE(a.remove(9));
  EXPECT_TRUE(a.removeAt(0));
  // Five elements are left, so index 5 is one past the last.
  EXPECT_FALSE(a.removeAt(5));
  EXPECT_EQ(walk<int>(a), (std::vector<int>{1, 2, 4, 5, 3}));
  a.removeAll();
  EXPECT_EQ(a.count(), 0u);
  // Emptying the array keeps its storage for reuse.
  EXPECT_EQ(a.total(), 10u);
  EXPECT_TRUE(a.isEmpty());
}

TEST(TArray, InsertingOwnElementWhileGrowing) {
  TArray<String> a;
  for (int i = 0; i < 10; ++i) a.add(String(std::to_string(i).c_str()));
  ASSERT_EQ(a.total(), 10u);
  // Full: the array grows, and the element is read before its block goes.
  EXPECT_TRUE(a.add(a.at(9)));
  EXPECT_TRUE(a.insertAt(0, a.at(10)));
  // Not full: the element lives in a slot that the shift overwrites.
  EXPECT_TRUE(a.insertAt(1, a.at(2)));
  // The steps give 0..9,9, then 9,0,1..9,9, then 9,1,0,1..9,9. A reference read after the shift
  // would put the wrong text in slot 1.
  ASSERT_EQ(a.count(), 13u);
  EXPECT_STREQ(a.at(0).narrowText(), "9");
  EXPECT_STREQ(a.at(1).narrowText(), "1");
  EXPECT_STREQ(a.at(2).narrowText(), "0");
  EXPECT_STREQ(a.at(3).narrowText(), "1");
  EXPECT_STREQ(a.at(12).narrowText(), "9");
}

TEST(TArray, OwningElementsAreReleased) {
  IPtr<Counted> object(new Counted());
  {
    TArray<IPtr<Counted>> a;
    a.add(object);
    a.add(object);
    // One reference for the local pointer and one for each slot.
    EXPECT_EQ(object->referenceCount(), 3);
    EXPECT_TRUE(a.remove(object));
    EXPECT_EQ(object->referenceCount(), 2);
    a.add(object);
    a.removeAll();
    EXPECT_EQ(object->referenceCount(), 1);
    // Left in the array on purpose: its destructor has to release this reference.
    a.add(object);
  }
  EXPECT_EQ(object->referenceCount(), 1);
}

TEST(TArray, VariantStringIsFreedOnRemove) {
  TArray<FVariant> a;
  a.add(FVariant("text"));
  ASSERT_TRUE(a.at(0).isOwner());
  EXPECT_TRUE(a.removeAt(0));
  EXPECT_EQ(a.count(), 0u);
  // The freed slot holds the null variant again.
  std::unique_ptr<TIterator<FVariant>> it(a.newIterator());
  EXPECT_TRUE(it->done());
}

TEST(TArray, StringsCompareCaseSensitively) {
  TArray<String> a;
  a.add(String("Name"));
  EXPECT_EQ(a.indexOf(String("Name")), 0);
  // Narrow and wide strings with the same text compare equal.
  EXPECT_EQ(a.indexOf(String(L"Name")), 0);
  EXPECT_EQ(a.indexOf(String("name")), -1);
}

TEST(TArrayIterator, WalksBothWays) {
  TArray<int> a;
  for (int i : {10, 20, 30}) a.add(i);
  std::unique_ptr<TIterator<int>> it(a.newIterator());
  EXPECT_EQ(it->current(), 10);
  // next() returns the current element and then moves on; previous() does the same towards the
  // front.
  EXPECT_EQ(it->next(), 10);
  EXPECT_EQ(it->current(), 20);
  EXPECT_EQ(it->next(), 20);
  EXPECT_EQ(it->next(), 30);
  EXPECT_TRUE(it->done());
  // Stepping past either end answers the null element and leaves the iterator done, until first()
  // or last() places it again.
  EXPECT_EQ(&it->next(), &a.nullValue());
  EXPECT_TRUE(it->done());
  it->last();
  EXPECT_EQ(it->previous(), 30);
  EXPECT_EQ(it->previous(), 20);
  EXPECT_EQ(it->previous(), 10);
  EXPECT_TRUE(it->done());
  EXPECT_EQ(&it->previous(), &a.nullValue());
  it->first();
  EXPECT_FALSE(it->done());
}

TEST(TContainer, RemoveThroughADoneIteratorRemovesNothing) {
  TArray<int> a;
  a.add(0);
  a.add(1);
  std::unique_ptr<TIterator<int>> it(a.newIterator());
  it->last();
  it->next();
  ASSERT_TRUE(it->done());
  // A done iterator stands on the null element, whose value 0 equals the first element. Removal by
  // value alone would delete that one.
  EXPECT_FALSE(a.remove(*it));
  EXPECT_EQ(a.count(), 2u);
  it->first();
  it->next();
  EXPECT_TRUE(a.remove(*it));
  EXPECT_EQ(walk<int>(a), (std::vector<int>{0}));
}

// Runs the same sequence on either list class; the removals at the end, middle and front each
// relink the nodes differently.
template <class List>
void checkList() {
  List l;
  EXPECT_TRUE(l.isEmpty());
  for (int i : {1, 2, 3, 4}) EXPECT_TRUE(l.add(i));
  EXPECT_EQ(l.count(), 4u);
  // A list has no spare slots, so its capacity is its count.
  EXPECT_EQ(l.total(), 4u);
  EXPECT_EQ(l.at(2), 3);
  EXPECT_EQ(&l.at(4), &l.nullValue());
  EXPECT_EQ(&l.at(-1), &l.nullValue());
  EXPECT_TRUE(l.contains(4));
  EXPECT_FALSE(l.contains(7));
  EXPECT_EQ(&l.lookup(7), &l.nullValue());
  EXPECT_TRUE(l.removeAt(3));  // last
  EXPECT_TRUE(l.add(5));       // the tail was kept right
  EXPECT_TRUE(l.removeAt(1));  // middle
  EXPECT_TRUE(l.removeAt(0));  // first
  EXPECT_FALSE(l.removeAt(2));
  // From 1,2,3,4 the steps give 1,2,3, then 1,2,3,5, then 1,3,5 and finally 3,5; index 2 is then
  // out of range.
  EXPECT_EQ(walk<int>(l), (std::vector<int>{3, 5}));
  l.add(3);
  EXPECT_EQ(l.occurrences(3), 2u);
  EXPECT_TRUE(l.remove(3));
  EXPECT_FALSE(l.remove(9));
  EXPECT_EQ(walk<int>(l), (std::vector<int>{5, 3}));
  std::unique_ptr<TIterator<int>> it(l.newIterator());
  it->last();
  EXPECT_EQ(it->previous(), 3);
  EXPECT_EQ(it->previous(), 5);
  EXPECT_TRUE(it->done());
  EXPECT_EQ(&it->next(), &l.nullValue());
  l.removeAll();
  EXPECT_EQ(l.count(), 0u);
  // Adding after removeAll() works only if the list's ends were reset along with the nodes.
  EXPECT_TRUE(l.add(8));
  EXPECT_EQ(walk<int>(l), (std::vector<int>{8}));
  // The caller owns the new container, which has the same kind but none of the elements.
  std::unique_ptr<TContainer<int>> other(l.newInstance());
  EXPECT_TRUE(other->isEmpty());
}

TEST(TLinkedList, Operations) { checkList<TLinkedList<int>>(); }
TEST(TDLinkedList, Operations) { checkList<TDLinkedList<int>>(); }

TEST(TLinkedList, ReleasesOwnedElements) {
  IPtr<Counted> object(new Counted());
  {
    TLinkedList<IPtr<Counted>> l;
    TDLinkedList<IPtr<Counted>> d;
    l.add(object);
    d.add(object);
    d.add(object);
    // The local pointer, one node in the first list and two in the second.
    EXPECT_EQ(object->referenceCount(), 4);
  }
  EXPECT_EQ(object->referenceCount(), 1);
}

TEST(TStack, PushPopTop) {
  TStack<String> s;
  s.push(String("a"));
  s.push(String("b"));
  EXPECT_STREQ(s.top().narrowText(), "b");
  EXPECT_STREQ(s.pop().narrowText(), "b");
  EXPECT_STREQ(s.pop().narrowText(), "a");
  EXPECT_TRUE(s.isEmpty());
  // An empty stack answers the null element.
  EXPECT_TRUE(s.pop().isEmpty());
  EXPECT_EQ(&s.top(), &s.nullValue());
  s.push(String("c"));
  s.add(String("d"));  // added at the bottom: the tail was set by push
  EXPECT_STREQ(s.pop().narrowText(), "c");
  EXPECT_STREQ(s.pop().narrowText(), "d");
}

// Has no operator==, so the containers must still compile for it and treat no two elements as
// equal.
struct State {
  int depth;
};

TEST(TStack, ElementsWithoutEqualityAreNeverFound) {
  TStack<State> s;
  s.push(State{1});
  EXPECT_FALSE(s.remove(State{1}));
  EXPECT_FALSE(s.contains(State{1}));
  EXPECT_EQ(s.occurrences(State{1}), 0u);
  EXPECT_EQ(&s.lookup(State{1}), &s.nullValue());
  // Popping needs no comparison and still returns the stored element.
  EXPECT_EQ(s.pop().depth, 1);
}

using CreateFunc = int (*)();
int createOne() { return 1; }
int createTwo() { return 2; }

TEST(TDictionary, LooksUpByKey) {
  TDictionary<String, CreateFunc> d;
  d.add(TAssociation<String, CreateFunc>(String("One"), createOne));
  d.add(TAssociation<String, CreateFunc>(String("Two"), createTwo));
  // The search association carries only a key: equality looks at the key and ignores the value.
  auto& found = d.lookup(TAssociation<String, CreateFunc>(String("Two")));
  ASSERT_NE(found.value, nullptr);
  EXPECT_EQ(found.value(), 2);
  // Keys are case-sensitive, so this one misses and gets the null association with an empty key
  // and a null function.
  auto& absent = d.lookup(TAssociation<String, CreateFunc>(String("two")));
  EXPECT_EQ(&absent, &d.nullValue());
  EXPECT_TRUE(absent.key.isEmpty());
  EXPECT_EQ(absent.value, nullptr);
  EXPECT_EQ(d.at(0).value, createOne);
  EXPECT_TRUE(d.remove(TAssociation<String, CreateFunc>(String("One"))));
  EXPECT_EQ(d.count(), 1u);
}

}  // namespace
