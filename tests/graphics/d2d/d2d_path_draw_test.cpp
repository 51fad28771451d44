/*
 * Draws paths on a recorded Direct2D device and checks both the geometry calls that reached the
 * render target and the pixels they left. The fixture tests build a path, start the device, set a
 * brush or pen and draw; endDraw comes before any count or pixel is read. The device's release is
 * then expected to answer 0, so nothing may still hold it. The text path test needs no fixture: it
 * draws into a bitmap of its own through two named factories and counts coloured pixels, since a
 * glyph's exact shape depends on the font.
 */
#include "graphics/d2d/d2d_path_geometry.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/path.h"
#include "tests/graphics/d2d/draw_device_fixture.h"
#include "tests/graphics/d2d/recording_render_target.h"
#include "tests/support/wine_detect.h"

#include <cstring>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using Malvor::TestSupport::D2DDrawDeviceTest;

namespace {

using Point = Geometry::VPoint<double>;

class D2DPathDrawTest : public D2DDrawDeviceTest {
 protected:
  // One figure through the points, closed or left open.
  IPtr<IGraphicsPath> polygon(const std::vector<std::vector<Point>>& figures, bool closed) {
    // The reference from CreatePathGeometry is passed on to the path and not released here.
    ID2D1PathGeometry* geometry = nullptr;
    d2dFactory->CreatePathGeometry(&geometry);
    IPtr<IGraphicsPath> path(D2DPathGeometryImpl::create(geometry, d2dFactory.Get()));
    // The accessor is let go on return, so callers get a path whose edit is over and can draw it
    // at once.
    IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
    for (const std::vector<Point>& figure : figures) {
      // The first point is read without a check, so a figure needs at least one point.
      edit->beginFigure(figure[0], true);
      for (size_t i = 1; i < figure.size(); ++i) edit->addLine(figure[i]);
      // A figure has to be ended even when it stays open; the flag only says whether the last
      // point is joined to the first.
      edit->closeFigure(closed);
    }
    return path;
  }
};

// Both squares list their corners in the same turning direction. At (25, 25) the winding number is
// therefore 2: filled by the winding rule, empty by the even-odd rule. Reversing one of them would
// make the two rules agree there and spoil the tests that tell them apart.
const std::vector<Point> kSquare = {{10, 10}, {40, 10}, {40, 40}, {10, 40}};
const std::vector<Point> kInner = {{20, 20}, {30, 20}, {30, 30}, {20, 30}};

}  // namespace

TEST_F(D2DPathDrawTest, APathIsFilledWithTheBrush) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->setBrushColor(kBlue));
  EXPECT_EQ(S_OK, device->drawPath(polygon({kSquare}, true).get(), kDrawFill, nullptr));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(1, recorded()->count("FillGeometry"));
  // Filling alone must not add a stroke, which the pixels would not show while the pen colour is
  // unset here.
  EXPECT_EQ(0, recorded()->count("DrawGeometry"));
  EXPECT_EQ(kBlue, surface.pixel(25, 25));
  EXPECT_EQ(kBackground, surface.pixel(50, 50));
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DPathDrawTest, TheEvenOddRuleLeavesTheInnerFigureEmpty) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->setBrushColor(kBlue));
  // The even-odd flag is passed without kDrawFill and has to fill by itself. A ray to the right
  // from (15, 15) crosses one edge, x = 40, so the point is inside; from (25, 25) it crosses x =
  // 30 and x = 40, so the point is outside.
  EXPECT_EQ(S_OK, device->drawPath(polygon({kSquare, kInner}, true).get(), kDrawEvenOdd, nullptr));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(kBlue, surface.pixel(15, 15));
  EXPECT_EQ(kBackground, surface.pixel(25, 25));
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DPathDrawTest, AnOpenPathIsStrokedAsItIs) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->setPenColor(kRed));
  EXPECT_EQ(S_OK, device->setPenWidth(4));
  // A pen of width 4 along y = 50 covers y from 48 to 52, so the pixel row 50 lies wholly inside
  // the stroke.
  EXPECT_EQ(S_OK, device->drawPath(polygon({{{5, 50}, {60, 50}}}, false).get(), kDrawFrame, nullptr));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(1, recorded()->count("DrawGeometry"));
  EXPECT_EQ(kRed, surface.pixel(30, 50));
  EXPECT_EQ(kBackground, surface.pixel(30, 30));
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DPathDrawTest, AClosedPathIsFramedThroughItsOutline) {
  // The outline step rests on a platform call that Wine lacks; the next test checks the frame
  // without this skip.
  DRAWLITH_SKIP_UNDER_WINE("Wine lacks ID2D1Geometry::Outline");
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->setPenColor(kRed));
  EXPECT_EQ(S_OK, device->setPenWidth(4));
  EXPECT_EQ(S_OK, device->drawPath(polygon({kSquare}, true).get(), kDrawFrame, nullptr));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(1, recorded()->count("DrawGeometry"));
  EXPECT_EQ(kRed, surface.pixel(25, 10));
  EXPECT_EQ(kBackground, surface.pixel(25, 25));
  EXPECT_EQ(0u, device->release());
}

