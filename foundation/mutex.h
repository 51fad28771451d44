// The toolkits' mutual-exclusion primitive and the current thread's id.
#pragma once

#include "foundation/noncopyable.h"
#include "foundation/ftypes.h"

#include <memory>

namespace Malvor {
namespace Threading {

// lock and unlock make it usable with std::lock_guard.
class IMutex {
 public:
  virtual ~IMutex() {}
  virtual void lock() = 0;
  virtual void unlock() = 0;
};

// A Windows critical section: the thread that holds it may lock it again,
// and must unlock it as often as it locked it.
class Mutex : public IMutex, public Core::NonCopyable {
 public:
  Mutex() { InitializeCriticalSection(&section); }
  ~Mutex() override { DeleteCriticalSection(&section); }
  void lock() override { EnterCriticalSection(&section); }
  void unlock() override { LeaveCriticalSection(&section); }

  // Stores a new mutex in holder; null when out of memory.
  static void create(std::unique_ptr<IMutex>& holder);
  // Deletes the held mutex, if any; holder becomes null.
  static void destroy(std::unique_ptr<IMutex>& holder);

 private:
  CRITICAL_SECTION section;
};

uint32 currentThreadId();

}  // namespace Threading
}  // namespace Malvor
