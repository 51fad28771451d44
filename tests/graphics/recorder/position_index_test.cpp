// The index that finds a resource's position in its table: every object
// noted is found at its position, null included, whatever the addresses
// look like; objects taken out are gone and the others still found; a failed
// growth leaves the index as it was.
#include "graphics/recorder/position_index.h"
#include "tests/support/heap_control.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics::Recorder;
using namespace Malvor::TestSupport;

namespace {

// A table of addresses as the recorder keeps one, with its index; a map is
// the reference for what the index must answer.
struct Table {
  std::vector<const void*> objects;
  PositionIndex index;

  auto keys() const {
    return [this](uint64 position) { return objects[size_t(position)]; };
  }
  bool add(const void* object) {
    objects.push_back(object);
    if (index.insert(object, objects.size() - 1, keys())) return true;
    objects.pop_back();
    return false;
  }
  void dropLast() {
    index.erase(objects.back(), keys());
    objects.pop_back();
  }
  uint64 find(const void* object) const { return index.find(object, keys()); }
};

const void* address(uintptr_t value) { return reinterpret_cast<const void*>(value); }

// Address patterns an index could handle badly: neighbours as a heap hands
// them out, strides of large powers of two (equal low bits), addresses that
// differ only in their top bits, objects packed eight bytes apart, random
// ones and a mix of near and far.
std::vector<std::vector<const void*>> addressPatterns() {
  std::vector<std::vector<const void*>> patterns(6);
  std::mt19937_64 random(34);
  for (uintptr_t i = 0; i < 20000; ++i) {
    patterns[0].push_back(address(0x10000000 + i * 48));
    patterns[1].push_back(address(0x20000000 + i * (uintptr_t(1) << 20)));
    patterns[2].push_back(address(uintptr_t(0x10) + (i << 44)));
    patterns[3].push_back(address(0x30000000 + i * 8));
    patterns[4].push_back(address(uintptr_t(random()) & ~uintptr_t(15)));
    patterns[5].push_back(address(0x40000000 + (i % 2 ? i * 16 : i * (uintptr_t(1) << 24))));
  }
  return patterns;
}

}  // namespace

TEST(PositionIndex, FindsEveryObjectAtItsPositionAndNothingElse) {
  int pattern = 0;
  for (const std::vector<const void*>& addresses : addressPatterns()) {
    SCOPED_TRACE(pattern++);
    Table table;
    EXPECT_EQ(table.find(nullptr), PositionIndex::kNotFound);
    ASSERT_TRUE(table.add(nullptr));
    for (const void* object : addresses) ASSERT_TRUE(table.add(object));
    EXPECT_EQ(table.find(nullptr), 0u);
    for (size_t i = 0; i < addresses.size(); ++i) ASSERT_EQ(table.find(addresses[i]), i + 1) << i;
    EXPECT_EQ(table.find(address(0x8)), PositionIndex::kNotFound);
    EXPECT_EQ(table.find(address(uintptr_t(0xFFFFFFFFFFFFFFF0ull))), PositionIndex::kNotFound);
  }
}

TEST(PositionIndex, ObjectsTakenOutAreGoneAndTheRestStayFound) {
  // Random interning and undoing, as failed commands take back what they
  // interned, checked against a map after every step.
  int pattern = 0;
  for (const std::vector<const void*>& addresses : addressPatterns()) {
    SCOPED_TRACE(pattern++);
    std::mt19937 random(7);
    Table table;
    std::map<const void*, uint64> expected;
    size_t next = 0;
    for (int step = 0; step < 6000; ++step) {
      if (!table.objects.empty() && random() % 3 == 0) {
        const int drop = 1 + int(random() % 4);
        for (int i = 0; i < drop && !table.objects.empty(); ++i) {
          expected.erase(table.objects.back());
          table.dropLast();
        }
      } else {
        const void* object = addresses[next++ % addresses.size()];
        if (expected.count(object)) continue;
        ASSERT_TRUE(table.add(object));
        expected[object] = table.objects.size() - 1;
      }
      if (step % 50 == 0 || step > 5900) {
        for (const auto& [object, position] : expected) ASSERT_EQ(table.find(object), position);
        for (size_t i = 0; i < 64; ++i) {
          const void* other = addresses[(next + i) % addresses.size()];
          if (!expected.count(other)) ASSERT_EQ(table.find(other), PositionIndex::kNotFound);
        }
      }
    }
  }
}

TEST(PositionIndex, ClearingForgetsEverythingAndTheIndexFillsAgain) {
  Table table;
  for (uintptr_t i = 1; i <= 1000; ++i) ASSERT_TRUE(table.add(address(i * 64)));
  table.index.clear();
  table.objects.clear();
  for (uintptr_t i = 1; i <= 1000; ++i) ASSERT_EQ(table.find(address(i * 64)), PositionIndex::kNotFound);
  ASSERT_TRUE(table.add(address(64 * 500)));
  EXPECT_EQ(table.find(address(64 * 500)), 0u);
}

TEST(PositionIndex, AGrowthThatCannotBeMadeLeavesTheIndexAsItWas) {
  Table table;
  // Only the index allocates in the loop.
  table.objects.reserve(200);
  int failed = 0;
  for (uintptr_t i = 1; i <= 200; ++i) {
    FailingAllocation failing(0);
    if (!table.add(address(i * 32))) {
      ++failed;
      ASSERT_EQ(table.objects.size(), i - 1);
      FailingAllocation none(-1);
      ASSERT_TRUE(table.add(address(i * 32)));
    }
    ASSERT_EQ(table.objects.size(), i);
  }
  // 200 entries take growths at 0, 12, 24, 48, 96 and 192.
  EXPECT_EQ(failed, 6);
  for (uintptr_t i = 1; i <= 200; ++i) ASSERT_EQ(table.find(address(i * 32)), i - 1);
}

TEST(PositionIndex, GivesItsSlotsBack) {
  const int64 before = liveHeapBlocks();
  {
    Table table;
    for (uintptr_t i = 1; i <= 5000; ++i) ASSERT_TRUE(table.add(address(i * 16)));
    EXPECT_GT(liveHeapBlocks(), before);
  }
  EXPECT_EQ(liveHeapBlocks(), before);
}
