/*
 * Checks that the mutex is recursive, that it excludes other threads, and that the thread id
 * helper agrees with Windows.
 */
#include "foundation/mutex.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

using namespace Malvor;

namespace {

TEST(Mutex, CreateAndDestroy) {
  std::unique_ptr<Threading::IMutex> m;
  Threading::Mutex::create(m);
  ASSERT_NE(m, nullptr);
  m->lock();
  m->lock();  // the owner may lock again
  m->unlock();
  m->unlock();
  Threading::Mutex::destroy(m);
  EXPECT_EQ(m, nullptr);
  // Destroying an already empty pointer must do nothing.
  Threading::Mutex::destroy(m);
  EXPECT_EQ(m, nullptr);
}

TEST(Mutex, ExcludesOtherThreads) {
  Threading::Mutex m;
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        std::lock_guard<Threading::Mutex> hold(m);
        // Splitting the increment into a read and a write widens the race: without exclusion,
        // updates would be lost and the total fall below 4 * 20000.
        int seen = counter;
        counter = seen + 1;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 80000);
}

TEST(Mutex, CurrentThreadId) {
  uint32 here = Threading::currentThreadId();
  EXPECT_EQ(here, uint32(GetCurrentThreadId()));
  uint32 there = 0;
  std::thread([&] { there = Threading::currentThreadId(); }).join();
  EXPECT_NE(there, here);
}

}  // namespace
