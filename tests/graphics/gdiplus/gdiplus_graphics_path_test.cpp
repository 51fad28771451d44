/*
 * Builds GDI+ paths through the accessor that beginEdit returns and checks what was stored. Most
 * tests replay the path into a sink that turns each call into a line of text and compare the whole
 * text; arcs are checked by their bounds and last point instead. The fixture makes the factory,
 * one path and its accessor. A test that needs an empty path again has to replace both path and
 * accessor, because an accessor goes on editing the path it came from.
 */
#include "graphics/gdi/gdi_factory.h"
#include "graphics/gdiplus/gdiplus_factory.h"
#include "graphics/gdiplus/gdiplus_graphics_path.h"
#include "graphics/interfaces/path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

// Writes every call it receives as a line of text.
class RecordingSink
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<NonDestroyable>, Directly<IGraphicsPathAccessor>> {
 public:
  // A true flag stands for the winding fill mode, false for alternate. Coordinates print in the
  // stream's default format, so whole numbers appear without a decimal point.
  ResultCode beginFigure(const Geometry::VPoint<double>& p, bool flag) override {
    out << "begin " << p.x << "," << p.y << (flag ? " winding" : " alternate") << "\n";
    return S_OK;
  }
  ResultCode closeFigure(bool closed) override {
    out << (closed ? "close\n" : "open\n");
    return S_OK;
  }
  ResultCode addLine(const Geometry::VPoint<double>& p) override {
    out << "line " << p.x << "," << p.y << "\n";
    return S_OK;
  }
  ResultCode addBezier(const Geometry::VPoint<double>& a, const Geometry::VPoint<double>& b,
                       const Geometry::VPoint<double>& c) override {
    out << "bezier " << a.x << "," << a.y << " " << b.x << "," << b.y << " " << c.x << "," << c.y << "\n";
    return S_OK;
  }
  // No expected text holds "quad", "arc" or "path", so a replay that used one of these three calls
  // would fail the comparison.
  ResultCode addQuadBezier(const Geometry::VPoint<double>&, const Geometry::VPoint<double>&) override {
    out << "quad\n";
    return S_OK;
  }
  ResultCode addArc(const Geometry::VRect<double>&, double, double) override {
    out << "arc\n";
    return S_OK;
  }
  ResultCode addPath(IGraphicsPath*, const Geometry::VTransform<double>*) override {
    out << "path\n";
    return S_OK;
  }
  std::ostringstream out;
};

class GdiPlusPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = GdiPlusFactoryImpl::create();
    ASSERT_TRUE(factory);
    path = factory->createGraphicsPath();
    ASSERT_TRUE(path);
    edit = path->beginEdit();
    ASSERT_TRUE(edit);
  }
  // Uses a new sink for each call, so the text covers the whole path from its start, and it can be
  // called while the accessor is still open.
  std::string replay() {
    RecordingSink sink;
    QueryPtr<IGraphicsPathIterator> iterator(path);
    EXPECT_EQ(S_OK, iterator->iterate(&sink));
    return sink.out.str();
  }
  // GDI+ keeps points in single precision and they are widened to double here, which is why
  // callers compare with a tolerance.
  Geometry::VPoint<double> lastPoint() {
    Gdiplus::GpPointF p;
    Gdiplus::DllExports::GdipGetPathLastPoint(QueryPtr<IGdiPlusGraphicsPath>(path)->getGdiplusPath()->get(), &p);
    return {p.X, p.Y};
  }
  IPtr<IFactory2> factory;
  IPtr<IGraphicsPath> path;
  IPtr<IGraphicsPathAccessor> edit;
};

}  // namespace

TEST_F(GdiPlusPaths, ClosedFigureReplaysClosed) {
  edit->beginFigure({1, 1}, true);
  edit->addLine({5, 1});
  edit->closeFigure(true);
  EXPECT_EQ("begin 1,1 winding\nline 5,1\nclose\n", replay());
}

