// Arc sweeps as every back end draws them: a sweep of -360 degrees draws
// nothing, one of +360 the whole ellipse.
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/path.h"
#include "tests/support/wine_detect.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

constexpr uint32 kFill = 0xFFFF0000u;

// The number of pixels of a 40 x 40 bitmap that a filled path of one arc
// over (5, 5, 30, 30) from 0 to endAngle paints, and whether its centre is
// painted; -1 when the back end cannot draw it.
int paintedPixels(const char* backEnd, double endAngle, bool& centrePainted) {
  IPtr<IFactory2> factory(static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), backEnd)));
  if (!factory) return -1;
  IPtr<IGraphicsPath> path(factory->createGraphicsPath());
  {
    IPtr<IGraphicsPathAccessor> edit(path ? path->beginEdit() : nullptr);
    if (!edit || edit->addArc({5, 5, 30, 30}, 0, endAngle) != S_OK) return -1;
    edit->closeFigure(true);
  }
  IPtr<IBitmap> bitmap(factory->getBitmapFactory()->createBitmap({40, 40}));
  if (!bitmap) return -1;
  {
    IPtr<IDrawDevice> device(factory->createBitmapDrawDevice(bitmap.get()));
    if (!device) return -1;
    device->setBrushColor(0xFFFFFFFFu);
    device->drawRect({0, 0, 40, 40}, kDrawFill);
    device->setBrushColor(kFill);
    if (device->drawPath(path.get(), kDrawFill, nullptr) != S_OK) return -1;
  }
  IPtr<IBitmapPixelAccessor> pixels(bitmap->lockPixels(0));
  if (!pixels) return -1;
  int painted = 0;
  for (uint32 y = 0; y < 40; ++y)
    for (uint32 x = 0; x < 40; ++x) {
      const uint8* p = pixels->getRow(y) + 4 * x;
      const bool red = p[2] > 0x80 && p[1] < 0x80 && p[0] < 0x80;
      if (red) ++painted;
      if (x == 20 && y == 20) centrePainted = red;
    }
  return painted;
}

}  // namespace

TEST(PathArcSweep, MinusAFullTurnDrawsNothingOnEveryBackEnd) {
  for (const char* backEnd : {"DComp", "D2D", "GDI", "GDI+"}) {
    SCOPED_TRACE(backEnd);
    bool centre = true;
    EXPECT_EQ(paintedPixels(backEnd, -360, centre), 0);
    EXPECT_FALSE(centre);
  }
}

TEST(PathArcSweep, AFullTurnFillsTheEllipseOnTheGdiBackEnds) {
  for (const char* backEnd : {"GDI", "GDI+"}) {
    SCOPED_TRACE(backEnd);
    bool centre = false;
    EXPECT_GT(paintedPixels(backEnd, 360, centre), 500);  // the disc holds about 700 pixels
    EXPECT_TRUE(centre);
  }
}

TEST(PathArcSweep, AFullTurnFillsTheEllipseOnDirect2D) {
  DRAWLITH_SKIP_UNDER_WINE("Direct2D draws an arc segment as a straight line");
  for (const char* backEnd : {"DComp", "D2D"}) {
    SCOPED_TRACE(backEnd);
    bool centre = false;
    EXPECT_GT(paintedPixels(backEnd, 360, centre), 500);
    EXPECT_TRUE(centre);
  }
}
