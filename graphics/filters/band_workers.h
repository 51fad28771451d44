// A small set of worker threads, owned by a filter factory, that filters
// spread their rows over: one band of rows per processor. Threads start at the
// first job big enough to want them and end when the owner stops the set (the
// filter factory does so in its destructor, never at library unload). A job
// that finds the set stopped, busy with another caller's job, or too small
// runs on the caller's thread alone; the result is the same either way, since
// every band writes only its own rows.
#pragma once

#include "foundation/ftypes.h"

#include <atomic>
#include <type_traits>

#include <windows.h>

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

class BandWorkers {
 public:
  // The most threads a set starts, whatever the machine.
  static constexpr size_t kMaxThreads = 63;

  // A new set sized to the machine's processors, with one
  // reference; null when out of memory. No thread starts here.
  static BandWorkers* create();

  void addRef();
  void release();

  // Calls work(first, end) for bands of rows [first, end) that together
  // cover [0, rows) exactly once, and returns when every band is done.
  // pixelsPerBand: the least work worth a thread of its own.
  template <class Work>
  void run(int32 rows, int64 pixelsPerRow, int64 pixelsPerBand, Work&& work) {
    using W = std::remove_reference_t<Work>;
    runBands(rows, pixelsPerRow, pixelsPerBand,
             [](void* w, int32 first, int32 end) { (*static_cast<W*>(w))(first, end); }, &work);
  }

  // Ends and joins every thread; later jobs run on their callers' threads.
  void stop();

 private:
  using BandFunction = void (*)(void* context, int32 first, int32 end);

  BandWorkers();
  ~BandWorkers();
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

  void runBands(int32 rows, int64 pixelsPerRow, int64 pixelsPerBand, BandFunction function, void* context);
  // Starts threads until there are wanted of them (or creation fails).
  void startThreads(size_t wanted);
  // Takes bands of the current job until none is left.
  void takeBands();
  static DWORD WINAPI threadMain(void* self);

  std::atomic<uint32> references{1};
  const size_t processors;

  SRWLOCK jobLock = SRWLOCK_INIT;  // one job at a time
  SRWLOCK stateLock = SRWLOCK_INIT;
  CONDITION_VARIABLE jobPosted = CONDITION_VARIABLE_INIT;
  CONDITION_VARIABLE jobDone = CONDITION_VARIABLE_INIT;
  HANDLE threads[kMaxThreads] = {};
  size_t threadCount = 0;  // changed only under jobLock
  bool stopping = false;
  // A job is open from its posting until every band is done and no thread
  // is still taking bands (active); generation tells jobs apart.
  bool jobOpen = false;
  uint64 generation = 0;
  int32 active = 0;

  // The current job: bands are handed out by nextBand and counted in
  // bandsDone.
  BandFunction function = nullptr;
  void* context = nullptr;
  int32 rows = 0;
  int32 bandCount = 0;
  std::atomic<int32> nextBand{0};
  std::atomic<int32> bandsDone{0};
};

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