TEST_F(GdiPlusPaths, TwoOpenFiguresReplayOpen) {
  edit->beginFigure({0, 0}, false);
  edit->addLine({4, 0});
  // Beginning a second figure ends the first one without closing it: "open" is replayed for it
  // although closeFigure was never called.
  edit->beginFigure({0, 2}, false);
  edit->addLine({4, 2});
  EXPECT_EQ("begin 0,0 alternate\nline 4,0\nopen\nbegin 0,2 alternate\nline 4,2\nopen\n", replay());
}

TEST_F(GdiPlusPaths, LastFigureBegunDecidesTheFillMode) {
  edit->beginFigure({0, 0}, true);
  edit->addLine({4, 0});
  edit->closeFigure(true);
  // A GDI+ path has one fill mode for all its figures, so this false also turns the first figure,
  // begun with true, into alternate.
  edit->beginFigure({0, 2}, false);
  edit->addLine({4, 2});
  EXPECT_EQ("begin 0,0 alternate\nline 4,0\nclose\nbegin 0,2 alternate\nline 4,2\nopen\n", replay());
}

TEST_F(GdiPlusPaths, QuadraticBezierReplaysAsItsCubic) {
  edit->beginFigure({0, 0}, false);
  // Each cubic control point lies two thirds of the way from an end to the quadratic one: from
  // (0,0) towards (3,3) gives (2,2), and from (6,0) towards (3,3) gives (4,2).
  edit->addQuadBezier({3, 3}, {6, 0});
  EXPECT_EQ("begin 0,0 alternate\nbezier 2,2 4,2 6,0\nopen\n", replay());
}

TEST_F(GdiPlusPaths, OpenFigureContinuesAfterCloseFigureFalse) {
  edit->beginFigure({0, 0}, false);
  edit->addLine({1, 0});
  // Passing false neither closes nor ends the figure: the next line goes on from (1,0), and the
  // replay has one "open", at the end.
  edit->closeFigure(false);
  edit->addLine({1, 1});
  EXPECT_EQ("begin 0,0 alternate\nline 1,0\nline 1,1\nopen\n", replay());
}

TEST_F(GdiPlusPaths, CurvesContinueFromTheStoredEnd) {
  edit->beginFigure({0, 0}, false);
  edit->addBezier({1, 0}, {2, 1}, {3, 3});
  // The line starts at the curve's end (3,3), which must not be stored a second time.
  edit->addLine({6, 3});
  EXPECT_EQ("begin 0,0 alternate\nbezier 1,0 2,1 3,3\nline 6,3\nopen\n", replay());
}

TEST_F(GdiPlusPaths, ArcBoundsPassUnchanged) {
  edit->beginFigure({0, 0}, false);
  EXPECT_EQ(S_OK, edit->addArc({-20.5, 3.7, 100, 50}, 0, 360));
  // GDI+ joins the figure's start to the arc: begin again for the bounds.
  path = factory->createGraphicsPath();
  edit = path->beginEdit();
  EXPECT_EQ(S_OK, edit->addArc({-20.5, 3.7, 100, 50}, 0, 360));
  Geometry::VRect<double> bounds;
  ASSERT_EQ(S_OK, path->getBounds(bounds));
  EXPECT_NEAR(-20.5, bounds.x, 1e-3);
  EXPECT_NEAR(3.7, bounds.y, 1e-3);
  EXPECT_NEAR(100, bounds.width, 1e-3);
  EXPECT_NEAR(50, bounds.height, 1e-3);
}

