// Numbers no device can draw (non-finite, or beyond the platform's float or
// integer range once transformed), given by a host's own calls and by
// recordings from outside: each call answers its failure code, draws
// nothing, keeps the state it had, and the device draws correctly after.
#include "graphics/interfaces/batches.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/path.h"
#include "graphics/interfaces/recorder.h"
#include "tests/graphics/recorder/fake_target_device.h"
#include "tests/graphics/recorder/recorder_support.h"
#include "tests/graphics/recorder/sample_scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr uint32 kRed = 0xFFFF0000;
constexpr uint32 kBlue = 0xFF0000FF;
// The answer is not looked at: the back end draws what it can of the value.
constexpr ResultCode kAnyAnswer = 0x7FFFFFFF;

using Call = std::function<ResultCode(IDrawDevice*, IFactory2*)>;

struct Case {
  const char* name;
  Call call;
  ResultCode gdi;
  ResultCode gdiPlus;
  ResultCode d2d;
};

IPtr<IGraphicsPath> triangle(IFactory2* factory) {
  IPtr<IGraphicsPath> path(factory->createGraphicsPath());
  if (!path) return path;
  IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
  edit->beginFigure({1, 2}, true);
  edit->addLine({30, 4});
  edit->addLine({5, 30});
  edit->closeFigure(true);
  return path;
}

Call concat(Geometry::VTransform<double> m) {
  return [m](IDrawDevice* d, IFactory2*) { return d->concatTransformMatrix(m); };
}
Call penWidth(double width) {
  return [width](IDrawDevice* d, IFactory2*) { return d->setPenWidth(width); };
}
Call pathWithMatrix(Geometry::VTransform<double> m) {
  return [m](IDrawDevice* d, IFactory2* f) {
    IPtr<IGraphicsPath> path = triangle(f);
    return d->drawPath(path.get(), kDrawFill | kDrawFrame, &m);
  };
}
Call ellipse(Geometry::VRect<double> r) {
  return [r](IDrawDevice* d, IFactory2*) { return d->drawEllipse(r, kDrawFill | kDrawFrame); };
}
Call rect(Geometry::VRect<double> r) {
  return [r](IDrawDevice* d, IFactory2*) { return d->drawRect(r, kDrawFill | kDrawFrame); };
}
Call dashes(double length) {
  return [length](IDrawDevice* d, IFactory2*) {
    LineStyle style;
    style.dashCount = 2;
    style.dashLengths[0] = length;
    style.dashLengths[1] = 2;
    return d->setLineStyle(style);
  };
}

