/*
 * Checks how a Direct2D path is edited, measured, replayed, cloned and appended to. Tests write
 * figures through the accessor from beginEdit and let it go, mostly by closing an inner scope,
 * before they ask the path for bounds or its figures. Replaying into a recording accessor shows
 * what the geometry really holds, while closedOnly reads the flag the path keeps beside it. Some
 * tests keep the edit open on purpose, to see clone and addPath fail.
 */
#include "tests/graphics/d2d/d2d_path_fixture.h"

#include "graphics/d2d/d2d_factory.h"
#include "graphics/interfaces/drawlith.h"
#include "tests/support/wine_detect.h"

using namespace Malvor;
using namespace Malvor::Graphics;
using Malvor::TestSupport::D2DPathTest;

namespace {

// The tolerance allows for Direct2D storing coordinates as single-precision floats.
void expectRect(const Geometry::VRect<double>& r, double x, double y, double w, double h) {
  EXPECT_NEAR(x, r.x, 1e-3);
  EXPECT_NEAR(y, r.y, 1e-3);
  EXPECT_NEAR(w, r.width, 1e-3);
  EXPECT_NEAR(h, r.height, 1e-3);
}

}  // namespace

TEST_F(D2DPathTest, SegmentsWithoutAnOpenFigureAreRefusedAndAddNothing) {
  IPtr<IGraphicsPath> path = newPath();
  {
    IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
    ASSERT_TRUE(edit);
    // The refusal is S_FALSE, which is a success code, so a SUCCEEDED check would not notice that
    // nothing was added.
    EXPECT_EQ(S_FALSE, edit->addLine({10, 10}));
    EXPECT_EQ(S_FALSE, edit->addBezier({1, 1}, {2, 2}, {3, 3}));
    EXPECT_EQ(S_FALSE, edit->addQuadBezier({1, 1}, {2, 2}));
    EXPECT_EQ(S_FALSE, edit->closeFigure(true));
  }
  EXPECT_TRUE(replay(path.get()).empty());
  // A path without figures counts as having only closed ones: the flag starts true and is cleared
  // by the first figure that ends open.
  EXPECT_TRUE(closedOnly(path.get()));
}

TEST_F(D2DPathTest, ASecondBeginEditGivesNull) {
  IPtr<IGraphicsPath> path = triangle({10, 10}, {50, 10}, {30, 40});
  // The accessor from triangle is already gone, so this is not about two edits at once: a path can
  // be edited a single time.
  EXPECT_EQ(nullptr, path->beginEdit());
}

TEST_F(D2DPathTest, BoundsAndClosedFiguresOfATriangle) {
  IPtr<IGraphicsPath> path = triangle({10, 10}, {50, 10}, {30, 40});
  Geometry::VRect<double> bounds;
  ASSERT_EQ(S_OK, path->getBounds(bounds));
  expectRect(bounds, 10, 10, 40, 30);
  EXPECT_TRUE(closedOnly(path.get()));
}

TEST_F(D2DPathTest, AFigureEndedOpenClearsTheClosedFlag) {
  IPtr<IGraphicsPath> begunAgain = newPath();
  {
    IPtr<IGraphicsPathAccessor> edit(begunAgain->beginEdit());
    edit->beginFigure({0, 0}, true);
    edit->addLine({10, 0});
    // Beginning here, without closeFigure, ends the first figure as open. The second one is closed
    // properly, but that does not set the flag again.
    edit->beginFigure({20, 20}, true);
    edit->addLine({30, 20});
    edit->closeFigure(true);
  }
  EXPECT_FALSE(closedOnly(begunAgain.get()));
  EXPECT_FALSE(closedOnly(triangle({0, 0}, {10, 0}, {10, 10}, false).get()));
}

