/*
 * Checks the transform and rectangle arithmetic on small values worked out by hand, comparing
 * exactly except where an inverse may round.
 */
#include "graphics/interfaces/geometry.h"

#include <gtest/gtest.h>

using namespace Malvor::Geometry;

namespace {

using Transform = VTransform<double>;
using Rect = VRect<double>;
using Point = VPoint<double>;

}  // namespace

TEST(GeometryOperations, IdentityIsExactAndSignedZeroCounts) {
  EXPECT_TRUE(Transform().isIdentity());
  // -0.0 equals 0.0 in floating point, so signed zeros still make an identity, while 1e-300 does
  // not.
  EXPECT_TRUE((Transform{1, -0.0, 0, 1, 0, -0.0}).isIdentity());
  EXPECT_FALSE((Transform{1, 0, 0, 1, 1e-300, 0}).isIdentity());
}

TEST(GeometryOperations, ScaleMultipliesEachOutputRow) {
  Transform t{1, 2, 3, 4, 5, 6};
  t.scale(10, 100);
  EXPECT_EQ((Transform{10, 20, 300, 400, 50, 600}), t);
}

TEST(GeometryOperations, InverseUndoesTheTransform) {
  const Transform t{2, 1, -1, 3, 10, -4};
  Transform inv = t.inverse();
  Point p = inv.transform(t.transform(Point{7, -5}));
  EXPECT_NEAR(7, p.x, 1e-12);
  EXPECT_NEAR(-5, p.y, 1e-12);
}

TEST(GeometryOperations, SingularInverseIsTheIdentity) {
  // The determinant is 1 * 4 - 2 * 2 = 0, so there is nothing to divide by.
  EXPECT_TRUE((Transform{1, 2, 2, 4, 5, 6}).inverse().isIdentity());
  EXPECT_TRUE((Transform{0, 0, 0, 0, 0, 0}).inverse().isIdentity());
}

TEST(GeometryOperations, IncludeGrowsInEveryDirection) {
  Rect r{10, 10, 5, 5};
  r.include(Point{12, 12});
  EXPECT_EQ((Rect{10, 10, 5, 5}), r);
  r.include(Point{0, 20});
  // x 10 to 15 grows down to 0 and y 10 to 15 up to 20, giving width 15 and height 10.
  EXPECT_EQ((Rect{0, 10, 15, 10}), r);
  r.include(Point{30, -10});
  EXPECT_EQ((Rect{0, -10, 30, 30}), r);
}

TEST(GeometryOperations, TransformBoundsOfARotationIsTheAxisAlignedBox) {
  // 90 degrees: (x, y) -> (-y, x).
  const Transform rotate{0, -1, 1, 0, 0, 0};
  EXPECT_EQ((Rect{-30, 10, 20, 20}), Transform::transformBounds(Rect{10, 10, 20, 20}, rotate));
  const Transform scaleAndMove{2, 0, 0, -1, 5, 0};
  // y 0 to 4 turns into 0 to -4; the box starts at the smaller end.
  EXPECT_EQ((Rect{5, -4, 6, 4}), Transform::transformBounds(Rect{0, 0, 3, 4}, scaleAndMove));
}