const Case kCases[] = {
    {"transform with an infinite entry", concat({1, kInf, 0, 1, 5, 5}), E_INVALIDARG, E_INVALIDARG, E_INVALIDARG},
    {"transform beyond float", concat({1e308, 0, 0, 1, 0, 0}), E_INVALIDARG, E_INVALIDARG, E_INVALIDARG},
    {"transform beyond int32", concat({99999999999999999999.0, 0, 0, 1, 0, 0}), E_INVALIDARG, E_INVALIDARG, kAnyAnswer},
    {"transform with NaN", concat({1, 0, 0, 1, kNaN, 0}), E_INVALIDARG, E_INVALIDARG, E_INVALIDARG},
    {"pen width -2147483648", penWidth(-2147483648.0), E_INVALIDARG, E_INVALIDARG, E_INVALIDARG},
    {"pen width NaN", penWidth(kNaN), E_INVALIDARG, E_INVALIDARG, E_INVALIDARG},
    {"pen width infinite", penWidth(kInf), E_INVALIDARG, E_INVALIDARG, E_INVALIDARG},
    {"pen width beyond int32", penWidth(1e20), E_INVALIDARG, E_INVALIDARG, kAnyAnswer},
    {"dash length NaN", dashes(kNaN), E_INVALIDARG, E_INVALIDARG, E_INVALIDARG},
    {"dash length infinite", dashes(kInf), E_INVALIDARG, E_INVALIDARG, E_INVALIDARG},
    {"path matrix 4294967295.5", pathWithMatrix({4294967295.5, 0, 0, 1, 0, 0}), E_INVALIDARG, E_INVALIDARG, kAnyAnswer},
    {"path matrix -21474836480.5", pathWithMatrix({1, 0, 0, 1, -21474836480.5, 0}), E_INVALIDARG, E_INVALIDARG,
     kAnyAnswer},
    {"path matrix infinite", pathWithMatrix({kInf, 0, 0, 1, 0, 0}), E_INVALIDARG, E_INVALIDARG, E_INVALIDARG},
    {"ellipse at 142949672950", ellipse({142949672950.0, 0, 10, 10}), E_INVALIDARG, E_INVALIDARG, kAnyAnswer},
    {"ellipse of NaN size", ellipse({0, 0, kNaN, 10}), E_INVALIDARG, E_INVALIDARG, E_INVALIDARG},
    // GDI and GDI+ limit rectangles to the device range: they draw nothing here.
    {"rectangle at -1e308", rect({-1e308, 0, 10, 10}), S_OK, S_OK, E_INVALIDARG},
    {"rectangle of infinite size", rect({0, 0, kInf, 10}), E_INVALIDARG, E_INVALIDARG, E_INVALIDARG},
    {"line to NaN", [](IDrawDevice* d, IFactory2*) { return d->drawLine({0, 0}, {kNaN, 5}); }, E_INVALIDARG,
     E_INVALIDARG, E_INVALIDARG},
    {"line to 1e10", [](IDrawDevice* d, IFactory2*) { return d->drawLine({0, 0}, {1e10, 5}); }, S_OK,
     E_INVALIDARG, kAnyAnswer},
    {"clear of an infinite rectangle", [](IDrawDevice* d, IFactory2*) { return d->clearRect({0, 0, kInf, kInf}); },
     E_INVALIDARG, E_INVALIDARG, E_INVALIDARG},
    {"clip of NaN", [](IDrawDevice* d, IFactory2*) { return d->setClip({kNaN, 0, 10, 10}); }, E_INVALIDARG,
     E_INVALIDARG, E_INVALIDARG},
    {"line batch with a point at 1e20",
     [](IDrawDevice* d, IFactory2*) {
       IPtr<IFastLines> lines(d->createFastLines(1));
       return lines ? lines->addLine({0, 0}, {1e20, 0}) : S_FALSE;
     },
     E_INVALIDARG, E_INVALIDARG, kAnyAnswer},
    // GDI+ cuts a dashed line into a piece per dash.
    {"dash length 1e-30", dashes(1e-30), E_INVALIDARG, E_INVALIDARG, kAnyAnswer},
    // Dashes measured in widths of so thin a pen leave the float range.
    {"dashes on a pen 1e-39 wide",
     [](IDrawDevice* d, IFactory2* f) {
       d->setPenWidth(1e-39);
       dashes(1)(d, f);
       d->drawLine({0, 50}, {90, 50});
       return d->drawEllipse({0, 0, 90, 60}, kDrawFrame);
     },
     kAnyAnswer, kAnyAnswer, kAnyAnswer},
    // Only Direct2D devices fill meshes.
    {"mesh corner NaN",
     [](IDrawDevice* d, IFactory2*) {
       QueryPtr<IDrawDeviceMesh> mesh(d);
       const float corners[6] = {0, 0, 10, 0, float(kNaN), 10};
       return mesh ? mesh->fillMesh(corners, 6) : E_NOINTERFACE;
     },
     E_NOINTERFACE, E_NOINTERFACE, E_INVALIDARG},
    {"mesh corner beyond float after the transform",
     [](IDrawDevice* d, IFactory2*) {
       QueryPtr<IDrawDeviceMesh> mesh(d);
       const float corners[6] = {0, 0, 3e38f, 0, 0, 10};
       d->saveGlobalState();
       d->concatTransformMatrix({10, 0, 0, 10, 0, 0});
       const ResultCode answer = mesh ? mesh->fillMesh(corners, 6) : E_NOINTERFACE;
       d->restoreGlobalState();
       return answer;
     },
     E_NOINTERFACE, E_NOINTERFACE, E_INVALIDARG},
    {"ellipse beyond int32 after a sound transform",
     [](IDrawDevice* d, IFactory2*) {
       d->saveGlobalState();
       d->concatTransformMatrix({1e6, 0, 0, 1e6, 0, 0});
       const ResultCode answer = d->drawEllipse({1e4, 0, 1, 1}, kDrawFill);
       d->restoreGlobalState();
       return answer;
     },
     E_INVALIDARG, E_INVALIDARG, kAnyAnswer},
};

