/*
 * Splits a job's rows into bands that the calling thread and the worker threads take from one
 * atomic counter. runBands posts the job under stateLock, joins in through takeBands, then waits
 * until the bands are done and the workers have left the job. jobLock is held for the whole job
 * and comes before stateLock wherever both are held, so the job fields serve one job at a time.
 */
#include "graphics/filters/band_workers.h"

#include <algorithm>
#include <new>

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

namespace {

// Bands per thread taking part: small enough that a thread the machine
// serves late holds up little of the job.
constexpr int32 kBandsPerThread = 4;

// The upper limit counts the calling thread beside the workers: at most 64 take part.
size_t processorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return std::clamp<size_t>(info.dwNumberOfProcessors, 1, BandWorkers::kMaxThreads + 1);
}

}  // namespace

BandWorkers* BandWorkers::create() { return new (std::nothrow) BandWorkers(); }

BandWorkers::BandWorkers() : processors(processorCount()) {}

BandWorkers::~BandWorkers() { stop(); }

void BandWorkers::addRef() { references.fetch_add(1, std::memory_order_relaxed); }

void BandWorkers::release() {
  if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void BandWorkers::stop() {
  // Taking jobLock first waits for a running job to finish, so no thread is joined in the middle
  // of a band.
  AcquireSRWLockExclusive(&jobLock);
  AcquireSRWLockExclusive(&stateLock);
  stopping = true;
  WakeAllConditionVariable(&jobPosted);
  ReleaseSRWLockExclusive(&stateLock);
  // stateLock must be free by now, because each worker needs it to wake, see stopping and leave.
  for (size_t i = 0; i < threadCount; ++i) {
    WaitForSingleObject(threads[i], INFINITE);
    CloseHandle(threads[i]);
  }
  threadCount = 0;
  ReleaseSRWLockExclusive(&jobLock);
}

void BandWorkers::startThreads(size_t wanted) {
  wanted = std::min(wanted, kMaxThreads);
  while (threadCount < wanted) {
    HANDLE thread = CreateThread(nullptr, 256 * 1024, threadMain, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    // Fewer threads than wanted still complete the job, since the caller takes bands as well.
    if (!thread) return;
    threads[threadCount++] = thread;
  }
}

void BandWorkers::runBands(int32 rowCount, int64 pixelsPerRow, int64 pixelsPerBand, BandFunction work,
                           void* workContext) {
  if (rowCount <= 0) return;
  const int64 pixels = int64(rowCount) * std::max<int64>(pixelsPerRow, 1);
  // 1000 rows of 1000 pixels at 100000 pixels per band justify 10 threads; 8 processors cut that
  // to 8, so 7 workers are wanted and 32 bands are made.
  const int64 worthwhile = std::min<int64>({int64(processors), pixels / std::max<int64>(pixelsPerBand, 1),
                                            int64(rowCount)});
  if (worthwhile <= 1 || !TryAcquireSRWLockExclusive(&jobLock)) {
    work(workContext, 0, rowCount);
    return;
  }
  AcquireSRWLockExclusive(&stateLock);
  const bool stopped = stopping;
  ReleaseSRWLockExclusive(&stateLock);
  if (!stopped) startThreads(size_t(worthwhile - 1));
  if (stopped || threadCount == 0) {
    ReleaseSRWLockExclusive(&jobLock);
    work(workContext, 0, rowCount);
    return;
  }

  AcquireSRWLockExclusive(&stateLock);
  function = work;
  context = workContext;
  rows = rowCount;
  bandCount = int32(std::min<int64>(rowCount, worthwhile * kBandsPerThread));
  nextBand.store(0);
  bandsDone.store(0);
  jobOpen = true;
  ++generation;
  WakeAllConditionVariable(&jobPosted);
  ReleaseSRWLockExclusive(&stateLock);

  takeBands();

  // Waiting for active as well keeps a late worker, still reading the counters, from taking a band
  // after the next job has reset them.
  AcquireSRWLockExclusive(&stateLock);
  while (bandsDone.load() < bandCount || active > 0) SleepConditionVariableSRW(&jobDone, &stateLock, INFINITE, 0);
  jobOpen = false;
  ReleaseSRWLockExclusive(&stateLock);
  ReleaseSRWLockExclusive(&jobLock);
}

void BandWorkers::takeBands() {
  for (;;) {
    const int32 band = nextBand.fetch_add(1);
    if (band >= bandCount) return;
    // Neighbouring bands share their boundary, so rows are neither skipped nor repeated: 10 rows
    // in 4 bands split at 2, 5 and 7. The product needs 64 bits.
    const int32 first = int32(int64(rows) * band / bandCount);
    const int32 end = int32(int64(rows) * (band + 1) / bandCount);
    function(context, first, end);
    if (bandsDone.fetch_add(1) + 1 == bandCount) {
      // Taking the lock keeps this wake from falling between the caller's test and its sleep.
      AcquireSRWLockExclusive(&stateLock);
      WakeAllConditionVariable(&jobDone);
      ReleaseSRWLockExclusive(&stateLock);
    }
  }
}

DWORD WINAPI BandWorkers::threadMain(void* self) {
  BandWorkers& set = *static_cast<BandWorkers*>(self);
  // The first job has generation 1, so 0 matches none; afterwards seen keeps a worker from joining
  // the same job twice.
  uint64 seen = 0;
  AcquireSRWLockExclusive(&set.stateLock);
  for (;;) {
    while (!set.stopping && !(set.jobOpen && set.generation != seen))
      SleepConditionVariableSRW(&set.jobPosted, &set.stateLock, INFINITE, 0);
    if (set.stopping) break;
    seen = set.generation;
    ++set.active;
    ReleaseSRWLockExclusive(&set.stateLock);
    set.takeBands();
    AcquireSRWLockExclusive(&set.stateLock);
    if (--set.active == 0) WakeAllConditionVariable(&set.jobDone);
  }
  ReleaseSRWLockExclusive(&set.stateLock);
  return 0;
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
