#include "foundation/lineclip.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace Malvor;

namespace {

struct Case {
  POINT p1, p2;
  bool visible;
  POINT q1, q2;
};

TEST(ClipLineToRect, Cases) {
  const RECT r{0, 0, 10, 10};
  const Case cases[] = {
      {{2, 3}, {7, 8}, true, {2, 3}, {7, 8}},          // inside: unchanged
      {{-10, 5}, {20, 5}, true, {0, 5}, {10, 5}},      // through, both ends clipped
      {{20, 5}, {-10, 5}, true, {10, 5}, {0, 5}},      // the same, reversed
      {{-5, -3}, {15, -3}, false, {-5, -3}, {15, -3}}, // horizontal above: rejected, unchanged
      {{5, -5}, {5, 20}, true, {5, 0}, {5, 10}},       // vertical through
      {{12, 0}, {20, 10}, false, {12, 0}, {20, 10}},   // right of it
      {{5, 5}, {15, 5}, true, {5, 5}, {10, 5}},        // one end out
      {{-5, 5}, {5, 15}, true, {0, 10}, {0, 10}},      // only the corner touches
      {{10, 0}, {10, 9}, true, {10, 0}, {10, 9}},      // on the right edge: kept by the edge test
  };
  for (const auto& c : cases) {
    POINT a = c.p1, b = c.p2;
    EXPECT_EQ(clipLineToRect(r, a, b), c.visible) << c.p1.x << "," << c.p1.y << " " << c.p2.x << "," << c.p2.y;
    EXPECT_EQ(a.x, c.q1.x);
    EXPECT_EQ(a.y, c.q1.y);
    EXPECT_EQ(b.x, c.q2.x);
    EXPECT_EQ(b.y, c.q2.y);
  }
}

TEST(ClipLineToRect, TruncatesTowardZero) {
  const RECT r{0, 0, 10, 10};
  POINT a{-3, 0}, b{12, 5};
  EXPECT_TRUE(clipLineToRect(r, a, b));
  // t0 = 0.2: y moves by trunc(1.0); t1 = 13/15: dx*t1 = 13, dy*t1 = 4.33 -> 4.
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.y, 1);
  EXPECT_EQ(b.x, 10);
  EXPECT_EQ(b.y, 4);
}

}  // namespace
