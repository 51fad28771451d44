// Dashed ellipse and path outlines billions of dashes long, within the
// range the devices take: they answer promptly, hold no memory for dashes
// no one sees, and draw the dashes that can be seen where they are.
#include "graphics/interfaces/path.h"
#include "tests/graphics/recorder/sample_scene.h"
#include "tests/support/pixel_counts.h"
#include "tests/support/process_memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;

namespace {

constexpr uint32 kBlue = 0xFF0000FF;
constexpr double kHalfPower30 = 536870912;  // 2^29: the corners below are exact as floats
// How far a Bezier's control points lie along the tangents of a quarter circle.
constexpr double kQuarterCircle = 0.5522847498307936;

void dashedPen(IDrawDevice* device, double penWidth, double dash, double gap, double offset,
               uint8 cap = LineStyle::kCapButt) {
  device->setDrawAntialiased(true);
  device->setPenColor(kBlue);
  device->setPenWidth(penWidth);
  LineStyle style;
  style.cap = cap;
  style.dashCount = 2;
  style.dashLengths[0] = dash;
  style.dashLengths[1] = gap;
  style.dashOffset = offset;
  EXPECT_EQ(device->setLineStyle(style), S_OK);
}

// A circle as one closed figure of four Beziers, clockwise on the device
// from its rightmost point or from its leftmost one.
void addCircle(IGraphicsPathAccessor* edit, double cx, double cy, double r, bool fromTheLeft = false) {
  const double k = kQuarterCircle * r;
  const double s = fromTheLeft ? -1 : 1;
  edit->beginFigure({cx + s * r, cy}, false);
  edit->addBezier({cx + s * r, cy + s * k}, {cx + s * k, cy + s * r}, {cx, cy + s * r});
  edit->addBezier({cx - s * k, cy + s * r}, {cx - s * r, cy + s * k}, {cx - s * r, cy});
  edit->addBezier({cx - s * r, cy - s * k}, {cx - s * k, cy - s * r}, {cx, cy - s * r});
  edit->addBezier({cx + s * k, cy - s * r}, {cx + s * r, cy - s * k}, {cx + s * r, cy});
  edit->closeFigure(true);
}

uint32 at(const std::vector<uint32>& pixels, int x, int y) { return pixels[size_t(y) * kSceneWidth + x] & 0x00FFFFFF; }

// Pixels with colour on the black scene.
size_t inked(const std::vector<uint32>& pixels) { return pixelsOtherThan(pixels, 0, 0x00FFFFFF); }

class HostileDashedOutlines : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    factory = factoryNamed(GetParam());
    ASSERT_TRUE(factory);
  }
  IPtr<IFactory2> factory;
};

// A circle of radius 2^29 whose rightmost point is (64, 32): what shows of
// it is dashes along column 64. Where they fall depends on the points GDI+
// itself gives so large an ellipse (in single precision its last point
// misses its first by nearly a hundred units on Wine), so only the dashes
// are looked at, not their places.
TEST_P(HostileDashedOutlines, HugeDashedEllipseDrawsItsDashesInSight) {
  const Geometry::VRect<double> circle = {64 - 2 * kHalfPower30, 32 - kHalfPower30, 2 * kHalfPower30, 2 * kHalfPower30};
  const uint64_t before = committedBytes();
  const std::vector<uint32> drawn = drawnPixels(factory.get(), [&](IDrawDevice* device) {
    dashedPen(device, 1.5, 3, 2, 0);
    EXPECT_EQ(device->drawEllipse(circle, kDrawFrame), S_OK);
  });
  EXPECT_LT(committedBytes() - before, uint64_t(64) << 20);
  ASSERT_EQ(drawn.size(), size_t(kSceneWidth) * kSceneHeight);
  std::string column;
  size_t inColumn = 0, elsewhere = 0;
  for (int y = 0; y < kSceneHeight; ++y) {
    for (int x = 0; x < kSceneWidth; ++x) {
      if (x < 62 || x > 66) elsewhere += at(drawn, x, y) != 0;
    }
    inColumn += at(drawn, 64, y) != 0;
    column += at(drawn, 64, y) ? '#' : '.';
  }
  // Dashes, neither a solid line nor nothing.
  EXPECT_GT(inColumn, 20u) << column;
  EXPECT_LT(inColumn, 56u) << column;
  EXPECT_EQ(elsewhere, 0u);
}

// A path whose far first figure, a circle of radius 100000 out of sight,
// gives it millions of dashes draws its figures in sight as a path of
// those alone does, which GDI+ strokes whole: each figure starts its own
// dashes, a closed one on to its closing point. GDI+ flattens the curves
// it strokes in its own way, a little other than the device does for the
// parts it cuts: a few pixels may differ at the ends of dashes, far fewer
// than with dashes half a period away.
// Caps show at the open curve's ends only.
struct DashedPathCase {
  const char* name;
  uint8 cap;
  bool withMatrix;
  Geometry::VTransform<double> matrix;
};

const DashedPathCase kDashedPaths[] = {
    {"under the device transform", LineStyle::kCapButt, false, {}},
    {"with square caps", LineStyle::kCapSquare, false, {}},
    {"with a matrix of its own and round caps", LineStyle::kCapRound, true, {0, -1, 1, 0, 80, -16}},
};

// The figures in sight: a circle, an open curve and a closed triangle; the
// far circle first, or each figure in sight with its dashes starting
// elsewhere along it (the circle from the left, the curve from its other
// end, the triangle from its next corner).
enum class Figures { inSight, withFarFigure, startingElsewhere };