// The device draws a red square at 10, 10 and a blue one-pixel line at y 40
// with the pen: a refused pen width or transform has left the earlier one.
void drawCheck(IDrawDevice* device) {
  device->setBrushColor(kRed);
  EXPECT_EQ(device->drawRect({10, 10, 20, 20}, kDrawFill), S_OK);
  device->setPenColor(kBlue);
  EXPECT_EQ(device->drawLine({40, 40.5}, {80, 40.5}), S_OK);
}

void expectCheckDrawn(const std::vector<uint32>& pixels, const std::string& what) {
  ASSERT_EQ(pixels.size(), size_t(kSceneWidth) * kSceneHeight) << what;
  auto at = [&](int x, int y) { return pixels[size_t(y) * kSceneWidth + x] & 0x00FFFFFF; };
  EXPECT_EQ(at(20, 20), kRed & 0x00FFFFFF) << what;
  EXPECT_EQ(at(60, 40), kBlue & 0x00FFFFFF) << what;
  EXPECT_EQ(at(60, 44), 0u) << what;
  EXPECT_EQ(at(5, 5), 0u) << what;
  EXPECT_EQ(at(90, 60), 0u) << what;
}

class HostileNumbers : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    factory = factoryNamed(GetParam());
    ASSERT_TRUE(factory);
  }
  IPtr<IFactory2> factory;
};

TEST_P(HostileNumbers, DirectCallsAnswerTheirFailureAndTheDeviceDrawsOn) {
  for (const Case& c : kCases) {
    const std::string backEnd = GetParam();
    const ResultCode expected = backEnd == "D2D" ? c.d2d : backEnd == "GDI" ? c.gdi : c.gdiPlus;
    const std::vector<uint32> pixels = drawnPixels(factory.get(), [&](IDrawDevice* device) {
      // What a back end takes is put back before the check.
      if (expected == kAnyAnswer) device->saveGlobalState();
      const ResultCode answer = c.call(device, factory.get());
      if (expected == kAnyAnswer)
        device->restoreGlobalState();
      else
        EXPECT_EQ(answer, expected) << c.name;
      drawCheck(device);
    });
    expectCheckDrawn(pixels, c.name);
  }
}

TEST_P(HostileNumbers, RefusedStateKeepsThePreviousState) {
  const std::vector<uint32> pixels = drawnPixels(factory.get(), [&](IDrawDevice* device) {
    EXPECT_EQ(device->setPenWidth(1), S_OK);
    EXPECT_EQ(device->concatTransformMatrix({1, 0, 0, 1, 0, 0}), S_OK);
    device->setPenWidth(kNaN);
    device->setPenWidth(-5e9);
    device->concatTransformMatrix({kInf, 0, 0, 1, 0, 0});
    device->saveGlobalState();
    device->setPenWidth(kInf);
    device->restoreGlobalState();
    drawCheck(device);
  });
  expectCheckDrawn(pixels, "refused state");
}

