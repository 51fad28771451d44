/*
 * Checks how a GDI draw device keeps pen, brush, matrix and clip, and what it leaves in the device
 * context it draws on. Some tests hand a lambda to paint() and then read the result through
 * pixel() and row(). The others build a DibCanvas, put a device on its DC and read the bitmap or
 * the DC itself. In many of those an inner block ends the device's lifetime first, so that the
 * later checks see the DC as it was handed back; tests that inspect the device's own pen do so
 * while it is alive.
 */
#include "graphics/gdi/gdi_draw_device.h"
#include "graphics/interfaces/batches.h"
#include "graphics/interfaces/linestyle.h"
#include "tests/graphics/gdi/gdi_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using Malvor::TestSupport::DibCanvas;

namespace {

class GdiDeviceState : public TestSupport::GdiCanvas {
 protected:
  // A device drawing straight onto the canvas DC, as a window device
  // without update rectangle does.
  IPtr<IDrawDevice> onDC(DibCanvas& dib) {
    return IPtr<IDrawDevice>(GdiDrawDevice::create(dib.dc, nullptr, nullptr, nullptr, nullptr));
  }

  // The pen the device left selected in the DC: its style bits and width.
  static bool selectedPen(HDC dc, DWORD* style, DWORD* width) {
    HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN);
    // With a null buffer GetObjectW only returns the size needed, which tells a plain LOGPEN from
    // the variable-length EXTLOGPEN.
    const int size = GetObjectW(pen, 0, nullptr);
    if (size == int(sizeof(LOGPEN))) {
      LOGPEN logPen = {};
      GetObjectW(pen, sizeof(logPen), &logPen);
      *style = logPen.lopnStyle;
      *width = DWORD(logPen.lopnWidth.x);
      return true;
    }
    // A failed query gives 0 and ends here too, with both outputs untouched. The limit stops
    // before elpStyleEntry because a solid pen has no dash entries.
    if (size < int(offsetof(EXTLOGPEN, elpStyleEntry))) return false;
    // At least a whole EXTLOGPEN is allocated, so the cast below stays within the buffer even when
    // GDI reports only the fixed part.
    std::vector<uint8> bytes(std::max<size_t>(size_t(size), sizeof(EXTLOGPEN)));
    GetObjectW(pen, size, bytes.data());
    const auto* ext = reinterpret_cast<const EXTLOGPEN*>(bytes.data());
    *style = ext->elpPenStyle;
    *width = ext->elpWidth;
    return true;
  }
};

TEST_F(GdiDeviceState, RestoringBringsBackThePenColour) {
  paint(20, 10, [](IDrawDevice* device) {
    // Saved before any pen colour is set, so the restore has to return to the default, black.
    device->saveGlobalState();
    device->setPenColor(kRed);
    EXPECT_EQ(S_OK, device->restoreGlobalState());
    EXPECT_EQ(S_OK, device->drawLine({0, 5}, {19, 5}));
    // The single saved state is used up, and restoring again reports S_FALSE.
    EXPECT_EQ(S_FALSE, device->restoreGlobalState());
  });
  EXPECT_EQ(kGdiBlack, pixel(10, 5));
  EXPECT_EQ(kWhite, pixel(10, 4));
}

TEST_F(GdiDeviceState, SaveAndRestoreWithoutClipLeaveTheDeviceUnclipped) {
  DibCanvas dib(40, 40, 0xFFFFFF);
  {
    IPtr<IDrawDevice> device = onDC(dib);
    ASSERT_TRUE(device);
    device->setBrushColor(kBlue);
    device->saveGlobalState();
    device->setClip({0, 0, 5, 5});
    device->restoreGlobalState();
    // Lies wholly outside the 5 by 5 clip, so it shows only if the restore went back to having no
    // clip.
    device->drawRect({20, 20, 10, 10}, kDrawFill);
  }
  EXPECT_EQ(0x0000FFu, dib.rgb(25, 25));
  EXPECT_EQ(0xFFFFFFu, dib.rgb(35, 35));
}

TEST_F(GdiDeviceState, ConcatenationAppliesTheNewMatrixAfterTheCurrentOne) {
  paint(40, 4, [](IDrawDevice* device) {
    device->setBrushColor(kRed);
    Geometry::VTransform<double> shift;
    shift.dx = 10;
    Geometry::VTransform<double> twice;
    twice.xx = twice.yy = 2;
    device->concatTransformMatrix(shift);
    // The opposite order would map x to 2x + 10 and paint columns 10 and 11 instead of 20 and 21.
    device->concatTransformMatrix(twice);
    device->drawRect({0, 0, 1, 1}, kDrawFill);
  });
  // (0, 0) goes to (10, 0) and then to (20, 0); the unit square covers 2 px.
  EXPECT_EQ("....................##..................", row(0));
  EXPECT_EQ(kRed, pixel(21, 1));
}

