/*
 * Checks the arithmetic that turns double coordinates, colours and matrices into GDI's own types.
 * Values are truncated, not rounded, and limited to what the target type or a given range can
 * hold.
 */
#include "graphics/gdi/gdi_conversions.h"

#include <gtest/gtest.h>

using namespace Malvor;
using namespace Malvor::Graphics;

TEST(GdiConversions, PointsRectsAndColours) {
  POINT p = toPOINT({-1.7, 2.9});
  EXPECT_EQ(-1, p.x);
  EXPECT_EQ(2, p.y);
  // The far edges are truncated from the sum: 1.5 + 3.6 = 5.1 gives 5, where adding truncated
  // parts would give 4.
  RECT r = toRECT({1.5, 2.5, 3.6, 4.4});
  EXPECT_EQ(1, r.left);
  EXPECT_EQ(2, r.top);
  EXPECT_EQ(5, r.right);
  EXPECT_EQ(6, r.bottom);
  // COLORREF runs 0x00BBGGRR, so red and blue change places and alpha is dropped.
  EXPECT_EQ(COLORREF(0x00563412), toCOLORREF(0x80123456));
  EXPECT_EQ(INT32_MAX, truncToInt(1e300));
  EXPECT_EQ(INT32_MIN, truncToInt(-1e300));
  EXPECT_EQ(0, truncToInt(std::nan("")));
}

TEST(GdiConversions, RectanglesAreLimitedToTheRange) {
  // For the second case 10.7 + 5.5 = 16.2 ends at 16, so the width is 6. A rectangle beyond the
  // range ends up empty.
  struct Case {
    Geometry::VRect<double> rect;
    Geometry::VRect<int32> expected;
  } cases[] = {
      {{-1e12, -1e12, 2e12, 2e12}, {-5, -5, 105, 105}},
      {{10.7, 20.2, 5.5, 5.5}, {10, 20, 6, 5}},
      {{200, 200, 10, 10}, {200, 200, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, clampRectToRange(c.rect, -5, 100)) << c.rect.x;
}

TEST(GdiConversions, LinesAreClippedToTheRange) {
  int32 inside[4] = {1, 1, 50, 50};
  EXPECT_TRUE(clipLineToRange(inside, -5, 100));
  EXPECT_EQ(50, inside[2]);
  int32 across[4] = {-1000, 10, 1000, 10};
  EXPECT_TRUE(clipLineToRange(across, -5, 100));
  EXPECT_EQ(-5, across[0]);
  EXPECT_LE(across[2], 100);
  int32 outside[4] = {200, 200, 300, 300};
  EXPECT_FALSE(clipLineToRange(outside, -5, 100));
}

TEST(GdiConversions, LineEndsAreOrderedAndReachTheFarPixel) {
  // GDI leaves out a line's last pixel, so straight lines end one further: 10.5 becomes 11.
  struct Case {
    Geometry::VPoint<double> p1, p2;
    POINT first, last;
  } cases[] = {
      {{10.5, 3.2}, {2.2, 3.7}, {2, 3}, {11, 3}},  // horizontal, swapped by x
      {{4.0, 9.5}, {4.2, 1.0}, {4, 1}, {4, 10}},   // vertical, swapped by y
      {{1.0, 1.0}, {5.5, 7.5}, {1, 1}, {5, 7}},    // slanted: truncated only
      {{0.0, 10.6}, {10.0, 10.2}, {0, 10}, {10, 10}},  // horizontal in whole pixels: left to right
      {{10.0, 10.2}, {0.0, 10.6}, {0, 10}, {10, 10}},  // the same line the other way round
      {{10.2, 0.0}, {10.1, 20.0}, {10, 0}, {10, 20}},  // vertical in whole pixels: top to bottom
  };
  for (const Case& c : cases) {
    POINT out[2];
    toGdiLine(c.p1, c.p2, out);
    EXPECT_EQ(c.first.x, out[0].x) << c.p1.x;
    EXPECT_EQ(c.first.y, out[0].y) << c.p1.x;
    EXPECT_EQ(c.last.x, out[1].x) << c.p1.x;
    EXPECT_EQ(c.last.y, out[1].y) << c.p1.x;
  }
}

TEST(GdiConversions, ConcatenationAppliesTheNewMatrixAfterTheCurrentOne) {
  // The origin moves to 10 and is then doubled to 20; the other order would give 10.
  Geometry::VTransform<double> translate;
  translate.dx = 10;
  Geometry::VTransform<double> scale;
  scale.xx = scale.yy = 2;
  Geometry::VTransform<double> both = concatAfter(concatAfter({}, translate), scale);
  EXPECT_EQ((Geometry::VPoint<double>{20, 0}), both.transform({0, 0}));
  EXPECT_EQ((Geometry::VPoint<double>{22, 2}), both.transform({1, 1}));
  Geometry::VTransform<double> shear;
  shear.xy = 0.5;
  shear.yx = 0.25;
  shear.dy = 3;
  // XFORM multiplies row vectors, so yx goes to eM12 and xy to eM21.
  XFORM x = toXFORM(shear);
  EXPECT_EQ(1.0f, x.eM11);
  EXPECT_EQ(0.25f, x.eM12);
  EXPECT_EQ(0.5f, x.eM21);
  EXPECT_EQ(3.0f, x.eDy);
}