TEST_F(D2DPathTest, IterateGivesBackLinesAndQuadraticsAsCubics) {
  IPtr<IGraphicsPath> path = newPath();
  {
    IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
    edit->beginFigure({0, 0}, true);
    edit->addLine({30, 0});
    // The current point is (30, 0), the control point (60, 0) and the end (60, 30). The first
    // cubic control is 30 + 2/3 · 30 = 50 in x, the second 30 - 2/3 · 30 = 10 in y, which gives
    // (50, 0) and (60, 10).
    edit->addQuadBezier({60, 0}, {60, 30});
    edit->addBezier({60, 40}, {50, 50}, {40, 50});
    edit->closeFigure(true);
    // The second figure is hollow and open, so that both flags are seen with either value in the
    // replay.
    edit->beginFigure({100, 100}, false);
    edit->addLine({110, 100});
    edit->closeFigure(false);
  }
  const std::vector<TestSupport::AccessorCall> calls = replay(path.get());
  const std::vector<TestSupport::AccessorCall> expected = {
      {"beginFigure", {0, 0, 1}},
      {"addLine", {30, 0}},
      // The quadratic's control point two thirds of the way from each end.
      {"addBezier", {50, 0, 60, 10, 60, 30}},
      {"addBezier", {60, 40, 50, 50, 40, 50}},
      {"closeFigure", {1}},
      {"beginFigure", {100, 100, 0}},
      {"addLine", {110, 100}},
      {"closeFigure", {0}},
  };
  // The sizes are asserted before the loops because they index both lists by the expected length.
  ASSERT_EQ(expected.size(), calls.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i].name, calls[i].name) << i;
    ASSERT_EQ(expected[i].values.size(), calls[i].values.size()) << i;
    for (size_t v = 0; v < expected[i].values.size(); ++v)
      EXPECT_NEAR(expected[i].values[v], calls[i].values[v], 1e-3) << i << " " << v;
  }
}

TEST_F(D2DPathTest, IterateRefusesANullSink) {
  QueryPtr<IGraphicsPathIterator> iterator(newPath());
  EXPECT_EQ(E_INVALIDARG, iterator->iterate(nullptr));
}

TEST_F(D2DPathTest, CloneUnderScaleTwoDoublesTheBounds) {
  IPtr<IGraphicsPath> path = triangle({10, 10}, {50, 10}, {30, 40});
  Geometry::VTransform<double> scale;
  // Both axes must be set; the remaining members keep their defaults, which leave the position
  // unshifted. The triangle's box from (10, 10), 40 by 30, becomes (20, 20), 80 by 60: the origin
  // scales as well.
  scale.xx = scale.yy = 2;
  IPtr<IGraphicsPath> copy(path->clone(scale));
  ASSERT_TRUE(copy);
  Geometry::VRect<double> bounds;
  ASSERT_EQ(S_OK, copy->getBounds(bounds));
  expectRect(bounds, 20, 20, 80, 60);
  EXPECT_TRUE(closedOnly(copy.get()));
}

TEST_F(D2DPathTest, ACloneOfAnOpenFigureStaysOpen) {
  IPtr<IGraphicsPath> polyline = triangle({0, 0}, {10, 0}, {10, 10}, false);
  IPtr<IGraphicsPath> copy(polyline->clone(Geometry::VTransform<double>{}));
  ASSERT_TRUE(copy);
  EXPECT_FALSE(closedOnly(copy.get()));
  const std::vector<TestSupport::AccessorCall> calls = replay(copy.get());
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ("closeFigure", calls.back().name);
  // The last replayed call must end the figure with a flag of 0; a cloned path that closed it
  // would add an edge back to the start.
  EXPECT_EQ(0.0, calls.back().values[0]);
}

TEST_F(D2DPathTest, CloneDuringAnOpenEditGivesNull) {
  DRAWLITH_SKIP_UNDER_WINE("Wine streams a path geometry whose sink is still open");
  IPtr<IGraphicsPath> path = newPath();
  // The accessor stays alive to the end of the test, so the geometry's sink is never closed and
  // its figures cannot be read for a copy.
  IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
  edit->beginFigure({0, 0}, true);
  edit->addLine({10, 10});
  EXPECT_EQ(nullptr, path->clone(Geometry::VTransform<double>{}));
}

