/*
 * Tests how addArc turns an ellipse's box and two angles into geometry sink calls. Most tests edit
 * a path that records its calls in sinkCalls, then compare them with a written-out list once the
 * accessor is gone, because its release can still end a figure. The expected points follow from
 * (cx + rx cos a, cy + ry sin a), with angles in degrees running clockwise as y grows downwards.
 * The last test measures the bounds of a real path instead.
 */
#include "tests/graphics/d2d/d2d_path_fixture.h"

#include "tests/support/wine_detect.h"

#include <cmath>
#include <limits>

using namespace Malvor;
using namespace Malvor::Graphics;
using Malvor::TestSupport::D2DPathTest;
using Malvor::TestSupport::SinkCall;

namespace {

// The enum values are turned into floats because a recorded call keeps them in one list with its
// coordinates.
constexpr float kClockwise = float(D2D1_SWEEP_DIRECTION_CLOCKWISE);
constexpr float kSmall = float(D2D1_ARC_SIZE_SMALL);
constexpr float kLarge = float(D2D1_ARC_SIZE_LARGE);
constexpr float kFilled = float(D2D1_FIGURE_BEGIN_FILLED);

// One arc from start to end in degrees. The values of an expected AddArc are the end point, the
// two radii, the rotation, the sweep direction and the arc size.
struct ArcCase {
  const char* name;
  double start;
  double end;
  std::vector<SinkCall> expected;  // the calls between SetFillMode and the closing
};

void expectCalls(const std::vector<SinkCall>& expected, const std::vector<SinkCall>& calls, const char* name) {
  // Sizes are asserted before elements are read. A failure leaves this helper but not the calling
  // test, so the remaining cases still run.
  ASSERT_EQ(expected.size(), calls.size()) << name;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i].name, calls[i].name) << name << " " << i;
    ASSERT_EQ(expected[i].values.size(), calls[i].values.size()) << name << " " << i;
    for (size_t v = 0; v < expected[i].values.size(); ++v)
      EXPECT_NEAR(expected[i].values[v], calls[i].values[v], 1e-3) << name << " " << i << " " << v;
  }
}

// The calls made while editing, without the fill rule and the closing.
std::vector<SinkCall> figureCalls(std::vector<SinkCall> calls) {
  // Both ends are removed only when present, so an empty or partial recording passes through
  // without harm.
  if (!calls.empty() && calls.front().name == "SetFillMode") calls.erase(calls.begin());
  if (!calls.empty() && calls.back().name == "Close") calls.pop_back();
  return calls;
}

}  // namespace

// Over (0, 0, 100, 50): radii 50 by 25 around (50, 25).
TEST_F(D2DPathTest, ArcsOfAnEllipseInAHundredByFiftyBox) {
  // Angle 0 is (100, 25) and 90 is (50, 50). From 90 to 0 the sweep is 270 degrees, hence the
  // large arc. A full turn is split at (0, 25), because one arc whose ends coincide has no defined
  // course. Whole turns beyond the first add nothing: 3600090 is 10000 * 360 + 90, so a quarter
  // remains.
  const ArcCase cases[] = {
      {"quarter", 0, 90,
       {{"BeginFigure", {100, 25, kFilled}}, {"AddArc", {50, 50, 50, 25, 0, kClockwise, kSmall}}}},
      {"backwards is the long way", 90, 0,
       {{"BeginFigure", {50, 50, kFilled}}, {"AddArc", {100, 25, 50, 25, 0, kClockwise, kLarge}}}},
      {"negative start", -90, 0,
       {{"BeginFigure", {50, 0, kFilled}}, {"AddArc", {100, 25, 50, 25, 0, kClockwise, kSmall}}}},
      {"full turn", 0, 360,
       {{"BeginFigure", {100, 25, kFilled}},
        {"AddArc", {0, 25, 50, 25, 0, kClockwise, kSmall}},
        {"AddArc", {100, 25, 50, 25, 0, kClockwise, kSmall}}}},
      {"two turns stay one full ellipse", 0, 720,
       {{"BeginFigure", {100, 25, kFilled}},
        {"AddArc", {0, 25, 50, 25, 0, kClockwise, kSmall}},
        {"AddArc", {100, 25, 50, 25, 0, kClockwise, kSmall}}}},
      {"ten thousand turns and a quarter", 0, 3600090,
       {{"BeginFigure", {100, 25, kFilled}}, {"AddArc", {50, 50, 50, 25, 0, kClockwise, kSmall}}}},
  };
  for (const ArcCase& c : cases) {
    // The list belongs to the fixture and would otherwise still hold the calls of the previous
    // case.
    sinkCalls.clear();
    IPtr<IGraphicsPath> path = recordedPath();
    {
      IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
      ASSERT_TRUE(edit);
      EXPECT_EQ(S_OK, edit->addArc({0, 0, 100, 50}, c.start, c.end)) << c.name;
    }
    std::vector<SinkCall> expected = c.expected;
    // Releasing the accessor ends the arc's figure as an open one.
    expected.push_back({"EndFigure", {float(D2D1_FIGURE_END_OPEN)}});
    expectCalls(expected, figureCalls(sinkCalls), c.name);
  }
}

