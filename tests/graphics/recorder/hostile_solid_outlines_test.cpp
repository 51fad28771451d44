// Solid ellipse and path outlines whose curves reach millions of pixels
// out, within the range the devices take: GDI+ overflows its stack
// flattening such curves, so they answer, hold little memory, and draw
// what can be seen of them where it is.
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

void solidPen(IDrawDevice* device, double width) {
  device->setDrawAntialiased(true);
  device->setPenColor(kBlue);
  device->setPenWidth(width);
}

// Pixels with colour on the black scene.
size_t inked(const std::vector<uint32>& pixels) { return pixelsOtherThan(pixels, 0, 0x00FFFFFF); }

class HostileSolidOutlines : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    factory = factoryNamed(GetParam());
    ASSERT_TRUE(factory);
  }
  IPtr<IFactory2> factory;
};

// Circles whose rightmost point is at (64, 32): in sight they are their
// tangent there, the column x = 64, within far less than a pixel (the arc
// leaves it by (y - 32)^2 / 2r; the lines the device flattens it into, each
// ending on a quarter's end, by 1/40 pixel or less): too little to change
// a pixel.
struct HugeCircle {
  const char* name;
  double radius;
  // Floats hold the corners exactly only in some places: the circle is
  // placed by the device transform where they do not at the origin.
  Geometry::VTransform<double> placing;
};

const HugeCircle kHugeCircles[] = {
    {"radius 1e6", 1e6, {}},
    {"radius 1e9", 1e9, {1, 0, 0, 1, 64, 32}},
};

TEST_P(HostileSolidOutlines, HugeSolidCirclesDrawTheirTangentInSight) {
  // Drawn as a path, as the circle is, through GDI+ on either device.
  IPtr<IGraphicsPath> column(factory->createGraphicsPath());
  ASSERT_TRUE(column);
  {
    IPtr<IGraphicsPathAccessor> edit(column->beginEdit());
    edit->beginFigure({64, -20}, false);
    edit->addLine({64, 84});
    edit->closeFigure(false);
  }
  const std::vector<uint32> tangent = drawnPixels(factory.get(), [&](IDrawDevice* device) {
    solidPen(device, 2);
    EXPECT_EQ(device->drawPath(column.get(), kDrawFrame, nullptr), S_OK);
  });
  EXPECT_GE(inked(tangent), size_t(2 * kSceneHeight));
  for (const HugeCircle& c : kHugeCircles) {
    const Geometry::VPoint<double> right = c.placing.isIdentity() ? Geometry::VPoint<double>{64, 32}
                                                                  : Geometry::VPoint<double>{0, 0};
    const Geometry::VRect<double> circle = {right.x - 2 * c.radius, right.y - c.radius, 2 * c.radius, 2 * c.radius};
    const uint64_t before = committedBytes();
    const std::vector<uint32> drawn = drawnPixels(factory.get(), [&](IDrawDevice* device) {
      solidPen(device, 2);
      device->concatTransformMatrix(c.placing);
      EXPECT_EQ(device->drawEllipse(circle, kDrawFrame), S_OK) << c.name;
    });
    EXPECT_LT(committedBytes() - before, uint64_t(64) << 20) << c.name;
    EXPECT_EQ(differingPixels(drawn, tangent), 0u) << c.name << ", of " << inked(tangent);
  }
}

