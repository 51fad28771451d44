#include "graphics/gdiplus/gdiplus_dash_cuts.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

using Point = Geometry::VPoint<double>;

DashPattern pattern(double unit, double period, double shortest) {
  DashPattern p;
  p.unit = unit;
  p.period = period;
  p.shortest = shortest;
  return p;
}

const Geometry::VRect<double> kArea{0, 0, 100, 10};

}  // namespace

TEST(GdiPlusDashCuts, OnlyStrokesOfVeryManyDashesAreCut) {
  EXPECT_FALSE(needsDashCuts(pattern(1, 5, 2), 2 * kDashesDrawnWhole));
  EXPECT_TRUE(needsDashCuts(pattern(1, 5, 2), 2 * kDashesDrawnWhole + 1));
  // Dashes in widths of a wide pen are longer.
  EXPECT_FALSE(needsDashCuts(pattern(4, 5, 2), 8 * kDashesDrawnWhole));
  EXPECT_TRUE(needsDashCuts(pattern(1, 5, 2), 1e9));
  EXPECT_TRUE(needsDashCuts(pattern(1, 0, 0), 10));
  EXPECT_FALSE(needsDashCuts(pattern(1, 5, 2), 0));
}

TEST(GdiPlusDashCuts, APartStartsAWholeNumberOfPeriodsAlongTheStroke) {
  const Point line[2] = {{-1e9 + 0.5, 5}, {1e9, 5}};
  const auto parts = dashedPartsInside(line, 2, pattern(3, 2.5, 1), kArea);  // a period of 7.5
  ASSERT_EQ(parts.size(), 1u);
  ASSERT_EQ(parts[0].size(), 2u);
  const double start = parts[0][0].x;
  EXPECT_LE(start, 0.0);
  EXPECT_GT(start, -7.5);
  EXPECT_NEAR(std::remainder(start - line[0].x, 7.5), 0.0, 1e-6);
  EXPECT_EQ(parts[0][0].y, 5.0);
  EXPECT_EQ(parts[0][1].x, 100.0);
}

TEST(GdiPlusDashCuts, APolylineKeepsItsCornersAndAStartInside) {
  // In at its own start, out to the right, round and back in from below.
  const Point polyline[5] = {{10, 5}, {1e9, 5}, {1e9, 1e9}, {50, 1e9}, {50, -1e9}};
  const auto parts = dashedPartsInside(polyline, 5, pattern(1, 4, 2), kArea);
  ASSERT_EQ(parts.size(), 2u);
  ASSERT_EQ(parts[0].size(), 2u);
  EXPECT_EQ(parts[0][0].x, 10.0);  // the stroke's own start stays
  EXPECT_EQ(parts[0][1].x, 100.0);
  ASSERT_EQ(parts[1].size(), 2u);
  EXPECT_EQ(parts[1][0].x, 50.0);
  EXPECT_GE(parts[1][0].y, 10.0);
  EXPECT_LT(parts[1][0].y, 14.0);
  // Along the stroke from its start: 1e9 - 10, 1e9 - 5, 1e9 - 50, then down.
  const double along = (1e9 - 10) + (1e9 - 5) + (1e9 - 50) + (1e9 - parts[1][0].y);
  EXPECT_NEAR(std::remainder(along, 4.0), 0.0, 1e-6);
  EXPECT_EQ(parts[1][1].y, 0.0);
}

TEST(GdiPlusDashCuts, AStrokeMissingTheAreaHasNoParts) {
  const Point line[2] = {{-1e9, 50}, {1e9, 50}};
  EXPECT_TRUE(dashedPartsInside(line, 2, pattern(1, 5, 2), kArea).empty());
  const Point single[1] = {{5, 5}};
  EXPECT_TRUE(dashedPartsInside(single, 1, pattern(1, 5, 2), kArea).empty());
}

// Sides outside the area move towards it by whole periods and stay outside;
// sides inside stay where they are.
TEST(GdiPlusDashCuts, AFramesSidesOutsideMoveByWholePeriods) {
  const DashPattern p = pattern(2, 2.5, 1);  // a period of 5
  const Geometry::VRect<double> kept = dashedFrameInside({10, 2, 50, 5}, p, kArea);
  EXPECT_EQ(kept.x, 10);
  EXPECT_EQ(kept.y, 2);
  EXPECT_EQ(kept.width, 50);
  EXPECT_EQ(kept.height, 5);
  const Geometry::VRect<double> cut = dashedFrameInside({-1e6 - 3, -1e6 - 1, 2e6 + 56, 2e6 + 8}, p, kArea);
  // Left and top by 1000000 to -3 and -1; right from 1000053 by 999950 to
  // 103, bottom from 1000007 by 999995 to 12.
  EXPECT_EQ(cut.x, -3);
  EXPECT_EQ(cut.y, -1);
  EXPECT_EQ(cut.x + cut.width, 103);
  EXPECT_EQ(cut.y + cut.height, 12);
  // Without a period, or for a negative size, the frame is left alone.
  const Geometry::VRect<double> negative{-1e6, 0, -5, 5};
  EXPECT_EQ(dashedFrameInside(negative, p, kArea).x, -1e6);
  EXPECT_EQ(dashedFrameInside({-1e6, 0, 2e6, 5}, pattern(1, 0, 0), kArea).x, -1e6);
}
