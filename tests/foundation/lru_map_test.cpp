/*
 * Exercises an LRU map that owns heap-allocated keys and values, covering eviction order,
 * replacement, index growth and zero capacity. Key and Value count their live instances in two
 * globals, so a leak or a double delete leaves a nonzero count. The map is a local of the test
 * body, so its destructor has run by the time the fixture checks the counts in TearDown.
 */
#include "foundation/lru_map.h"

#include <gtest/gtest.h>

namespace Malvor {
namespace {

int liveKeys = 0;
int liveValues = 0;

struct Key {
  explicit Key(int n) : n(n) { ++liveKeys; }
  ~Key() { --liveKeys; }
  uint32 hash() const { return uint32(n % 3); }  // few buckets: chains get exercised
  bool operator==(const Key& o) const { return n == o.n; }
  int n;
};

struct Value {
  explicit Value(int v) : v(v) { ++liveValues; }
  ~Value() { --liveValues; }
  int v;
};

using Map = Structures::LRUMap<Key, Value, Core::TReferenceDelete<Key>, Core::TReferenceDelete<Value>>;

class LRUMapTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(liveKeys, 0);
    EXPECT_EQ(liveValues, 0);
  }
  // The temporary key is gone when the statement ends, so liveKeys stays balanced. The lookup also
  // counts as a use: asking for an entry moves it away from eviction.
  static bool holds(Map& map, int n) { return map.lookup(Key(n)) != nullptr; }
};

TEST_F(LRUMapTest, FullMapEvictsTheLeastRecentlyUsedAndDeletesIt) {
  Map map(3);
  for (int i = 0; i < 3; ++i) map.insert(new Key(i), new Value(i * 10));
  map.insert(new Key(3), new Value(30));
  EXPECT_EQ(map.count(), 3u);
  EXPECT_EQ(liveKeys, 3);
  EXPECT_EQ(liveValues, 3);
  EXPECT_FALSE(holds(map, 0));
  EXPECT_TRUE(holds(map, 1));
  EXPECT_TRUE(holds(map, 2));
  EXPECT_EQ(map.lookup(Key(3))->v, 30);
}

TEST_F(LRUMapTest, LookupProtectsAnEntryFromTheNextEviction) {
  Map map(3);
  for (int i = 0; i < 3; ++i) map.insert(new Key(i), new Value(i));
  ASSERT_TRUE(holds(map, 0));
  map.insert(new Key(3), new Value(3));
  EXPECT_TRUE(holds(map, 0));
  EXPECT_FALSE(holds(map, 1));
}

TEST_F(LRUMapTest, InsertingAPresentKeyReplacesTheValueAndKeepsOneEntry) {
  Map map(2);
  map.insert(new Key(7), new Value(1));
  map.insert(new Key(8), new Value(2));
  // Three keys and three values have been allocated by now; the map has to delete one key 7 and
  // the value 1 for the counts to read two.
  map.insert(new Key(7), new Value(3));
  EXPECT_EQ(map.count(), 2u);
  EXPECT_EQ(liveKeys, 2);
  EXPECT_EQ(liveValues, 2);
  // The replacement made 7 the most recently used: 8 goes next.
  map.insert(new Key(9), new Value(4));
  EXPECT_EQ(map.lookup(Key(7))->v, 3);
  EXPECT_FALSE(holds(map, 8));
}

TEST_F(LRUMapTest, ManyEntriesGrowTheIndexAndStayFindable) {
  Map map(100);
  for (int i = 0; i < 250; ++i) map.insert(new Key(i), new Value(i));
  EXPECT_EQ(map.count(), 100u);
  // With no lookup in between, 250 inserts into 100 places evict the oldest 150, keys 0 to 149.
  for (int i = 0; i < 150; ++i) EXPECT_FALSE(holds(map, i)) << i;
  for (int i = 150; i < 250; ++i) EXPECT_EQ(map.lookup(Key(i))->v, i);
}

TEST_F(LRUMapTest, CapacityZeroKeepsNothingAndLeaksNothing) {
  Map map(0);
  map.insert(new Key(1), new Value(1));
  EXPECT_EQ(map.count(), 0u);
  EXPECT_FALSE(holds(map, 1));
}

}  // namespace
}  // namespace Malvor
