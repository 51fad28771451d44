/*
 * Feeds retryAfterLostDevice scripted HRESULTs and checks what it returns, how often it attempts
 * and how often it rebuilds. Each table row gets a fresh Script, so counts never carry over. The
 * attempt lambda reads the next answer and the rebuild lambda only counts, so no GPU device is
 * involved.
 */
#include "graphics/d2d/lost_device_retry.h"

#include "graphics/d2d/gpu_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

// Plays back a list of answers, the last one for ever.
struct Script {
  std::vector<HRESULT> answers;
  int attempts = 0;
  int rebuilds = 0;

  HRESULT run(int maxRebuilds) {
    return retryAfterLostDevice(
        maxRebuilds,
        [&] {
          // Counts the attempt and uses its old count as the index, capped at the last answer. The
          // list must not be empty: there is no last answer to fall back on.
          size_t i = std::min<size_t>(attempts++, answers.size() - 1);
          return answers[i];
        },
        [&] { ++rebuilds; });
  }
};

}  // namespace

// The GPU context rebuilds its devices at most three times per swap chain.
TEST(LostDeviceRetry, RebuildsWhileTheDeviceIsLostUpToTheBound) {
  // The counts below are written for a bound of 3: a device lost for ever gives 1 first attempt
  // plus 3 retries, 4 in all.
  ASSERT_EQ(3, GpuContext::kMaxDeviceRebuilds);
  struct Case {
    const char* what;
    std::vector<HRESULT> answers;
    HRESULT result;
    int attempts;
    int rebuilds;
  };
  const HRESULT removed = DXGI_ERROR_DEVICE_REMOVED;
  const HRESULT reset = DXGI_ERROR_DEVICE_RESET;
  const Case cases[] = {
      {"first attempt works", {S_OK}, S_OK, 1, 0},
      {"other failure is not retried", {E_FAIL}, E_FAIL, 1, 0},
      {"removed once", {removed, S_OK}, S_OK, 2, 1},
      {"reset, removed, reset", {reset, removed, reset, S_OK}, S_OK, 4, 3},
      {"lost for ever stops at the bound", {removed}, removed, 4, 3},
      {"lost then another failure", {reset, E_OUTOFMEMORY}, E_OUTOFMEMORY, 2, 1},
  };
  for (const Case& c : cases) {
    Script script{c.answers};
    EXPECT_EQ(c.result, script.run(GpuContext::kMaxDeviceRebuilds)) << c.what;
    EXPECT_EQ(c.attempts, script.attempts) << c.what;
    EXPECT_EQ(c.rebuilds, script.rebuilds) << c.what;
  }
}