TEST_F(GdiDeviceState, TheClipIsTakenInUserSpaceAndKeptInDevicePixels) {
  paint(40, 40, [](IDrawDevice* device) {
    device->setBrushColor(kRed);
    Geometry::VTransform<double> twice;
    twice.xx = twice.yy = 2;
    device->saveGlobalState();
    device->concatTransformMatrix(twice);
    device->setClip({5, 5, 5, 5});  // device pixels 10 to 20
    device->saveGlobalState();
    Geometry::VTransform<double> half;
    half.xx = half.yy = 0.5;
    // Cancels the doubling (2 * 0.5 = 1), so the restore below must bring back both the matrix and
    // the clip.
    device->concatTransformMatrix(half);
    device->restoreGlobalState();
    // Doubled, this covers all 40 by 40 pixels; whatever stays white was held back by the clip.
    device->drawRect({0, 0, 20, 20}, kDrawFill);
    device->restoreGlobalState();
  });
  EXPECT_EQ("..........##########....................", row(15));
  EXPECT_EQ(kWhite, pixel(15, 9));
  EXPECT_EQ(kRed, pixel(15, 10));
  EXPECT_EQ(kRed, pixel(15, 19));
  EXPECT_EQ(kWhite, pixel(15, 20));
}

TEST_F(GdiDeviceState, DeviceRectanglesClipAndMoveTheOrigin) {
  DibCanvas dib(40, 40, 0xFFFFFF);
  {
    IPtr<IDrawDevice> device(win()->createDrawDeviceHDC(dib.dc, {10, 20, 15, 10}, 0));
    ASSERT_TRUE(device);
    device->setBrushColor(kRed);
    // The origin and clip the device starts with do not count as a saved state.
    EXPECT_EQ(S_FALSE, device->restoreGlobalState());
    device->drawRect({-100, -100, 1000, 1000}, kDrawFill);
    device->setBrushColor(kBlue);
    // User (0, 0) is the rectangle's corner, so this lands on device pixel (10, 20).
    device->drawRect({0, 0, 1, 1}, kDrawFill);
    // Left without a restore on purpose: the DC must come back clean even with a state still
    // saved.
    device->saveGlobalState();
  }
  EXPECT_EQ(0x0000FFu, dib.rgb(10, 20));
  EXPECT_EQ(0xFF0000u, dib.rgb(24, 29));
  EXPECT_EQ("..........###############...............", dib.row(25, 0xFFFFFF));
  EXPECT_EQ(0xFFFFFFu, dib.rgb(15, 19));
  EXPECT_EQ(0xFFFFFFu, dib.rgb(15, 30));
  // The DC gets back its own transform and no clip region.
  XFORM world = {};
  GetWorldTransform(dib.dc, &world);
  EXPECT_EQ(0.0f, world.eDx);
  EXPECT_EQ(0.0f, world.eDy);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn returns 0 when the DC has no clip region and 1 when it has one.
  EXPECT_EQ(0, GetClipRgn(dib.dc, region));
  DeleteObject(region);
}

// A host drawing controls side by side into one DC: whatever clip a device
// sets or restores (a player's clip included), it paints only its own
// rectangle.
TEST_F(GdiDeviceState, EveryClipStaysWithinTheDeviceRectangle) {
  DibCanvas dib(40, 10, 0xFFFFFF);
  {
    IPtr<IDrawDevice> device(win()->createDrawDeviceHDC(dib.dc, {10, 0, 10, 10}, 0));
    ASSERT_TRUE(device);
    device->setBrushColor(kRed);
    // In device pixels x runs from -10 to 90, which the rectangle cuts to 10 to 20.
    device->setClip({-20, 2, 100, 2});
    device->drawRect({-100, -100, 1000, 1000}, kDrawFill);
    device->saveGlobalState();
    device->setClip({-20, 4, 30, 2});
    device->setBrushColor(kBlue);
    device->drawRect({-100, -100, 1000, 1000}, kDrawFill);
    device->restoreGlobalState();
    // Shares no row with the restored clip (rows 2 and 3), so paint in row 6 shows that a new clip
    // replaces the current one.
    device->setClip({-20, 6, 100, 2});
    device->setDrawAntialiased(true);  // through GDI+ on the same DC
    device->setBrushColor(0x80FF0000);
    device->drawRect({-100, -100, 1000, 1000}, kDrawFill);
    // Device x -10 to -5. An empty intersection must not be mistaken for having no clip.
    device->setClip({-20, 8, 5, 2});  // wholly outside: draws nothing
    device->drawRect({-100, -100, 1000, 1000}, kDrawFill);
  }
  EXPECT_EQ("........................................", dib.row(1, 0xFFFFFF));
  EXPECT_EQ("..........##########....................", dib.row(2, 0xFFFFFF));
  EXPECT_EQ(0xFF0000u, dib.rgb(15, 3));
  EXPECT_EQ("..........##########....................", dib.row(4, 0xFFFFFF));
  EXPECT_EQ(0x0000FFu, dib.rgb(15, 5));
  EXPECT_EQ("..........##########....................", dib.row(6, 0xFFFFFF));
  EXPECT_EQ("........................................", dib.row(8, 0xFFFFFF));
}

