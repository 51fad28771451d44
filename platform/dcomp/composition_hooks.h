// Points at which the stand-in compositor can be observed or steered from
// inside the process (the library's own tests use them; nothing is exported
// from the DLL). With nothing installed the compositor runs on the system
// clock and every commit proceeds.
#pragma once

#include "foundation/ftypes.h"

#include <vector>

namespace Malvor {
namespace Platform {

// The compositor's time in seconds, on the performance-counter timeline
// (QueryPerformanceCounter divided by its frequency).
class CompositionClock {
 public:
  virtual ~CompositionClock() = default;
  virtual double now() = 0;
};

// Installs `clock` (borrowed; null restores the system clock).
void installCompositionClock(CompositionClock* clock);
double compositionTime();

// Asked before every stand-in commit; a failure code ends the commit with
// that result before anything is composed.
class CommitInterceptor {
 public:
  virtual ~CommitInterceptor() = default;
  virtual ResultCode beforeCommit() = 0;
};

// Installs `interceptor` (borrowed; null removes it).
void installCommitInterceptor(CommitInterceptor* interceptor);
ResultCode interceptCommit();

// The frame the stand-in compositor last presented into a window: its client
// size and premultiplied BGRA pixels, row after row.
struct ComposedFrame {
  uint32 width = 0;
  uint32 height = 0;
  std::vector<uint32> pixels;
  uint32 at(uint32 x, uint32 y) const { return x < width && y < height ? pixels[size_t(y) * width + x] : 0; }
};

// False when no stand-in target of `window` was ever committed (or all of
// its targets are gone).
bool readComposedFrame(HWND window, ComposedFrame& frame);

}  // namespace Platform
}  // namespace Malvor
