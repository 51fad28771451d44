// Ellipse outlines whose curves reach just short of, or just beyond, the
// distance on the device up to which GDI+ flattens them itself draw the
// pixels GDI+ draws when it strokes them whole.
#include "graphics/gdiplus/gdiplus_outline_cuts.h"
#include "tests/graphics/gdiplus/gdiplus_canvas.h"
#include "tests/graphics/gdiplus/gdiplus_reference_drawing.h"
#include "tests/support/pixel_counts.h"

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;

// Circles whose rightmost point is (64, 32) and whose leftmost lies this
// far short of the farthest whole curve, or beyond it; GDI+ on Wine strokes
// both whole.
constexpr double kJustShort = -48;
constexpr double kJustBeyond = 152;

RectF circleReaching(double beyond) {
  const double width = 64 + kFarthestWholeCurve + beyond;
  return RectF(REAL(64 - width), REAL(32 - width / 2), REAL(width), REAL(width));
}

class GdiPlusFarOutlines : public TestSupport::GdiPlusCanvas {};

// GDI+ itself strokes the ellipse with the pen the device makes.
std::vector<uint32> strokedByGdiPlus(const RectF& ellipse, bool dashed) {
  return TestSupport::pixelsGdiPlusDraws(kWidth, kHeight, [&](GpGraphics* graphics) {
    GpPen* pen = nullptr;
    if (GdipCreatePen1(0xFF0000FF, 2, UnitWorld, &pen) != Ok) return;
    GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias);
    if (dashed) {
      const REAL dashes[2] = {2, 1};
      GdipSetPenDashArray(pen, dashes, 2);
      GdipSetPenLineCap197819(pen, LineCapFlat, LineCapFlat, DashCapFlat);
    }
    GdipDrawEllipse(graphics, pen, ellipse.X, ellipse.Y, ellipse.Width, ellipse.Height);
    GdipDeletePen(pen);
  });
}

size_t inked(const std::vector<uint32>& pixels) { return TestSupport::pixelsOtherThan(pixels, 0xFFFFFFFF); }

// Short of the distance GDI+ strokes the ellipse as it is given, so every
// pixel is GDI+'s. Beyond it the device flattens and cuts the outline as
// GDI+ on Wine flattens it, which draws the same pixels there; GDI+
// elsewhere, flattening in its own way in single precision, may differ by
// a few pixels at the ends of dashes and where the lines meet.
struct FarCircle {
  const char* name;
  double beyond;
  bool dashed;
  size_t mayDiffer;
};

const FarCircle kFarCircles[] = {
    {"solid, just short", kJustShort, false, 0},
    {"solid, just beyond", kJustBeyond, false, 4},
    {"dashed, just short", kJustShort, true, 0},
    // About 17000 dashes round: fewer than cut the outline by their count.
    {"dashed, just beyond", kJustBeyond, true, 4},
};

TEST_F(GdiPlusFarOutlines, EllipsesNearTheFarthestWholeCurveDrawWhatGdiPlusDrawsOfThemWhole) {
  for (const FarCircle& c : kFarCircles) {
    const RectF ellipse = circleReaching(c.beyond);
    paint(kWidth, kHeight, [&](IDrawDevice* device) {
      device->setDrawAntialiased(true);
      device->setPenColor(kBlue);
      device->setPenWidth(2);
      LineStyle style;
      style.cap = LineStyle::kCapButt;
      if (c.dashed) {
        style.dashCount = 2;
        style.dashLengths[0] = 2 * 2;
        style.dashLengths[1] = 1 * 2;
      }
      EXPECT_EQ(device->setLineStyle(style), S_OK);
      EXPECT_EQ(device->drawEllipse({ellipse.X, ellipse.Y, ellipse.Width, ellipse.Height}, kDrawFrame), S_OK);
    });
    const std::vector<uint32> drawn = canvasPixels();
    const std::vector<uint32> whole = strokedByGdiPlus(ellipse, c.dashed);
    ASSERT_EQ(whole.size(), drawn.size()) << c.name;
    EXPECT_GE(inked(whole), size_t(c.dashed ? 40 : 2 * kHeight)) << c.name;
    EXPECT_LE(TestSupport::differingPixels(drawn, whole), c.mayDiffer) << c.name << ", of " << inked(whole);
  }
}

}  // namespace
