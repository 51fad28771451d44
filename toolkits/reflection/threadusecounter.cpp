#include "toolkits/reflection/threadusecounter.h"

namespace Malvor {
namespace Nev {

namespace {
uint64 currentThread() { return uint64(GetCurrentThreadId()); }
}  // namespace

ThreadUseCounter& ThreadUseCounter::instance() {
  static ThreadUseCounter counter;
  return counter;
}

void ThreadUseCounter::increment() {
  std::lock_guard<std::recursive_mutex> guard(lock);
  ++counts[currentThread()];
}

void ThreadUseCounter::decrement() {
  std::lock_guard<std::recursive_mutex> guard(lock);
  auto found = counts.find(currentThread());
  if (found == counts.end()) return;
  if (--found->second == 0) counts.erase(found);
}

int32 ThreadUseCounter::currentCount() {
  std::lock_guard<std::recursive_mutex> guard(lock);
  auto found = counts.find(currentThread());
  return found == counts.end() ? 0 : found->second;
}

size_t ThreadUseCounter::threadCount() {
  std::lock_guard<std::recursive_mutex> guard(lock);
  return counts.size();
}

}  // namespace Nev
}  // namespace Malvor
