#include "graphics/gdiplus/gdiplus_outline_cuts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

using Point = Geometry::VPoint<double>;

constexpr uint8_t kStart = 0, kLine = 1, kBezier = 3, kClosed = 0x80;
constexpr double kPi = 3.14159265358979323846;
// Control points along the tangents of a quarter circle, as a share of its
// radius: such a Bezier circle leaves the circle by less than 0.03%.
constexpr double kQuarterCircle = 0.5522847498307936;

struct Figures {
  std::vector<Point> points;
  std::vector<uint8_t> types;
  void add(const Point& p, uint8_t type) {
    points.push_back(p);
    types.push_back(type);
  }
  void circle(double cx, double cy, double r) {
    const double k = kQuarterCircle * r;
    add({cx + r, cy}, kStart);
    const Point controls[12] = {{cx + r, cy + k}, {cx + k, cy + r}, {cx, cy + r},     {cx - k, cy + r},
                                {cx - r, cy + k}, {cx - r, cy},     {cx - r, cy - k}, {cx - k, cy - r},
                                {cx, cy - r},     {cx + k, cy - r}, {cx + r, cy - k}, {cx + r, cy}};
    for (const Point& p : controls) add(p, kBezier);
    types.back() |= kClosed;
  }
  Outline outline() const { return {points.data(), types.data(), points.size()}; }
};

DashPattern period(double length) {
  DashPattern p;
  p.period = length;
  p.shortest = length / 2;
  return p;
}

size_t pointsIn(const std::vector<DashedPart>& parts) {
  size_t count = 0;
  for (const DashedPart& part : parts) count += part.size();
  return count;
}

}  // namespace

TEST(GdiPlusOutlineCuts, FlattenedCirclesAreAsLongAsCircles) {
  for (double r : {10.0, 1000.0, 536870912.0}) {
    Figures f;
    f.circle(3, 4, r);
    const double length = flattenedOutlineLength(f.outline(), Flattening());
    // Lines whose middles leave an arc of radius r by at most half a pixel
    // are shorter than it by at most 1 / (6 r) of its length.
    const double around = 2 * kPi * r;
    EXPECT_LT(length, around * (1 + 3e-4)) << r;
    EXPECT_GT(length, around * (1 - 1 / (6 * r) - 3e-4)) << r;
    EXPECT_LT(length, outlineLengthBound(f.outline())) << r;
  }
}

TEST(GdiPlusOutlineCuts, CurvesAreFlattenedToTheFlatnessOnTheDevice) {
  Figures f;
  f.circle(0, 0, 10);
  const Geometry::VRect<double> everywhere{-1e9, -1e9, 2e9, 2e9};
  Flattening near, enlarged;
  enlarged.toDevice = {100, 0, 0, 100, 0, 0};
  // Without dashes the circle, wholly inside, is one ring.
  const size_t coarse = pointsIn(dashedOutlinePartsInside(f.outline(), near, DashPattern(), everywhere).rings);
  const size_t fine = pointsIn(dashedOutlinePartsInside(f.outline(), enlarged, DashPattern(), everywhere).rings);
  EXPECT_GT(coarse, 8u);
  EXPECT_GT(fine, 4 * coarse);
  // Every point lies on the circle (within the Bezier's own error).
  for (const DashedPart& part : dashedOutlinePartsInside(f.outline(), enlarged, DashPattern(), everywhere).rings)
    for (const Point& p : part) EXPECT_NEAR(std::hypot(p.x, p.y), 10, 0.003);
}

TEST(GdiPlusOutlineCuts, ClosedFiguresBeginWithTheirClosingLine) {
  Figures f;
  f.add({10, 10}, kStart);
  f.add({40, 10}, kLine);
  f.add({40, 30}, kLine | kClosed);
  const OutlineParts parts = dashedOutlinePartsInside(f.outline(), Flattening(), period(5), {0, 0, 100, 100});
  EXPECT_TRUE(parts.open.empty());
  ASSERT_EQ(parts.closed.size(), 1u);
  const std::vector<Point> expected = {{40, 30}, {10, 10}, {40, 10}, {40, 30}};
  ASSERT_EQ(parts.closed[0].size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(parts.closed[0][i].x, expected[i].x) << i;
    EXPECT_EQ(parts.closed[0][i].y, expected[i].y) << i;
  }
}

TEST(GdiPlusOutlineCuts, EachFigureStartsItsOwnDashes) {
  // Two open lines that enter the area 1003 and 2 along themselves: each
  // part begins a whole number of periods of 5 along its own figure, the
  // second whatever the length of the first.
  Figures f;
  f.add({-1003, 5}, kStart);
  f.add({50, 5}, kLine);
  f.add({-2, 20}, kStart);
  f.add({50, 20}, kLine);
  const OutlineParts parts = dashedOutlinePartsInside(f.outline(), Flattening(), period(5), {0, 0, 100, 100});
  EXPECT_TRUE(parts.closed.empty());
  ASSERT_EQ(parts.open.size(), 2u);
  EXPECT_NEAR(parts.open[0].front().x, -3, 1e-9);
  EXPECT_NEAR(parts.open[1].front().x, -2, 1e-9);
  EXPECT_DOUBLE_EQ(parts.open[0].back().x, 50);
}

