/*
 * Keeps one count per thread in a process-wide map, with a single mutex taken around each access.
 * Entries exist only for counts above 0, so the map's size is the number of threads in use.
 */
#include "toolkits/reflection/threadusecounter.h"

#include <mutex>
#include <new>

namespace Malvor {
namespace Nev {

namespace {
uint64 currentThread() { return uint64(Threading::currentThreadId()); }
}  // namespace

ThreadUseCounter::ThreadUseCounter() { Threading::Mutex::create(lock); }

ThreadUseCounter::~ThreadUseCounter() { Threading::Mutex::destroy(lock); }

ThreadUseCounter& ThreadUseCounter::instance() {
  static ThreadUseCounter counter;
  return counter;
}

void ThreadUseCounter::increment() {
  if (!lock) return;
  std::lock_guard<Threading::IMutex> guard(*lock);
  // Only a thread's first increment needs a new entry. If that allocation fails, the count is
  // simply not raised, and the matching decrement finds no entry and returns.
  try {
    ++counts[currentThread()];
  } catch (const std::bad_alloc&) {
  }
}

void ThreadUseCounter::decrement() {
  if (!lock) return;
  std::lock_guard<Threading::IMutex> guard(*lock);
  auto found = counts.find(currentThread());
  if (found == counts.end()) return;
  // 2 becomes 1 and stays; 1 becomes 0 and is erased.
  if (--found->second == 0) counts.erase(found);
}

int32 ThreadUseCounter::currentCount() {
  if (!lock) return 0;
  std::lock_guard<Threading::IMutex> guard(*lock);
  auto found = counts.find(currentThread());
  return found == counts.end() ? 0 : found->second;
}

size_t ThreadUseCounter::threadCount() {
  if (!lock) return 0;
  std::lock_guard<Threading::IMutex> guard(*lock);
  return counts.size();
}

}  // namespace Nev
}  // namespace Malvor
