// How often a benchmark's work runs in a second: once to warm up, then
// again and again until at least half a second has passed.
#pragma once

#include <chrono>

template <class Work>
double runsPerSecond(Work work) {
  using Clock = std::chrono::steady_clock;
  work();
  int runs = 0;
  const Clock::time_point start = Clock::now();
  double seconds = 0;
  do {
    work();
    ++runs;
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  } while (seconds < 0.5);
  return runs / seconds;
}