TEST(GdiPlusOutlineCuts, PartsOutOfSightAreLeftOut) {
  // A circle of radius 2^29 round the area shows nothing; one through it
  // only its part near the area, a few lines long.
  Figures round, through;
  round.circle(0, 0, 536870912);
  through.circle(20 - 536870912, 5, 536870912);
  const Geometry::VRect<double> area{0, 0, 100, 10};
  const OutlineParts none = dashedOutlinePartsInside(round.outline(), Flattening(), period(5), area);
  EXPECT_TRUE(none.open.empty() && none.closed.empty());
  const OutlineParts some = dashedOutlinePartsInside(through.outline(), Flattening(), period(5), area);
  ASSERT_FALSE(some.closed.empty());
  EXPECT_LT(pointsIn(some.closed), 8u);
  for (const DashedPart& part : some.closed)
    for (const Point& p : part) EXPECT_NEAR(p.x, 20, 6) << p.y;
}

// A solid pen has no dashes to keep in place: its parts begin where the
// outline enters the area, and a closed figure that starts inside it keeps
// its join there, in one part through its start or, wholly inside, as a
// ring.
TEST(GdiPlusOutlineCuts, SolidClosedFiguresKeepTheirJoinAtTheirStart) {
  const Geometry::VRect<double> area{0, 0, 100, 100};
  Figures triangle;  // leaves the area along its second side only
  triangle.add({10, 10}, kStart);
  triangle.add({1000, 50}, kLine);
  triangle.add({10, 90}, kLine | kClosed);
  const OutlineParts cut = dashedOutlinePartsInside(triangle.outline(), Flattening(), DashPattern(), area);
  EXPECT_TRUE(cut.open.empty());
  EXPECT_TRUE(cut.rings.empty());
  // The stroke starts at (10, 90), along the closing line, and leaves the
  // area once: one part, from where the far side enters the area (at no
  // period's start) through the start to where the next side leaves it.
  ASSERT_EQ(cut.closed.size(), 1u);
  const double enteredAt = 40 * 90.0 / 990;
  const std::vector<Point> through = {{100, 90 - enteredAt}, {10, 90}, {10, 10}, {100, 10 + enteredAt}};
  ASSERT_EQ(cut.closed[0].size(), through.size());
  for (size_t i = 0; i < through.size(); ++i) {
    EXPECT_NEAR(cut.closed[0][i].x, through[i].x, 1e-9) << i;
    EXPECT_NEAR(cut.closed[0][i].y, through[i].y, 1e-9) << i;
  }

  Figures inside;
  inside.add({10, 10}, kStart);
  inside.add({50, 10}, kLine);
  inside.add({50, 60}, kLine | kClosed);
  const OutlineParts ring = dashedOutlinePartsInside(inside.outline(), Flattening(), DashPattern(), area);
  EXPECT_TRUE(ring.closed.empty());
  ASSERT_EQ(ring.rings.size(), 1u);
  const std::vector<Point> expected = {{50, 60}, {10, 10}, {50, 10}, {50, 60}};
  ASSERT_EQ(ring.rings[0].size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(ring.rings[0][i].x, expected[i].x) << i;

  // Dashed, the same figures keep the parts their dashes start.
  EXPECT_EQ(dashedOutlinePartsInside(triangle.outline(), Flattening(), period(5), area).closed.size(), 2u);
  EXPECT_TRUE(dashedOutlinePartsInside(inside.outline(), Flattening(), period(5), area).rings.empty());
}

TEST(GdiPlusOutlineCuts, CurvesReachTooFarBeyondTheFarthestWholeCurveOnTheDevice) {
  Figures near, far, lines;
  near.circle(0, 0, kFarthestWholeCurve);
  far.circle(1, 0, kFarthestWholeCurve);
  lines.add({-1e9, 0}, kStart);
  lines.add({1e9, 5}, kLine);
  EXPECT_FALSE(curvesReachTooFar(near.outline(), {}));
  EXPECT_TRUE(curvesReachTooFar(far.outline(), {}));
  EXPECT_TRUE(curvesReachTooFar(near.outline(), {1, 0, 0, 1, 0, -1}));
  EXPECT_FALSE(curvesReachTooFar(far.outline(), {0.5, 0, 0, 0.5, 0, 0}));
  // GDI+ strokes lines of any length in the int32 range.
  EXPECT_FALSE(curvesReachTooFar(lines.outline(), {}));
}