// Where the platform makes no outline copy (Wine has none), the figures
// themselves are stroked: the frame never goes missing.
TEST_F(D2DPathDrawTest, AClosedPathAlwaysGetsItsFrame) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->setPenColor(kRed));
  EXPECT_EQ(S_OK, device->setPenWidth(2));
  EXPECT_EQ(S_OK, device->drawPath(polygon({kSquare}, true).get(), kDrawFrame, nullptr));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(kRed, surface.pixel(25, 10));
  // A stroke of width 2 centred on the edge x = 40 covers 39 to 41 and so colours column 40. A
  // stroke kept inside the figure would end at 40 and leave that column as background.
  EXPECT_EQ(kRed, surface.pixel(40, 25));
  EXPECT_EQ(kBackground, surface.pixel(25, 25));
  EXPECT_EQ(0u, device->release());
}

TEST(D2DTextPathDraw, TheFrameOfATextPathIsDrawn) {
  for (const char* name : {"D2D", "DComp"}) {
    SCOPED_TRACE(name);
    IPtr<IFactory2> factory(static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), name)));
    ASSERT_TRUE(factory);
    // The family is used as a plain pointer and not released, unlike the face made from it.
    IFontDescription* family = factory->getFontCollection()->findFamily(L"Liberation Sans");
    ASSERT_NE(nullptr, family);
    IPtr<IFontFace> face(family->createFontFace(40, 0));
    IPtr<IGraphicsPath> path(factory->createTextPath(L"O", face.get()));
    ASSERT_TRUE(path);
    IPtr<IBitmap> bitmap(factory->getBitmapFactory()->createBitmap({48, 48}));
    ASSERT_TRUE(bitmap);
    {
      // The inner scope releases the device, and with it ends the drawing, before the pixels are
      // locked and read.
      IPtr<IDrawDevice> device(factory->createBitmapDrawDevice(bitmap.get()));
      ASSERT_TRUE(device);
      device->setPenColor(0xFFFF0000);
      device->setPenWidth(2);
      EXPECT_EQ(S_OK, device->drawPath(path.get(), kDrawFrame, nullptr));
    }
    IPtr<IBitmapPixelAccessor> rows(bitmap->lockPixels(0));
    ASSERT_TRUE(rows);
    int red = 0;
    for (uint32 y = 0; y < 48; ++y)
      for (uint32 x = 0; x < 48; ++x) {
        uint32 p;
        std::memcpy(&p, rows->getRow(y) + 4 * x, 4);
        // Only fully opaque red counts. Blended pixels at the edges of the stroke do not match,
        // hence a lower bound below instead of an exact number.
        red += p == 0xFFFF0000;
      }
    EXPECT_GT(red, 40);
    // Everything made by the factory goes first, because the count expected from the factory's own
    // release is 0. The detach keeps the smart pointer from releasing it a second time.
    rows.reset();
    bitmap.reset();
    path.reset();
    face.reset();
    EXPECT_EQ(0u, factory.detach()->release());
  }
}

TEST_F(D2DPathDrawTest, AFullTurnArcFillsItsEllipse) {
  DRAWLITH_SKIP_UNDER_WINE("Wine draws path arcs as straight lines");
  ID2D1PathGeometry* geometry = nullptr;
  d2dFactory->CreatePathGeometry(&geometry);
  IPtr<IGraphicsPath> path(D2DPathGeometryImpl::create(geometry, d2dFactory.Get()));
  {
    IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
    // No beginFigure comes first: the arc starts its own figure, where addLine would be refused.
    // The box gives a centre of (32, 32) with radii 28 and 20. A full turn ends where it began, so
    // one plain arc between its end points would cover nothing.
    edit->addArc({4, 12, 56, 40}, 0, 360);
    edit->closeFigure(true);
  }
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->setBrushColor(kBlue));
  EXPECT_EQ(S_OK, device->drawPath(path.get(), kDrawFill, nullptr));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(kBlue, surface.pixel(32, 16));  // near the top of the ellipse
  EXPECT_EQ(kBlue, surface.pixel(8, 32));   // near its left end
  // With the centre at (32, 32) this gives (26/28)² + (18/20)², about 1.67. That is above 1 and so
  // outside the ellipse, though inside its box.
  EXPECT_EQ(kBackground, surface.pixel(6, 14));  // outside, in the box's corner
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DPathDrawTest, ACloneFillsByTheWindingRuleLikeItsSource) {
  IPtr<IGraphicsPath> nested = polygon({kSquare, kInner}, true);
  // The transform is the identity, so only the fill rule is at stake. A Direct2D geometry sink
  // starts out with the alternate rule; a copy that did not carry the rule over would leave the
  // middle empty.
  IPtr<IGraphicsPath> copy(nested->clone(Geometry::VTransform<double>{}));
  ASSERT_TRUE(copy);
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->setBrushColor(kBlue));
  EXPECT_EQ(S_OK, device->drawPath(copy.get(), kDrawFill, nullptr));
  EXPECT_EQ(S_OK, device->endDraw());
  // Both figures turn the same way, so the inner one is filled too.
  EXPECT_EQ(kBlue, surface.pixel(25, 25));
  // This point is filled under either rule; the one at (25, 25) decides the test.
  EXPECT_EQ(kBlue, surface.pixel(15, 15));
  EXPECT_EQ(0u, device->release());
}