// A dashed circle of radius 1e6 whose dashes, 1000 long, are far fewer
// than cut an outline by their count: GDI+ would overflow its stack on it.
// Its dashes start at its rightmost point, (64, 32), down the column
// x = 64, where the first one is what shows below; above, the last dash
// shows or not as the circle's length falls.
TEST_P(HostileSolidOutlines, HugeCircleOfFewDashesDrawsItsFirstDashInSight) {
  IPtr<IGraphicsPath> column(factory->createGraphicsPath());
  ASSERT_TRUE(column);
  {
    IPtr<IGraphicsPathAccessor> edit(column->beginEdit());
    edit->beginFigure({64, 32}, false);
    edit->addLine({64, 84});
    edit->closeFigure(false);
  }
  LineStyle dashes;
  dashes.cap = LineStyle::kCapButt;
  dashes.dashCount = 2;
  dashes.dashLengths[0] = 1000;
  dashes.dashLengths[1] = 1000;
  const std::vector<uint32> firstDash = drawnPixels(factory.get(), [&](IDrawDevice* device) {
    solidPen(device, 2);
    EXPECT_EQ(device->setLineStyle(dashes), S_OK);
    EXPECT_EQ(device->drawPath(column.get(), kDrawFrame, nullptr), S_OK);
  });
  EXPECT_GE(inked(firstDash), size_t(kSceneHeight));
  const uint64_t before = committedBytes();
  const std::vector<uint32> drawn = drawnPixels(factory.get(), [&](IDrawDevice* device) {
    solidPen(device, 2);
    EXPECT_EQ(device->setLineStyle(dashes), S_OK);
    EXPECT_EQ(device->drawEllipse({64 - 2e6, 32 - 1e6, 2e6, 2e6}, kDrawFrame), S_OK);
  });
  EXPECT_LT(committedBytes() - before, uint64_t(64) << 20);
  ASSERT_EQ(drawn.size(), firstDash.size());
  const size_t below = size_t(32) * kSceneWidth;
  EXPECT_EQ(differingPixels(std::vector<uint32>(drawn.begin() + below, drawn.end()),
                      std::vector<uint32>(firstDash.begin() + below, firstDash.end())),
            0u);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < kSceneWidth; ++x)
      if (x < 63 || x > 64) EXPECT_EQ(drawn[size_t(y) * kSceneWidth + x] & 0x00FFFFFF, 0u) << x << ", " << y;
}

// A closed figure of one Bezier from (10, 10) out to x = 2e9 and back to
// (10, 60), and its closing line: in sight the curve leaves along y = 10
// and comes back at 45 degrees (its control points give those tangents; it
// leaves them by less than 1e-5 pixel in sight), with miter joins at both
// ends of the closing line. A polygon of those lines, which GDI+ strokes
// whole, draws the same; so it does under a matrix that halves it, from
// twice as far out.
TEST_P(HostileSolidOutlines, HugeSolidClosedCurveDrawsItsLinesInSight) {
  auto loop = [&](double scale) {
    IPtr<IGraphicsPath> path(factory->createGraphicsPath());
    if (!path) return path;
    IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
    edit->beginFigure({10 * scale, 10 * scale}, false);
    edit->addBezier({2e9, 10 * scale}, {2e9, 2e9}, {10 * scale, 60 * scale});
    edit->closeFigure(true);
    return path;
  };
  IPtr<IGraphicsPath> polygon(factory->createGraphicsPath());
  ASSERT_TRUE(polygon);
  {
    IPtr<IGraphicsPathAccessor> edit(polygon->beginEdit());
    edit->beginFigure({10, 10}, false);
    edit->addLine({300, 10});
    edit->addLine({300, 350});
    edit->addLine({10, 60});
    edit->closeFigure(true);
  }
  const std::vector<uint32> expected = drawnPixels(factory.get(), [&](IDrawDevice* device) {
    solidPen(device, 3);
    EXPECT_EQ(device->drawPath(polygon.get(), kDrawFrame, nullptr), S_OK);
  });
  EXPECT_GT(inked(expected), size_t(3 * 86));
  const Geometry::VTransform<double> half = {0.5, 0, 0, 0.5, 0, 0};
  for (const bool halved : {false, true}) {
    IPtr<IGraphicsPath> huge = loop(halved ? 2 : 1);
    ASSERT_TRUE(huge);
    const uint64_t before = committedBytes();
    const std::vector<uint32> drawn = drawnPixels(factory.get(), [&](IDrawDevice* device) {
      solidPen(device, halved ? 6 : 3);
      EXPECT_EQ(device->drawPath(huge.get(), kDrawFrame, halved ? &half : nullptr), S_OK) << halved;
    });
    EXPECT_LT(committedBytes() - before, uint64_t(64) << 20) << halved;
    EXPECT_EQ(differingPixels(drawn, expected), 0u) << (halved ? "halved" : "as given") << ", of " << inked(expected);
  }
}

INSTANTIATE_TEST_SUITE_P(BackEnds, HostileSolidOutlines, ::testing::Values("GDI", "GDI+"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           const std::string name = info.param;
                           return name == "GDI+" ? std::string("GDIPlus") : name;
                         });

}  // namespace