TEST_F(GdiPlusPaths, ArcsSweepClockwiseFromStartToEnd) {
  struct Case {
    // In degrees. Since y grows downwards, 90 is the bottom of the ellipse and increasing angles
    // run clockwise.
    double start, end;
    // The box 100 by 50 has its centre at (50,25), so 0 degrees is (100,25), 90 is (50,50) and -90
    // is (50,0).
    double endX, endY;
    double minY;  // the highest point reached
  } cases[] = {
      {0, 90, 50, 50, 25},   // down the right side to the bottom
      {90, 0, 100, 25, 0},   // 270 degrees, over the top
      {0, -90, 50, 0, 0},    // the same as 0 to 270
      {0, 450, 50, 50, 25},  // reduced to 90
      {360, 720, 100, 25, 0},  // a full turn stays one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    // A new path for each case, since GDI+ would join the arc to the previous one with a line and
    // change the bounds.
    path = factory->createGraphicsPath();
    edit = path->beginEdit();
    EXPECT_EQ(S_OK, edit->addArc({0, 0, 100, 50}, c.start, c.end));
    Geometry::VPoint<double> last = lastPoint();
    EXPECT_NEAR(c.endX, last.x, 1e-3);
    EXPECT_NEAR(c.endY, last.y, 1e-3);
    Geometry::VRect<double> bounds;
    ASSERT_EQ(S_OK, path->getBounds(bounds));
    EXPECT_NEAR(c.minY, bounds.y, 1e-3);
  }
}

TEST(GdiPlusArcSweep, ReducedIntoZeroTo360InOneStep) {
  struct Case {
    double start, end, sweep;
  } cases[] = {
      {0, 90, 90}, {90, 0, 270}, {0, 360, 360}, {0, 720, 360}, {0, 0, 0},    {0, -360, 0},
      {0, -10, 350}, {10, 370.5, 360.5 - 360}, {0, 1e300, 360},  // 1e300 is a whole number of turns
  };
  // Turns of zero or backwards by whole circles give 0, forward whole circles give 360: {0, -360}
  // is 0 but {0, 720} is 360. Other sweeps are brought into the range, so -10 becomes 350 and
  // 360.5 becomes 0.5.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.sweep, GdiPlusPathAccessor::arcSweep(c.start, c.end)) << c.end;
  // For this size only the range is checked, not an exact sweep.
  EXPECT_GE(GdiPlusPathAccessor::arcSweep(0, -1e300), 0.0);
  EXPECT_LE(GdiPlusPathAccessor::arcSweep(0, -1e300), 360.0);
}

TEST_F(GdiPlusPaths, NonFiniteArcAnglesAreRefused) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(E_INVALIDARG, edit->addArc({0, 0, 10, 10}, nan, 90));
  EXPECT_EQ(E_INVALIDARG, edit->addArc({0, 0, 10, 10}, 0, inf));
  EXPECT_EQ(E_INVALIDARG, edit->addArc({0, 0, 10, 10}, -inf, inf));
  // The refused arcs must not have left a point behind.
  EXPECT_EQ("", replay());
}

// A sweep that no double holds is refused like a non-finite angle; angles
// beyond single precision are reduced before GDI+ sees them as floats.
TEST_F(GdiPlusPaths, ArcAnglesAreReducedInDoublePrecision) {
  // Both angles are finite, but their difference of 2e308 exceeds the largest double, about
  // 1.8e308.
  EXPECT_EQ(E_INVALIDARG, edit->addArc({0, 0, 100, 50}, -1e308, 1e308));
  EXPECT_EQ("", replay());
  // The start angle is beyond the largest float, about 3.4e38, and would become infinite if
  // converted before the reduction.
  EXPECT_EQ(S_OK, edit->addArc({0, 0, 100, 50}, -1e39, 0));
  Geometry::VRect<double> bounds;
  ASSERT_EQ(S_OK, path->getBounds(bounds));
  EXPECT_TRUE(std::isfinite(bounds.width) && std::isfinite(bounds.height));
  // -1e39 + 1e39 degrees: the arc ends where 0 degrees lies.
  const Geometry::VPoint<double> last = lastPoint();
  EXPECT_NEAR(100, last.x, 1e-3);
  EXPECT_NEAR(25, last.y, 1e-3);
}

