// The filter factory's worker threads: every row of a job is worked exactly
// once whoever takes it, the threads end when the set is stopped (as the
// filter factory does when it goes), and filters that outlive their factory
// go on working on their callers' threads.
#include "filter_rig.h"

#include "graphics/filters/band_workers.h"
#include "graphics/filters/bitmap_filter_factory.h"

#include <atomic>
#include <vector>

#include <tlhelp32.h>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::Graphics::BitmapFilterImplementation;
using namespace Malvor::TestSupport;

namespace {

// Threads of this process, as the system lists them.
int threadsOfThisProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  CloseHandle(snapshot);
  return count;
}

// Runs a job of rows rows and answers how often each row was worked, and on
// how many threads.
struct Coverage {
  std::vector<int> timesWorked;
  int threads = 0;
};

Coverage cover(BandWorkers* set, int32 rows, int64 pixelsPerRow) {
  std::vector<std::atomic<int>> times(size_t(rows) + 0);
  SRWLOCK lock = SRWLOCK_INIT;
  std::vector<DWORD> seen;
  set->run(rows, pixelsPerRow, 1024, [&](int32 first, int32 end) {
    for (int32 y = first; y < end; ++y) times[size_t(y)].fetch_add(1);
    AcquireSRWLockExclusive(&lock);
    const DWORD me = GetCurrentThreadId();
    bool known = false;
    for (DWORD t : seen) known = known || t == me;
    if (!known) seen.push_back(me);
    ReleaseSRWLockExclusive(&lock);
    Sleep(1);  // long enough for other threads to take bands too
  });
  Coverage c;
  for (auto& t : times) c.timesWorked.push_back(t.load());
  c.threads = int(seen.size());
  return c;
}

TEST(FilterBandWorkers, EveryRowIsWorkedOnceAndTheThreadsEndWhenStopped) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const int before = threadsOfThisProcess();
  BandWorkers* set = BandWorkers::create();
  ASSERT_NE(set, nullptr);
  // Threads start only for work worth them.
  Coverage small = cover(set, 3, 10);
  EXPECT_EQ(small.timesWorked, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(small.threads, 1);
  EXPECT_EQ(threadsOfThisProcess(), before);

  Coverage large = cover(set, 1081, 1921);
  EXPECT_EQ(large.timesWorked, std::vector<int>(1081, 1));
  if (info.dwNumberOfProcessors > 1) {
    EXPECT_GT(threadsOfThisProcess(), before);
    EXPECT_GT(large.threads, 1);
  }
  set->stop();
  EXPECT_EQ(threadsOfThisProcess(), before);
  // A stopped set still works every row, on the caller's thread.
  Coverage after = cover(set, 1081, 1921);
  EXPECT_EQ(after.timesWorked, std::vector<int>(1081, 1));
  EXPECT_EQ(after.threads, 1);
  EXPECT_EQ(threadsOfThisProcess(), before);
  set->release();
}

using FilterFactoryThreads = FilterRig;

TEST_F(FilterFactoryThreads, EndWithTheFactoryAndItsFiltersGoOnWithout) {
  const int before = threadsOfThisProcess();
  IPtr<IBitmapFilterFactory> filters(BitmapFilterFactory::create(graphics->asFactory()));
  ASSERT_TRUE(filters);
  IPtr<IBitmapFilter> desaturate(filters->createFilter("Desaturate"));
  ASSERT_TRUE(desaturate);
  IPtr<FakeBitmap> input(new FakeBitmap(1024, 1024));
  for (int32 y = 0; y < input->height; ++y)
    for (int32 x = 0; x < input->width; ++x) input->setPixel(x, y, 0xFF1E3C5Au);
  ASSERT_EQ(setBitmap(desaturate, input), S_OK);
  EXPECT_EQ(fake(output(desaturate))->pixel(1023, 1023), 0xFF3C3C3Cu);
  filters.reset();
  EXPECT_EQ(threadsOfThisProcess(), before);
  input->setPixel(1023, 1023, 0xFF000000u);
  ASSERT_EQ(setBitmap(desaturate, input), S_OK);
  const std::vector<uint32> again = outputPixels(desaturate);
  ASSERT_EQ(again.size(), size_t(1024 * 1024));
  EXPECT_EQ(again[0], 0xFF3C3C3Cu);
  EXPECT_EQ(again.back(), 0xFF000000u);
  EXPECT_EQ(threadsOfThisProcess(), before);
}

}  // namespace