TEST_P(HostileNumbers, EmptyPathsHaveNoBoundsAndDrawNothing) {
  IPtr<IGraphicsPath> empty(factory->createGraphicsPath());
  ASSERT_TRUE(empty);
  Geometry::VRect<double> bounds{7, 7, 7, 7};
  EXPECT_EQ(empty->getBounds(bounds), S_FALSE);
  EXPECT_EQ(bounds, (Geometry::VRect<double>{7, 7, 7, 7}));
  const std::vector<uint32> pixels = drawnPixels(factory.get(), [&](IDrawDevice* device) {
    device->setBrushColor(kBlue);
    device->drawPath(empty.get(), kDrawFill | kDrawFrame, nullptr);
    drawCheck(device);
  });
  expectCheckDrawn(pixels, "empty path");
}

// A face of a size no float or integer holds would measure as NaN.
TEST_P(HostileNumbers, FontSizesNoFaceCanHaveGiveNoFace) {
  IFontCollection* fonts = factory->getFontCollection();
  ASSERT_TRUE(fonts);
  ASSERT_GT(fonts->getCount(), 0);
  IFontDescription* family = fonts->getFamily(0);
  ASSERT_TRUE(family);
  for (double size : {kNaN, kInf, -kInf, 1e39, -1e308})
    EXPECT_EQ(IPtr<IFontFace>(family->createFontFace(size, 0)), nullptr) << size;
  EXPECT_NE(IPtr<IFontFace>(family->createFontFace(12, 0)), nullptr);
}

// The commands as a recording of one path; what the player makes of them
// must leave the device drawing.
std::string recordingOf(const std::string& commands) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<DrawRecordingPol size=\"96,64\">\n"
         "<GraphicsPathList><GraphicsPath><Figure filled=\"true\" closed=\"true\" startPoint=\"1,2\">"
         "<GraphicsPathLine to=\"30,4\" pointsUsed=\"1\" /><GraphicsPathLine to=\"5,30\" pointsUsed=\"1\" />"
         "</Figure></GraphicsPath></GraphicsPathList>\n"
         "<CommandList>" +
         commands + "</CommandList>\n</DrawRecordingPol>\n";
}

TEST_P(HostileNumbers, HostileRecordingsReplayAndTheDeviceDrawsOn) {
  const char* const snippets[] = {
      "<ConcatTransformMatrix matrix=\"1,inf,0,1,5,5\" /><DrawEllipse rect=\"0,0,10,10\" mode=\"3\" />",
      "<ConcatTransformMatrix matrix=\"1e308,0,0,1,0,0\" /><DrawRect rect=\"0,0,10,10\" mode=\"3\" />",
      "<ConcatTransformMatrix matrix=\"99999999999999999999,0,0,1,0,0\" /><DrawPath drawMode=\"3\" />",
      "<SetPenWidth width=\"-2147483648\" /><DrawEllipse rect=\"0,0,10,10\" mode=\"1\" />",
      "<SetPenWidth width=\"nan\" /><DrawLine end=\"10,20.5\" /><DrawEllipse rect=\"0,0,10,10\" mode=\"1\" />",
      "<DrawPath matrix=\"4294967295.5,0,0,1,0,0\" drawMode=\"3\" useMatrix=\"true\" />",
      "<DrawPath matrix=\"1,0,0,1,-21474836480.5,0\" drawMode=\"3\" useMatrix=\"true\" />",
      "<DrawEllipse rect=\"142949672950,0,10,10\" mode=\"3\" />",
  };
  IDrawRecorderFactory* recorders = factory->getDrawRecorderFactory();
  ASSERT_TRUE(recorders);
  IPtr<ResourceFactory> resources(new ResourceFactory());
  IPtr<IDrawPlayer> player(recorders->createPlayer());
  ASSERT_TRUE(player);
  for (const char* snippet : snippets) {
    IPtr<Core::MemoryStreamBase<>> stream = streamOf(recordingOf(snippet));
    IPtr<IDrawData> data(recorders->loadDrawData(stream.get(), factory.get(), resources.get()));
    const std::vector<uint32> pixels = drawnPixels(factory.get(), [&](IDrawDevice* device) {
      // What a back end takes of the recording is put back before the check.
      device->saveGlobalState();
      if (data) player->play(device, data.get(), 0xFFFFFFFFu, 0);
      device->restoreGlobalState();
      drawCheck(device);
    });
    expectCheckDrawn(pixels, snippet);
  }
}

