// A dashed ellipse just long enough in dashes to be cut to what can be seen
// draws the pixels GDI+ draws when it strokes the whole ellipse itself.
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
// 75398 around in dashes of 2 with gaps of 1: more dashes than GDI+ is
// given whole, few enough for GDI+ to stroke in a moment. Its leftmost
// point, half way round from where GDI+ starts an ellipse, is in sight.
const RectF kEllipse(10, 32 - 12000, 24000, 24000);

class GdiPlusDashedOutlines : public TestSupport::GdiPlusCanvas {};

// GDI+ itself strokes the ellipse, or the same ellipse begun a quarter
// round further on, with the pen the device makes of the line style.
std::vector<uint32> strokedByGdiPlus(bool quarterOn) {
  return TestSupport::pixelsGdiPlusDraws(kWidth, kHeight, [quarterOn](GpGraphics* graphics) {
    GpPen* pen = nullptr;
    GpPath* path = nullptr;
    if (GdipCreatePen1(0xFF0000FF, 1, UnitWorld, &pen) == Ok && GdipCreatePath(FillModeAlternate, &path) == Ok) {
      const REAL dashes[2] = {2, 1};
      GdipSetPenDashArray(pen, dashes, 2);
      GdipSetPenLineCap197819(pen, LineCapFlat, LineCapFlat, DashCapFlat);
      if (quarterOn)
        GdipAddPathArc(path, kEllipse.X, kEllipse.Y, kEllipse.Width, kEllipse.Height, 90, 360);
      else
        GdipAddPathEllipse(path, kEllipse.X, kEllipse.Y, kEllipse.Width, kEllipse.Height);
      GdipDrawPath(graphics, pen, path);
    }
    if (path) GdipDeletePath(path);
    if (pen) GdipDeletePen(pen);
  });
}

TEST_F(GdiPlusDashedOutlines, EllipseCutToWhatShowsDrawsWhatGdiPlusDrawsOfItWhole) {
  paint(kWidth, kHeight, [](IDrawDevice* device) {
    device->setPenColor(kBlue);
    LineStyle style;
    style.cap = LineStyle::kCapButt;
    style.dashCount = 2;
    style.dashLengths[0] = 2;
    style.dashLengths[1] = 1;
    EXPECT_EQ(device->setLineStyle(style), S_OK);
    EXPECT_EQ(device->drawEllipse({kEllipse.X, kEllipse.Y, kEllipse.Width, kEllipse.Height}, kDrawFrame), S_OK);
  });
  const std::vector<uint32> drawn = canvasPixels();
  const std::vector<uint32> whole = strokedByGdiPlus(false);
  const std::vector<uint32> quarterOn = strokedByGdiPlus(true);
  ASSERT_EQ(whole.size(), drawn.size());
  ASSERT_EQ(quarterOn.size(), drawn.size());
  const size_t inked = TestSupport::pixelsOtherThan(whole, kWhite);
  EXPECT_GT(inked, 30u);
  // GDI+ flattens in single precision, the device in double: a pixel or two
  // may differ at the ends of dashes, far fewer than a quarter round on.
  const size_t wrongPhase = TestSupport::differingPixels(quarterOn, whole);
  EXPECT_GT(wrongPhase, 20u);
  EXPECT_LE(TestSupport::differingPixels(drawn, whole), 4u) << "of " << inked << " (a quarter round on: " << wrongPhase << ")";
}

}  // namespace