IPtr<IGraphicsPath> dashedFigures(IFactory2* factory, Figures figures) {
  IPtr<IGraphicsPath> path(factory->createGraphicsPath());
  if (!path) return path;
  IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
  if (figures == Figures::withFarFigure) addCircle(edit.get(), 200000, 32, 100000);
  const bool elsewhere = figures == Figures::startingElsewhere;
  addCircle(edit.get(), 48, 32, 19, elsewhere);
  const Geometry::VPoint<double> curve[4] = {{4, 60}, {40, 70}, {10, -20}, {92, 6}};
  edit->beginFigure(curve[elsewhere ? 3 : 0], false);
  if (elsewhere)
    edit->addBezier(curve[2], curve[1], curve[0]);
  else
    edit->addBezier(curve[1], curve[2], curve[3]);
  edit->closeFigure(false);
  const Geometry::VPoint<double> triangle[3] = {{72, 40}, {92, 44}, {80, 60}};
  edit->beginFigure(triangle[elsewhere ? 1 : 0], false);
  edit->addLine(triangle[elsewhere ? 2 : 1]);
  edit->addLine(triangle[elsewhere ? 0 : 2]);
  edit->closeFigure(true);
  return path;
}

TEST_P(HostileDashedOutlines, DashedPathFiguresEachStartTheirOwnDashes) {
  IPtr<IGraphicsPath> cut = dashedFigures(factory.get(), Figures::withFarFigure);
  IPtr<IGraphicsPath> whole = dashedFigures(factory.get(), Figures::inSight);
  IPtr<IGraphicsPath> elsewhere = dashedFigures(factory.get(), Figures::startingElsewhere);
  ASSERT_TRUE(cut && whole && elsewhere);
  for (const DashedPathCase& c : kDashedPaths) {
    auto draw = [&](IGraphicsPath* path) {
      return drawnPixels(factory.get(), [&](IDrawDevice* device) {
        dashedPen(device, 2, 3, 2, 0, c.cap);
        EXPECT_EQ(device->drawPath(path, kDrawFrame, c.withMatrix ? &c.matrix : nullptr), S_OK) << c.name;
      });
    };
    const std::vector<uint32> drawn = draw(cut.get());
    const std::vector<uint32> expected = draw(whole.get());
    const size_t wrongPhase = differingPixels(draw(elsewhere.get()), expected);
    const size_t off = differingPixels(drawn, expected);
    EXPECT_GT(inked(expected), 100u) << c.name;
    EXPECT_GT(wrongPhase, 100u) << c.name;
    EXPECT_LE(off, 8u) << c.name << ": " << off << " of " << inked(expected) << " (starting elsewhere: " << wrongPhase
                       << ")";
  }
}

// Outlines of the shortest dashes GDI and GDI+ take, billions of them: the
// call answers, holds no memory for them, and the device draws on. The
// first ellipse's outline lies far outside the device.
struct HugeOutline {
  const char* name;
  bool path;
  Geometry::VRect<double> ellipse;
  const Geometry::VTransform<double>* matrix;
};

const Geometry::VTransform<double> kHalfScale = {0.5, 0, 0, 0.5, 5, 0};
const HugeOutline kHugeOutlines[] = {
    {"ellipse of radius 1e9 round the device", false, {48 - 1e9, 32 - 1e9, 2e9, 2e9}, nullptr},
    {"ellipse of radius 1e9 through the device", false, {-2e9, 32 - 1e9, 2e9 + 40, 2e9}, nullptr},
    {"path of a curve 2e9 wide", true, {}, nullptr},
    {"path of a curve 2e9 wide with a matrix", true, {}, &kHalfScale},
};

TEST_P(HostileDashedOutlines, HugeOutlinesOfTheShortestDashesAnswerWithBoundedMemory) {
  IPtr<IGraphicsPath> loop(factory->createGraphicsPath());
  ASSERT_TRUE(loop);
  {
    IPtr<IGraphicsPathAccessor> edit(loop->beginEdit());
    edit->beginFigure({10, 10}, false);
    edit->addBezier({2e9, 10}, {2e9, 2e9}, {10, 60});
    edit->closeFigure(true);
  }
  for (const HugeOutline& c : kHugeOutlines) {
    const uint64_t before = committedBytes();
    const std::vector<uint32> pixels = drawnPixels(factory.get(), [&](IDrawDevice* device) {
      device->saveGlobalState();
      dashedPen(device, 1, 1.0 / 16, 1.0 / 16, 0);
      if (c.path)
        EXPECT_EQ(device->drawPath(loop.get(), kDrawFrame, c.matrix), S_OK) << c.name;
      else
        EXPECT_EQ(device->drawEllipse(c.ellipse, kDrawFrame), S_OK) << c.name;
      device->restoreGlobalState();
      device->setBrushColor(0xFFFF0000);
      device->drawRect({80, 50, 10, 10}, kDrawFill);
    });
    EXPECT_LT(committedBytes() - before, uint64_t(64) << 20) << c.name;
    ASSERT_EQ(pixels.size(), size_t(kSceneWidth) * kSceneHeight) << c.name;
    EXPECT_EQ(at(pixels, 85, 55), 0xFF0000u) << c.name;
    const size_t blue = [&] {
      size_t count = 0;
      for (uint32 pixel : pixels) count += (pixel & 0x00FFFFFF) == 0x0000FF;
      return count;
    }();
    if (&c == &kHugeOutlines[0])
      EXPECT_EQ(blue, 0u) << c.name;
    else
      EXPECT_GT(blue, 10u) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(BackEnds, HostileDashedOutlines, ::testing::Values("GDI", "GDI+"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           const std::string name = info.param;
                           return name == "GDI+" ? std::string("GDIPlus") : name;
                         });

}  // namespace