// A dashed line far longer than the device draws what its visible part
// draws: the same dashes in the same places as a short line over the same
// part whose start lies a whole number of dash periods closer. GDI+ would
// otherwise cut the long one into a piece per dash, billions of them.
struct LongDashedLine {
  const char* name;
  double penWidth;
  bool antialias;
  uint8 cap;
  double dashes[2];
  double dashOffset;
  double scale;  // of the transform
  bool batch;    // drawn as a line batch of two lines instead
  Geometry::VPoint<double> longLine[2];
  Geometry::VPoint<double> shortLine[2];
};

// The long and the short start are 999999000 apart along the line (5e8 -
// 500 under the scale of 2, 5 * (2^27 - 40) for the slanted one): a
// multiple of each case's dash period. Every end is exact as a float.
const LongDashedLine kLongDashedLines[] = {
    {"thin", 1, false, LineStyle::kCapButt, {3, 2}, 0, 1, false, {{-1e9, 20}, {1e9, 20}}, {{-1000, 20}, {1000, 20}}},
    {"wide with round caps and an offset", 3, false, LineStyle::kCapRound, {4, 2}, 1, 1, false,
     {{-1e9, 20}, {1e9, 20}}, {{-1000, 20}, {1000, 20}}},
    {"antialiased and slanted", 2, true, LineStyle::kCapSquare, {3, 2}, 0, 1, false,
     {{-3 * 134217728.0, -4 * 134217728.0}, {3 * 134217728.0, 4 * 134217728.0}}, {{-120, -160}, {120, 160}}},
    {"thinner than a pixel", 0.5, false, LineStyle::kCapButt, {2, 2}, 0, 1, false, {{-1e9, 30}, {1e9, 30}},
     {{-1000, 30}, {1000, 30}}},
    {"under a scale", 1, false, LineStyle::kCapButt, {3, 2}, 0, 2, false, {{-5e8, 10}, {5e8, 10}},
     {{-500, 10}, {500, 10}}},
    {"in a line batch", 2, false, LineStyle::kCapButt, {3, 2}, 0, 1, true, {{-1e9, 20}, {1e9, 20}},
     {{-1000, 20}, {1000, 20}}},
};

void drawDashedLine(IDrawDevice* device, const LongDashedLine& c, const Geometry::VPoint<double>* line) {
  device->setDrawAntialiased(c.antialias);
  device->setPenColor(kBlue);
  device->setPenWidth(c.penWidth);
  LineStyle style;
  style.cap = c.cap;
  style.dashCount = 2;
  style.dashLengths[0] = c.dashes[0];
  style.dashLengths[1] = c.dashes[1];
  style.dashOffset = c.dashOffset;
  EXPECT_EQ(device->setLineStyle(style), S_OK) << c.name;
  device->concatTransformMatrix({c.scale, 0, 0, c.scale, 0, 0});
  if (!c.batch) {
    EXPECT_EQ(device->drawLine(line[0], line[1]), S_OK) << c.name;
    return;
  }
  // Along the line to the device's middle, then down from there: one
  // polyline, whose dashes run on around the corner.
  IPtr<IFastLines> lines(device->createFastLines(2));
  ASSERT_TRUE(lines) << c.name;
  lines->addLine(line[0], {48, line[0].y});
  lines->addLine({48, line[0].y}, {48, line[1].x});
  EXPECT_EQ(device->drawFastLines(lines.get()), S_OK) << c.name;
}

