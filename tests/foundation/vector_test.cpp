/*
 * Checks a growable array: its capacity steps, the order of its elements, and what happens when an
 * argument is one of its own elements. Counted objects serve as elements, so each reference count
 * shows whether an element was copied, taken over or released. Capacity is compared with size in
 * bytes to be sure that the next insertion has to move the block.
 */
#include "foundation/vector.h"
#include "foundation/funknown.h"

#include <gtest/gtest.h>

using namespace Malvor;

namespace {

// Fixes the growth policy whose steps the tests expect.
template <class T>
using Vec = Structures::vector<T, Core::policy::buffer::grow_obj_fast>;

class Counted : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<FUnknown>> {};

TEST(StructuresVector, GrowthOfPointersRunsFourEightSixteen) {
  Vec<void*> v;
  EXPECT_EQ(v.data(), nullptr);
  EXPECT_EQ(v.capacityInBytes(), 0u);
  uint64 seen[5] = {};
  for (int i = 0; i < 17; ++i) {
    ASSERT_TRUE(v.push_back(reinterpret_cast<void*>(intptr_t(i))));
    // Samples are taken at the pushes that exceed the former capacity: the 1st, 5th, 9th and 17th.
    if (i == 0) seen[0] = v.capacityInBytes();
    if (i == 4) seen[1] = v.capacityInBytes();
    if (i == 8) seen[2] = v.capacityInBytes();
    if (i == 16) seen[3] = v.capacityInBytes();
  }
  // Four pointers of 8 bytes make 32. Each later step doubles: 8, 16 and 32 elements.
  EXPECT_EQ(seen[0], 32u);
  EXPECT_EQ(seen[1], 64u);
  EXPECT_EQ(seen[2], 128u);
  EXPECT_EQ(seen[3], 256u);
  EXPECT_EQ(v.sizeInBytes(), 17u * 8);
  EXPECT_EQ(v.count(), 17u);
}

TEST(StructuresVector, InsertEraseKeepOrder) {
  Vec<int> v;
  for (int i : {1, 2, 4}) v.push_back(i);
  ASSERT_TRUE(v.insert(2, 3));
  ASSERT_TRUE(v.insert(0, 0));
  // With five elements, index 6 would leave a gap and is refused.
  EXPECT_FALSE(v.insert(6, 9));
  ASSERT_EQ(v.count(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], i);
  ASSERT_TRUE(v.erase(1));
  // Four elements are left after the erase, so index 4 is already past the last one.
  EXPECT_FALSE(v.erase(4));
  EXPECT_EQ(v.count(), 4u);
  EXPECT_EQ(v[1], 2);
}

TEST(StructuresVector, AppendingOwnElementWhileGrowing) {
  Vec<IPtr<Counted>> v;
  IPtr<Counted> first(new Counted());
  v.push_back(first);
  for (int i = 0; i < 3; ++i) v.push_back(v[0]);
  // Now full (4 of 4): the next append must copy before the block moves.
  ASSERT_EQ(v.capacityInBytes(), v.sizeInBytes());
  ASSERT_TRUE(v.push_back(v[0]));
  // There is room now (5 of 8), so nothing is reallocated, but the argument itself shifts as the
  // elements make way.
  ASSERT_TRUE(v.insert(0, v[4]));
  EXPECT_EQ(v.count(), 6u);
  for (auto& p : v) EXPECT_EQ(p.get(), first.get());
  // Six elements and first itself hold the object.
  EXPECT_EQ(first->referenceCount(), 7);
  v.clear();
  EXPECT_EQ(first->referenceCount(), 1);
  // clear releases the elements and keeps the block of eight pointers.
  EXPECT_EQ(v.capacityInBytes(), 64u);
}

TEST(StructuresVector, InsertingAMovedElementTakesItOver) {
  Vec<IPtr<Counted>> v;
  IPtr<Counted> item(new Counted());
  IPtr<Counted> moved = item;
  ASSERT_TRUE(v.insert(0, std::move(moved)));
  EXPECT_EQ(moved.get(), nullptr);
  // The element took over the moved reference: item and the vector make 2, where a copy left in
  // moved would make 3.
  EXPECT_EQ(item->referenceCount(), 2);
  for (int i = 0; i < 3; ++i) v.push_back(item);
  // Full: one of the vector's own elements, given to take over while the
  // block moves, is copied instead and stays where it was.
  ASSERT_EQ(v.capacityInBytes(), v.sizeInBytes());
  ASSERT_TRUE(v.insert(0, std::move(v[3])));
  EXPECT_EQ(v.count(), 5u);
  for (auto& p : v) EXPECT_EQ(p.get(), item.get());
  EXPECT_EQ(item->referenceCount(), 6);
  // The refused insert keeps no reference. The temporary gives its own back, so the count stays 6.
  EXPECT_FALSE(v.insert(9, IPtr<Counted>(item)));
  EXPECT_EQ(item->referenceCount(), 6);
}

TEST(StructuresVector, ElementsAreReleasedOnDestruction) {
  IPtr<Counted> item(new Counted());
  {
    Vec<IPtr<Counted>> v;
    v.push_back(item);
    v.push_back(item);
    Vec<IPtr<Counted>> copy(v);
    // item, two elements and two copied elements hold one reference each.
    EXPECT_EQ(item->referenceCount(), 5);
    v.erase(0);
    EXPECT_EQ(item->referenceCount(), 4);
  }
  EXPECT_EQ(item->referenceCount(), 1);
}

TEST(StructuresVector, ResizeZeroFillsAndExactCapacity) {
  Vec<char> v;
  ASSERT_TRUE(v.resize(3));
  // Three chars are rounded up to the first step of four.
  EXPECT_EQ(v.capacityInBytes(), 4u);
  for (char c : v) EXPECT_EQ(c, 0);
  ASSERT_TRUE(v.setCapacityInBytes(40));
  EXPECT_EQ(v.capacityInBytes(), 40u);
  // Capacity cannot drop below the contents, so a request for 1 ends at the 3 bytes in use.
  ASSERT_TRUE(v.setCapacityInBytes(1));
  EXPECT_EQ(v.capacityInBytes(), 3u);
  EXPECT_FALSE(v.resize(UINT64_MAX));
  EXPECT_EQ(v.count(), 3u);
}

}  // namespace