TEST_F(D2DPathTest, AnArcInAnOpenFigureJoinsItWithALine) {
  IPtr<IGraphicsPath> path = recordedPath();
  {
    IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
    // The figure is hollow and starts at (0, 0), away from the arc's start at (100, 25). The arc
    // has to bridge the gap with a line and keep the figure's hollow mode, not begin a filled one.
    edit->beginFigure({0, 0}, false);
    EXPECT_EQ(S_OK, edit->addArc({0, 0, 100, 50}, 0, 90));
    // Closing here leaves no open figure for the accessor's release, so a single EndFigure is
    // expected.
    edit->closeFigure(true);
  }
  expectCalls({{"BeginFigure", {0, 0, float(D2D1_FIGURE_BEGIN_HOLLOW)}},
               {"AddLine", {100, 25}},
               {"AddArc", {50, 50, 50, 25, 0, kClockwise, kSmall}},
               {"EndFigure", {float(D2D1_FIGURE_END_CLOSED)}}},
              figureCalls(sinkCalls), "joined");
}

TEST_F(D2DPathTest, ArcsOfNonFiniteAnglesAreRefusedBeforeAnythingIsAdded) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // In the last pair both angles are finite, but their difference of 2e308 overflows a double to
  // infinity. Checking the two angles alone would let it through.
  const double angles[][2] = {{0, inf}, {-inf, 0}, {nan, 90}, {0, nan}, {-1e308, 1e308}};
  for (const auto& a : angles) {
    sinkCalls.clear();
    IPtr<IGraphicsPath> path = recordedPath();
    {
      IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
      EXPECT_EQ(E_INVALIDARG, edit->addArc({0, 0, 100, 50}, a[0], a[1])) << a[0] << " " << a[1];
    }
    // Not even a BeginFigure may be recorded, so the angles have to be checked before the figure
    // is started.
    EXPECT_TRUE(figureCalls(sinkCalls).empty()) << a[0] << " " << a[1];
  }
}

TEST_F(D2DPathTest, AFullEllipseHasTheBoundsOfItsBox) {
  DRAWLITH_SKIP_UNDER_WINE("Wine draws path arcs as straight lines");
  IPtr<IGraphicsPath> path = newPath();
  {
    IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
    // The two half arcs meet at (100, 25) and (0, 25). Drawn as straight lines they would both lie
    // on y = 25 and the height would be 0, which is why the test needs real arcs.
    edit->addArc({0, 0, 100, 50}, 0, 360);
    edit->closeFigure(true);
  }
  Geometry::VRect<double> bounds;
  ASSERT_EQ(S_OK, path->getBounds(bounds));
  EXPECT_NEAR(0, bounds.x, 0.5);
  EXPECT_NEAR(0, bounds.y, 0.5);
  EXPECT_NEAR(100, bounds.width, 0.5);
  EXPECT_NEAR(50, bounds.height, 0.5);
}