TEST_F(D2DPathTest, AddPathAppendsTheOtherPathTransformed) {
  IPtr<IGraphicsPath> other = triangle({0, 0}, {10, 0}, {10, 10});
  IPtr<IGraphicsPath> path = newPath();
  {
    IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
    edit->beginFigure({0, 0}, true);
    edit->addLine({5, 5});
    edit->closeFigure(true);
    Geometry::VTransform<double> move;
    move.dx = 100;
    EXPECT_EQ(S_OK, edit->addPath(other.get(), &move));
    // The edit goes on after the appended figures.
    EXPECT_EQ(S_OK, edit->beginFigure({0, 200}, true));
    EXPECT_EQ(S_OK, edit->addLine({1, 200}));
    EXPECT_EQ(S_OK, edit->closeFigure(true));
  }
  Geometry::VRect<double> bounds;
  ASSERT_EQ(S_OK, path->getBounds(bounds));
  // The own figures reach from (0, 0) to (5, 5) and lie at y = 200; the appended triangle covers x
  // from 100 to 110. Together that is 110 wide and 200 high. Without the move the width would be
  // 10, and without the later figure the height would be 10.
  expectRect(bounds, 0, 0, 110, 200);
  EXPECT_TRUE(closedOnly(path.get()));
}

TEST_F(D2DPathTest, AddPathOfOpenFiguresClearsTheClosedFlag) {
  IPtr<IGraphicsPath> polyline = triangle({0, 0}, {10, 0}, {10, 10}, false);
  IPtr<IGraphicsPath> path = newPath();
  {
    IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
    // No transform is given, which is allowed; the source path itself is what must not be null.
    EXPECT_EQ(S_OK, edit->addPath(polyline.get(), nullptr));
  }
  EXPECT_FALSE(closedOnly(path.get()));
}

TEST_F(D2DPathTest, AddPathRefusesPathsOfOtherBackEnds) {
  IPtr<IGraphicsPath> path = newPath();
  IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
  IPtr<TestSupport::RecordingAccessor> notAPath(new TestSupport::RecordingAccessor);
  EXPECT_EQ(E_INVALIDARG, edit->addPath(nullptr, nullptr));
  // A living object that is no path is passed under the path type, so the refusal has to come from
  // asking the object what it is. The pointer serves only that purpose and must not be used as a
  // path.
  EXPECT_EQ(E_INVALIDARG, edit->addPath(reinterpret_cast<IGraphicsPath*>(notAPath.get()), nullptr));
  // A refused argument leaves the edit usable, unlike an append that fails midway.
  EXPECT_EQ(S_OK, edit->beginFigure({0, 0}, true));
}

TEST_F(D2DPathTest, AddPathOfAnUnfinishedPathFailsAndEndsTheEdit) {
  DRAWLITH_SKIP_UNDER_WINE("Wine streams a path geometry whose sink is still open");
  IPtr<IGraphicsPath> path = newPath();
  IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
  IPtr<IGraphicsPath> unfinished = newPath();
  IPtr<IGraphicsPathAccessor> otherEdit(unfinished->beginEdit());
  otherEdit->beginFigure({0, 0}, true);
  otherEdit->addLine({1, 1});
  // The argument is a proper path, so this is E_FAIL and not E_INVALIDARG: the trouble shows only
  // when its figures are read.
  EXPECT_EQ(E_FAIL, edit->addPath(unfinished.get(), nullptr));
  // The failed append leaves the edit without a figure sink.
  EXPECT_EQ(S_FALSE, edit->beginFigure({0, 0}, true));
}

TEST_F(D2DPathTest, TheFactoryMakesEditablePaths) {
  IPtr<IFactory2> d2d(static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), "D2D")));
  ASSERT_TRUE(d2d);
  IPtr<IGraphicsPath> path(d2d->createGraphicsPath());
  ASSERT_TRUE(path);
  {
    IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
    ASSERT_TRUE(edit);
    edit->beginFigure({1, 2}, true);
    edit->addLine({5, 8});
    edit->closeFigure(true);
  }
  Geometry::VRect<double> bounds;
  ASSERT_EQ(S_OK, path->getBounds(bounds));
  expectRect(bounds, 1, 2, 4, 6);
}