// The long stroke's scene is the short one's, pixel for pixel, and the short
// one shows enough ink for that to mean something.
void expectSameInkedScene(const std::vector<uint32>& drawn, const std::vector<uint32>& expected, const char* name) {
  ASSERT_EQ(expected.size(), size_t(kSceneWidth) * kSceneHeight) << name;
  size_t inked = 0;
  for (uint32 pixel : expected) inked += (pixel & 0x00FFFFFF) != 0;
  EXPECT_GT(inked, 20u) << name;
  size_t differing = 0;
  for (size_t i = 0; i < expected.size() && i < drawn.size(); ++i) differing += drawn[i] != expected[i];
  EXPECT_EQ(drawn.size(), expected.size()) << name;
  EXPECT_EQ(differing, 0u) << name;
}

TEST_P(HostileNumbers, LongDashedLinesDrawWhatTheirVisiblePartDraws) {
  // Direct2D strokes in floats without a piece per dash, and Wine's
  // Direct2D draws a line whose ends are 1e9 away other than a near one
  // (runs of pixels differ), which says nothing about dashes.
  if (std::string(GetParam()) == "D2D") GTEST_SKIP() << "GDI and GDI+ only";
  for (const LongDashedLine& c : kLongDashedLines) {
    const std::vector<uint32> drawn =
        drawnPixels(factory.get(), [&](IDrawDevice* device) { drawDashedLine(device, c, c.longLine); });
    const std::vector<uint32> expected =
        drawnPixels(factory.get(), [&](IDrawDevice* device) { drawDashedLine(device, c, c.shortLine); });
    expectSameInkedScene(drawn, expected, c.name);
  }
}

// A dashed rectangle frame far larger than the device draws what a small
// one draws whose sides are a whole number of dash periods shorter: the
// dashes that show keep their places. The sides differ by 1999800 and
// 1999840, multiples of the period of 5; every corner is exact as a float.
struct LargeDashedFrame {
  const char* name;
  bool batch;
  Geometry::VRect<double> large;
  Geometry::VRect<double> small;
};

const LargeDashedFrame kLargeDashedFrames[] = {
    {"from a corner that shows", false, {10, 10, 2e6, 2e6}, {10, 10, 200, 200}},
    {"to a corner that shows", false, {-2e6, -2e6, 2e6 + 40, 2e6 + 40}, {-160, -160, 200, 200}},
    {"in a rectangle batch", true, {-2e6, -2e6, 2e6 + 40, 2e6 + 40}, {-160, -160, 200, 200}},
};

void drawDashedFrame(IDrawDevice* device, bool batch, const Geometry::VRect<double>& rect) {
  device->setPenColor(kBlue);
  device->setPenWidth(1);
  LineStyle style;
  style.dashCount = 2;
  style.dashLengths[0] = 3;
  style.dashLengths[1] = 2;
  EXPECT_EQ(device->setLineStyle(style), S_OK);
  if (!batch) {
    EXPECT_EQ(device->drawRect(rect, kDrawFrame), S_OK);
    return;
  }
  IPtr<IFastRects> rects(device->createFastRects(1));
  ASSERT_TRUE(rects);
  EXPECT_EQ(rects->addRect(rect), S_OK);
  EXPECT_EQ(device->drawFastRects(rects.get(), kDrawFrame), S_OK);
}

TEST_P(HostileNumbers, LargeDashedFramesDrawWhatTheirVisiblePartDraws) {
  for (const LargeDashedFrame& c : kLargeDashedFrames) {
    // Only GDI+ offers rectangle batches.
    if (c.batch && std::string(GetParam()) != "GDI+") continue;
    const std::vector<uint32> drawn =
        drawnPixels(factory.get(), [&](IDrawDevice* device) { drawDashedFrame(device, c.batch, c.large); });
    const std::vector<uint32> expected =
        drawnPixels(factory.get(), [&](IDrawDevice* device) { drawDashedFrame(device, c.batch, c.small); });
    expectSameInkedScene(drawn, expected, c.name);
  }
}

INSTANTIATE_TEST_SUITE_P(BackEnds, HostileNumbers, ::testing::Values("D2D", "GDI", "GDI+"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           const std::string name = info.param;
                           return name == "GDI+" ? std::string("GDIPlus") : name;
                         });

}  // namespace