TEST_F(GdiDeviceState, ADeviceRectangleWithoutAreaCoversTheWholeContext) {
  DibCanvas dib(16, 4, 0xFFFFFF);
  {
    IPtr<IDrawDevice> device(win()->createDrawDeviceHDC(dib.dc, {}, 0));
    ASSERT_TRUE(device);
    device->setBrushColor(kRed);
    device->drawRect({1, 1, 2, 2}, kDrawFill);
  }
  EXPECT_EQ(".##.............", dib.row(1, 0xFFFFFF));
  {
    // A width of half a pixel counts as no area. The origin stays put as well: x = 12 below
    // remains column 12, where a shift by 8 would move it to 20, off the bitmap.
    IPtr<IDrawDevice> device(win()->createDrawDeviceHDC(dib.dc, {8, 0, 0.5, 4}, 0));
    ASSERT_TRUE(device);
    device->setBrushColor(kRed);
    device->drawRect({12, 3, 2, 1}, kDrawFill);
  }
  EXPECT_EQ("............##..", dib.row(3, 0xFFFFFF));
}

// A caller's DC goes back to its caller as it was: its own pen, brush,
// clip region and graphics mode, whatever the device selected into it.
TEST_F(GdiDeviceState, ACallersDeviceContextIsHandedBackAsItWas) {
  DibCanvas dib(40, 40, 0xFFFFFF);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
  SelectObject(dib.dc, pen);
  SelectObject(dib.dc, brush);
  HRGN callerClip = CreateRectRgn(0, 0, 30, 30);
  // GDI selects a copy of the region, so callerClip stays ours to compare with and to delete.
  SelectClipRgn(dib.dc, callerClip);
  {
    IPtr<IDrawDevice> device(win()->createDrawDeviceHDC(dib.dc, {5, 5, 20, 20}, 0));
    ASSERT_TRUE(device);
    device->setBrushColor(kRed);
    device->drawRect({0, 0, 4, 4}, kDrawFill | kDrawFrame);
  }
  EXPECT_EQ(HGDIOBJ(pen), GetCurrentObject(dib.dc, OBJ_PEN));
  EXPECT_EQ(HGDIOBJ(brush), GetCurrentObject(dib.dc, OBJ_BRUSH));
  // The default mode of a DC; world transforms need GM_ADVANCED.
  EXPECT_EQ(GM_COMPATIBLE, GetGraphicsMode(dib.dc));
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(1, GetClipRgn(dib.dc, region));
  EXPECT_TRUE(EqualRgn(region, callerClip));
  DeleteObject(region);
  SelectClipRgn(dib.dc, nullptr);
  DeleteObject(callerClip);
  // Stock objects go in first, because a pen or brush must not be deleted while selected into a
  // DC.
  SelectObject(dib.dc, GetStockObject(BLACK_PEN));
  SelectObject(dib.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(pen);
  DeleteObject(brush);
}

TEST_F(GdiDeviceState, PensFollowStyleAndWidth) {
  struct Case {
    const char* name;
    double width;
    int32 cap;
    uint32 dashes;
    DWORD type;  // PS_COSMETIC or PS_GEOMETRIC
    DWORD kind;  // PS_SOLID or PS_USERSTYLE
    // Compared for geometric pens only; cosmetic rows leave it 0.
    DWORD endCap;
    // Whole units: 2.9 is expected as 2.
    DWORD expectedWidth;
  } cases[] = {
      {"cosmetic hairline", 1.0, LineStyle::kCapButt, 0, PS_COSMETIC, PS_SOLID, 0, 1},
      {"cosmetic below 3", 2.9, LineStyle::kCapButt, 0, PS_COSMETIC, PS_SOLID, 0, 2},
      {"geometric from 3", 3.0, LineStyle::kCapButt, 0, PS_GEOMETRIC, PS_SOLID, PS_ENDCAP_FLAT, 3},
      {"round caps", 1.0, LineStyle::kCapRound, 0, PS_GEOMETRIC, PS_SOLID, PS_ENDCAP_ROUND, 1},
      {"square caps", 4.0, LineStyle::kCapSquare, 0, PS_GEOMETRIC, PS_SOLID, PS_ENDCAP_SQUARE, 4},
      {"unknown caps", 4.0, 7, 0, PS_GEOMETRIC, PS_SOLID, PS_ENDCAP_ROUND, 4},
      {"dashes", 1.0, LineStyle::kCapButt, 2, PS_GEOMETRIC, PS_USERSTYLE, PS_ENDCAP_FLAT, 1},
  };
  for (const Case& c : cases) {
    // A new canvas and device for each row, so no pen carries over from the row before.
    DibCanvas dib(30, 30, 0xFFFFFF);
    IPtr<IDrawDevice> device = onDC(dib);
    ASSERT_TRUE(device);
    // A GDI batch made for a hairline is drawn by GDI whatever the pen.
    IPtr<IFastLines> lines(device->createFastLines(1));
    ASSERT_TRUE(lines);
    lines->addLine({5, 10}, {20, 10});
    LineStyle style;
    style.cap = c.cap;
    style.dashCount = c.dashes;
    // Set for every row, but in use only where dashCount is 2.
    style.dashLengths[0] = 4;
    style.dashLengths[1] = 2;
    device->setLineStyle(style);
    device->setPenWidth(c.width);
    device->setPenColor(0xFF00FF00);
    EXPECT_EQ(S_OK, device->drawFastLines(lines)) << c.name;
    DWORD penStyle = 0, width = 0;
    // Read while the device is alive and its pen is still selected.
    ASSERT_TRUE(selectedPen(dib.dc, &penStyle, &width)) << c.name;
    EXPECT_EQ(c.type, penStyle & PS_TYPE_MASK) << c.name;
    EXPECT_EQ(c.kind, penStyle & PS_STYLE_MASK) << c.name;
    if (c.type == PS_GEOMETRIC) EXPECT_EQ(c.endCap, penStyle & PS_ENDCAP_MASK) << c.name;
    EXPECT_EQ(c.expectedWidth, width) << c.name;
    // One pixel past the start at x = 5, hence inside the first dash of 4 in the dashed row too.
    EXPECT_EQ(0x00FF00u, dib.rgb(6, 10)) << c.name;
  }
}

TEST_F(GdiDeviceState, TheSameColourKeepsTheCachedPen) {
  DibCanvas dib(10, 10, 0xFFFFFF);
  IPtr<IDrawDevice> device = onDC(dib);
  device->setPenColor(kRed);
  device->drawLine({0, 1}, {9, 1});
  HGDIOBJ first = GetCurrentObject(dib.dc, OBJ_PEN);
  device->setPenColor(kRed);
  device->drawLine({0, 2}, {9, 2});
  // The same handle, not merely an equal pen, shows that no new one was selected.
  EXPECT_EQ(first, GetCurrentObject(dib.dc, OBJ_PEN));
  device->setPenColor(kBlue);
  device->drawLine({0, 3}, {9, 3});
  // The new colour is checked by pixel, as GDI may give a new pen the handle value of a deleted
  // one.
  EXPECT_EQ(0xFF0000u, dib.rgb(5, 2));
  EXPECT_EQ(0x0000FFu, dib.rgb(5, 3));
}

// GDI leaves the alpha byte at 0, so pure black on this zero-filled bitmap would look the same as
// an untouched pixel; the slight blue makes drawn pixels recognisable.
TEST_F(GdiDeviceState, OpaqueBlackOnABitmapIsDrawnAsRgb001AndMadeOpaque) {
  paint(10, 10, 0, [](IDrawDevice* device) {
    // No pen colour is set, so this covers the default pen, while the rectangle covers an explicit
    // black brush.
    device->drawLine({0, 5}, {9, 5});
    device->setBrushColor(kBlack);
    device->drawRect({2, 7, 3, 2}, kDrawFill);
  });
  EXPECT_EQ(kGdiBlack, pixel(4, 5));
  EXPECT_EQ(kGdiBlack, pixel(3, 8));
  // An untouched pixel stays fully transparent, so only what was drawn becomes opaque.
  EXPECT_EQ(0u, pixel(4, 4));
}

}  // namespace
