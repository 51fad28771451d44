/*
 * Checks that a GpuContext registers both YCbCr effects along with its devices, by counting their
 * class ids among those the Direct2D factory lists. The counts are taken after creation, after
 * releasing the devices and after making them again.
 */
#include "graphics/color/ycbcr_effect.h"
#include "graphics/d2d/gpu_context.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

// How often each YCbCr class is registered with the factory: planar, packed.
std::pair<int, int> registrations(ID2D1Factory1* factory) {
  UINT32 returned = 0;
  UINT32 count = 0;
  factory->GetRegisteredEffects(nullptr, 0, &returned, &count);
  std::vector<CLSID> ids(count);
  factory->GetRegisteredEffects(ids.data(), count, &returned, &count);
  std::pair<int, int> found = {0, 0};
  for (const CLSID& id : ids) {
    found.first += id == YCbCrEffect::planarClassId;
    found.second += id == YCbCrEffect::packedClassId;
  }
  return found;
}

TEST(YCbCrRegistration, AGpuContextRegistersBothEffectsWithItsDevicesAndDropsThemWithThem) {
  std::unique_ptr<GpuContext> context = GpuContext::create();
  ASSERT_TRUE(context);
  ID2D1Factory1* factory = context->d2dFactory();
  EXPECT_EQ(std::make_pair(1, 1), registrations(factory));
  context->releaseDevices();
  // The same factory is asked after the release, so it must outlive the devices. Making them again
  // must bring each count back to one, not two.
  EXPECT_EQ(std::make_pair(0, 0), registrations(factory));
  context->createDevices();
  EXPECT_EQ(std::make_pair(1, 1), registrations(factory));
}

}  // namespace
