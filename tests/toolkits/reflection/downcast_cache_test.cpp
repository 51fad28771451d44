#include "toolkits/reflection/downcast_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace Malvor {
namespace {

struct Root {
  virtual ~Root() {}
  int rootData = 0;
};
struct Item : Root {
  int itemData = 1;
};
struct Line : Item {};
struct Other : Root {};
// The root part does not start the object here, so the Item part lies at
// another offset from it than in Line.
struct Padding {
  virtual ~Padding() {}
  double padding[3] = {};
};
struct Shifted : Padding, Item {};

template <int N>
struct Numbered : Item {};

TEST(DowncastCache, AnswersAsTheRunTimeCastDoesAgainAndAgain) {
  Nev::DowncastCache<Root, Item> cache;
  Line line;
  Other other;
  Shifted shifted;
  Item item;
  Root* const objects[] = {&line, &other, &shifted, &item};
  for (int round = 0; round < 3; ++round) {
    for (Root* object : objects) EXPECT_EQ(cache.cast(object), dynamic_cast<Item*>(object));
  }
  EXPECT_EQ(cache.cast(nullptr), nullptr);
  EXPECT_NE(static_cast<void*>(static_cast<Root*>(&shifted)), static_cast<void*>(&shifted));
  EXPECT_EQ(cache.cast(static_cast<Root*>(&shifted))->itemData, 1);
  // A second object of a class seen before gets its own address.
  Shifted another;
  EXPECT_EQ(cache.cast(static_cast<Root*>(&another)), static_cast<Item*>(&another));
}

// More classes than the table holds: the ones beyond it are still cast right.
template <int... N>
std::vector<std::unique_ptr<Root>> makeMany(std::integer_sequence<int, N...>) {
  std::vector<std::unique_ptr<Root>> objects;
  (objects.push_back(std::make_unique<Numbered<N>>()), ...);
  return objects;
}

TEST(DowncastCache, ManyClassesOnSeveralThreads) {
  const std::vector<std::unique_ptr<Root>> objects = makeMany(std::make_integer_sequence<int, 100>());
  Nev::DowncastCache<Root, Item> cache;
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round)
        for (const auto& object : objects)
          if (cache.cast(object.get()) != dynamic_cast<Item*>(object.get())) ++wrong[size_t(t)];
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int count : wrong) EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace Malvor
