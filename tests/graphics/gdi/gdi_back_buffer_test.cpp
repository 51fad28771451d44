#include "graphics/gdi/gdi_back_buffer.h"

#include <gtest/gtest.h>

using namespace Malvor;
using namespace Malvor::Graphics;

TEST(GdiBackBuffer, SharedWithOneDeviceAtATime) {
  IPtr<IGdiBitmap> first = acquireGdiBackBuffer(100, 100);
  ASSERT_TRUE(first);
  Geometry::VSize<double> size = first->getSize();
  EXPECT_GE(size.width, double(GetSystemMetrics(SM_CXVIRTUALSCREEN)));
  EXPECT_GE(size.height, 100.0);
  IPtr<IGdiBitmap> second = acquireGdiBackBuffer(100, 100);
  ASSERT_TRUE(second);
  EXPECT_NE(first.get(), second.get());  // the first is in use: a buffer of its own
  IGdiBitmap* shared = first.get();
  first.reset();
  second.reset();
  IPtr<IGdiBitmap> third = acquireGdiBackBuffer(100, 100);
  EXPECT_EQ(shared, third.get());  // free again: the shared one

  // Too small for a larger window: replaced while free.
  third.reset();
  IPtr<IGdiBitmap> larger = acquireGdiBackBuffer(5000, 3000);
  ASSERT_TRUE(larger);
  EXPECT_GE(larger->getSize().width, 5000.0);
  EXPECT_NE(nullptr, larger->getHBITMAP());

  // A factory ending lets go of the shared buffer; its holder keeps it.
  releaseSharedGdiBackBuffer();
  EXPECT_NE(nullptr, larger->getHBITMAP());
  IPtr<IGdiBitmap> fresh = acquireGdiBackBuffer(100, 100);
  EXPECT_NE(larger.get(), fresh.get());
  releaseSharedGdiBackBuffer();
}

TEST(GdiBackBuffer, SizesNoDibCanHoldGiveNull) {
  EXPECT_FALSE(acquireGdiBackBuffer(INT32_MAX, INT32_MAX));
  releaseSharedGdiBackBuffer();
}
