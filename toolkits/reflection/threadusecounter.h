// How many XML reads are in progress on each thread.
#pragma once

#include "foundation/ftypes.h"

#include <mutex>
#include <unordered_map>

namespace Malvor {
namespace Nev {

class ThreadUseCounter {
 public:
  static ThreadUseCounter& instance();

  // Raises the calling thread's count.
  void increment();
  // Lowers it; the thread's entry goes when its count reaches 0. Without a
  // matching increment nothing changes.
  void decrement();

  // The calling thread's count (0 when it has no entry).
  int32 currentCount();
  // The number of threads with an entry.
  size_t threadCount();

 private:
  ThreadUseCounter() = default;

  std::recursive_mutex lock;
  std::unordered_map<uint64, int32> counts;
};

}  // namespace Nev
}  // namespace Malvor
