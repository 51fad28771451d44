/*
 * Exercises the shared counter that keeps a separate nesting count for each thread, first on one
 * thread and then on two at once. The instance outlives a test, so both tests bring their counts
 * back to zero, and the first one relies on starting there.
 */
#include "toolkits/reflection/threadusecounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Malvor;
using namespace Malvor::Nev;

TEST(ThreadUseCounter, NestedReadsCountUpAndTheEntryGoesAtZero) {
  ThreadUseCounter& counter = ThreadUseCounter::instance();
  EXPECT_EQ(counter.currentCount(), 0);
  counter.increment();
  counter.increment();
  EXPECT_EQ(counter.currentCount(), 2);
  EXPECT_EQ(counter.threadCount(), 1u);
  counter.decrement();
  EXPECT_EQ(counter.currentCount(), 1);
  counter.decrement();
  EXPECT_EQ(counter.currentCount(), 0);
  EXPECT_EQ(counter.threadCount(), 0u);
  counter.decrement();  // without an increment: nothing changes
  EXPECT_EQ(counter.currentCount(), 0);
  EXPECT_EQ(counter.threadCount(), 0u);
}

TEST(ThreadUseCounter, ThreadsKeepSeparateEntries) {
  ThreadUseCounter& counter = ThreadUseCounter::instance();
  // Stage 1 says that the other thread has its entry, stage 2 lets it give the entry up. Both
  // entries therefore exist during the checks, and otherCount can be read without a lock because
  // it is written before the store of 1.
  std::atomic<int> stage{0};
  int32 otherCount = -1;
  counter.increment();
  std::thread other([&] {
    counter.increment();
    otherCount = counter.currentCount();
    stage = 1;
    while (stage != 2) std::this_thread::yield();
    counter.decrement();
  });
  while (stage != 1) std::this_thread::yield();
  EXPECT_EQ(counter.threadCount(), 2u);
  EXPECT_EQ(otherCount, 1);
  EXPECT_EQ(counter.currentCount(), 1);
  stage = 2;
  other.join();
  EXPECT_EQ(counter.threadCount(), 1u);
  counter.decrement();
  EXPECT_EQ(counter.threadCount(), 0u);
}
