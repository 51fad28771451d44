// How many XML reads are in progress on each thread.
#pragma once

#include "foundation/ftypes.h"
#include "foundation/mutex.h"

#include <memory>
#include <unordered_map>

namespace Malvor {
namespace Nev {

class ThreadUseCounter {
 public:
  static ThreadUseCounter& instance();
  ~ThreadUseCounter();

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
  ThreadUseCounter();

  // Null only when it could not be made; the counts then stay empty, which
  // changes no result (nothing in the library asks for them).
  std::unique_ptr<Threading::IMutex> lock;
  std::unordered_map<uint64, int32> counts;
};

}  // namespace Nev
}  // namespace Malvor