TEST_F(GdiPlusPaths, PointsBeyondTheInt32RangeAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN lies in no range, so it is refused along with values that are too large.
  EXPECT_EQ(E_INVALIDARG, edit->beginFigure({nan, 0}, false));
  EXPECT_EQ(S_OK, edit->beginFigure({0, 0}, false));
  EXPECT_EQ(E_INVALIDARG, edit->addLine({1e39, 0}));
  // The end point (1,1) is fine; one control point beyond about 2.147e9 is enough to refuse the
  // whole curve.
  EXPECT_EQ(E_INVALIDARG, edit->addBezier({0, 0}, {3e9, 0}, {1, 1}));
  EXPECT_EQ(E_INVALIDARG, edit->addQuadBezier({0, -3e9}, {1, 1}));
  // The corner is in range, but the width puts the right edge outside it.
  EXPECT_EQ(E_INVALIDARG, edit->addArc({0, 0, 1e20, 10}, 0, 90));
  EXPECT_EQ(S_OK, edit->addLine({1, 1}));
  // Refused calls leave the figure as it was: only the valid start and the valid line are
  // replayed.
  EXPECT_EQ("begin 0,0 alternate\nline 1,1\nopen\n", replay());
}

TEST_F(GdiPlusPaths, CopiesAndAppendedPathsAreNotOffered) {
  edit->beginFigure({0, 0}, false);
  edit->addLine({1, 1});
  IPtr<IGraphicsPath> other(factory->createGraphicsPath());
  // S_FALSE and the null clone below tell the caller that nothing was done; the path being edited
  // stays unchanged.
  EXPECT_EQ(S_FALSE, edit->addPath(other.get(), nullptr));
  EXPECT_EQ(nullptr, path->clone(Geometry::VTransform<double>()));
  EXPECT_EQ("begin 0,0 alternate\nline 1,1\nopen\n", replay());
}

TEST_F(GdiPlusPaths, IterationOfNothing) {
  QueryPtr<IGraphicsPathIterator> iterator(path);
  ASSERT_TRUE(iterator);
  EXPECT_EQ(E_INVALIDARG, iterator->iterate(nullptr));
  EXPECT_EQ("", replay());
  // A path without points has no bounds: the record is left as it was.
  Geometry::VRect<double> bounds{1, 2, 3, 4};
  EXPECT_EQ(S_FALSE, path->getBounds(bounds));
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ((Geometry::VRect<double>{1, 2, 3, 4}), bounds);
}

TEST_F(GdiPlusPaths, QueryTablesAndClassNames) {
  EXPECT_NE(nullptr, objectCast<GdiPlusGraphicsPath>(path.get()));
  EXPECT_NE(nullptr, objectCast<GdiPlusPathAccessor>(edit.get()));
  QueryPtr<IGdiPlusGraphicsPath> native(path);
  ASSERT_TRUE(native);
  EXPECT_NE(nullptr, native->getGdiplusPath()->get());
  // The accessor is an object of its own and does not answer for the path it edits.
  EXPECT_FALSE(QueryPtr<IGraphicsPath>(edit));
  IPtr<IGraphicsPathAccessor> second(path->beginEdit());
  EXPECT_TRUE(second);
  // Two accessors can be open on one path, and releasing the first must leave the second working.
  edit.reset();
  second->beginFigure({2, 2}, false);
  second->addLine({3, 3});
  EXPECT_EQ("begin 2,2 alternate\nline 3,3\nopen\n", replay());
}

TEST(GdiPlusPathsOfGdi, GdiFactoryHandsOutGdiPlusPaths) {
  IPtr<IFactory2> gdi(GdiFactoryImpl::create());
  ASSERT_TRUE(gdi);
  IPtr<IGraphicsPath> path(gdi->createGraphicsPath());
  // The GDI back end has the same path class, so what the tests above show about paths holds for
  // it too.
  EXPECT_NE(nullptr, objectCast<GdiPlusGraphicsPath>(path.get()));
}
