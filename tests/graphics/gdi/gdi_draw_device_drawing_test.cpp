/*
 * Draws shapes, bitmaps, text and line batches through GDI devices and compares the pixels that
 * result. paint makes a fresh canvas, runs the lambda on a device for it and ends that device
 * before returning, so return codes are checked inside the lambda and pixels after it. GDI writes
 * no alpha, so the device repairs the alpha of what it drew, and many cases check that the repair
 * covers exactly those pixels. What plain GDI does not draw, such as translucent lines and
 * ellipses, goes through GDI+ under the same transform and clip. Cases about the lifetime of a
 * device or bitmap create their devices themselves.
 */
#include "foundation/funknown.h"
#include "graphics/gdi/gdi_draw_device.h"
#include "graphics/gdi/gdi_fast_lines.h"
#include "graphics/gdi/gdi_fonts.h"
#include "graphics/gdiplus/gdiplus_factory.h"
#include "graphics/interfaces/batches.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/path.h"
#include "tests/graphics/gdi/gdi_canvas.h"
#include "tests/support/wine_detect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using Malvor::TestSupport::DibCanvas;

namespace {

// A line batch of no back end: the device must refuse it without using it.
class HostLines : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFastLines>> {
 public:
  ResultCode addLine(const Geometry::VPoint<double>&, const Geometry::VPoint<double>&) override {
    ++calls;
    return S_OK;
  }
  // Stays 0 as long as the device turns the batch down without calling into it.
  int calls = 0;
};

// Flattens each line into four doubles, x and y of one end and then of the other, so n lines give
// 4 * n entries.
class LineLog : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<NonDestroyable>, Directly<IFastLinesAccessor>> {
 public:
  void addLine(const Geometry::VPoint<double>& a, const Geometry::VPoint<double>& b) override {
    ends.push_back(a.x), ends.push_back(a.y), ends.push_back(b.x), ends.push_back(b.y);
  }
  std::vector<double> ends;
};

class GdiDeviceDrawing : public TestSupport::GdiCanvas {
 protected:
  // Falls back to the first family there is when the named one is not installed. Null means no
  // font at all, which callers assert against.
  IPtr<IFontFace> font(double size) {
    IFontCollection* fonts = factory->getFontCollection();
    IFontDescription* family = fonts ? fonts->findFamily(L"Liberation Sans") : nullptr;
    if (!family && fonts && fonts->getCount() > 0) family = fonts->getFamily(0);
    return IPtr<IFontFace>(family ? family->createFontFace(size, 0) : nullptr);
  }
  // Counts pixels that are not white, because row compares with kWhite by default. It therefore
  // means something only on a canvas that was painted white.
  int inked(int width, int height) {
    int count = 0;
    for (int y = 0; y < height; ++y)
      for (char c : row(y)) count += c == '#';
    return count;
  }
};

TEST_F(GdiDeviceDrawing, AHugeRectangleMeetsTheClipRangeAndFillsTheClip) {
  paint(120, 60, [](IDrawDevice* device) {
    device->setClip({0, 0, 100, 50});
    device->setBrushColor(kBlue);
    EXPECT_EQ(S_OK, device->drawRect({-1000, -1000, 5000, 5000}, kDrawFill | kDrawFrame));
  });
  // The frame lies at -5 and 110, outside the clip: nothing of it shows.
  EXPECT_EQ(kBlue, pixel(0, 0));
  // The last pixel inside the clip of 100 x 50; the next two checks take the first column and the
  // first row beyond it.
  EXPECT_EQ(kBlue, pixel(99, 49));
  EXPECT_EQ(kWhite, pixel(100, 10));
  EXPECT_EQ(kWhite, pixel(10, 50));
}

TEST_F(GdiDeviceDrawing, LineEndsReachTheFarPixel) {
  paint(16, 16, [](IDrawDevice* device) {
    device->setPenColor(kRed);
    // The line runs right to left. Its ends are put in order and truncated to 0 and 10, then the
    // far one moves to 11 because GDI leaves out the last pixel: columns 0 to 10 are inked, 11 in
    // all.
    EXPECT_EQ(S_OK, device->drawLine({10.5, 10}, {0.5, 10}));
    // The same downwards: 0.5 and 5.5 ink rows 0 to 5.
    EXPECT_EQ(S_OK, device->drawLine({13, 0.5}, {13, 5.5}));
  });
  EXPECT_EQ("###########.....", row(10));
  EXPECT_EQ("######..........", column(13));
}

TEST_F(GdiDeviceDrawing, LinesFarOutsideAreCutToTheRange) {
  paint(20, 20, [](IDrawDevice* device) {
    device->setPenColor(kRed);
    EXPECT_EQ(S_OK, device->drawLine({-1e12, 5}, {1e12, 5}));
    // Lies wholly outside the range. That is no error, just nothing to draw.
    EXPECT_EQ(S_OK, device->drawLine({-1e12, -1e12}, {-1e11, -1e12}));
    Geometry::VTransform<double> shift;
    shift.dx = -1000;
    device->concatTransformMatrix(shift);
    // The shift takes x 1005 to device column 5. The range has to be applied after the transform;
    // applied to the coordinates as passed, it would throw this line away.
    EXPECT_EQ(S_OK, device->drawLine({1005, 0}, {1005, 1e12}));
  });
  EXPECT_EQ("####################", row(5));
  EXPECT_EQ("####################", column(5));
}

TEST_F(GdiDeviceDrawing, ATransparentBrushStillDrawsTheFrame) {
  paint(20, 20, [](IDrawDevice* device) {
    device->setBrushColor(0x00FF0000);
    device->setPenColor(kBlue);
    // A fill alone with alpha 0 has nothing to do and says S_FALSE. Together with a frame, the
    // frame is still drawn and the call gives S_OK.
    EXPECT_EQ(S_FALSE, device->drawRect({2, 2, 5, 5}, kDrawFill));
    EXPECT_EQ(S_OK, device->drawRect({10, 10, 5, 5}, kDrawFill | kDrawFrame));
  });
  EXPECT_EQ(kWhite, pixel(4, 4));
  EXPECT_EQ(kBlue, pixel(10, 12));
  // The right edge of the frame lies at 10 + 5 = 15, one column past the area that a fill of the
  // same rectangle covers.
  EXPECT_EQ(kBlue, pixel(15, 12));
  EXPECT_EQ(kWhite, pixel(12, 12));
}

TEST_F(GdiDeviceDrawing, TranslucentFillsBlendThroughTheTile) {
  paint(40, 10, [](IDrawDevice* device) {
    device->setBrushColor(0x80FF0000);
    EXPECT_EQ(S_OK, device->drawRect({0, 0, 40, 10}, kDrawFill));
  });
  const uint32 p = pixel(30, 5);
  EXPECT_EQ(0xFFu, p >> 24);
  EXPECT_EQ(0xFFu, (p >> 16) & 0xFF);
  // Red at alpha 128 over white leaves 255 * (1 - 128 / 255) = 127 of the blue, while red stays at
  // 128 + 127 = 255.
  EXPECT_NEAR(127, double(p & 0xFF), 2);
  // Two distant pixels must match, so the blend is even over the whole rectangle.
  EXPECT_EQ(p, pixel(1, 1));
}

TEST_F(GdiDeviceDrawing, WhatGdiDrawsIsOpaqueAfterTheDeviceEnds) {
  paint(20, 20, 0, [](IDrawDevice* device) {
    // No pen colour has been set, so this line is black. Pure black without alpha would be all
    // zero and look undrawn to the repair, which is why the stored colour is kGdiBlack, with blue
    // 1.
    device->drawLine({0, 3}, {19, 3});
    device->setPenColor(kRed);
    device->drawLine({3, 0}, {3, 19});
    // Apart from the rest: repaired on its own when the next one comes.
    device->setBrushColor(kBlue);
    device->drawRect({15, 15, 2, 2}, kDrawFill);
    device->drawRect({8, 15, 2, 2}, kDrawFill);
  });
  EXPECT_EQ(kGdiBlack, pixel(10, 3));
  EXPECT_EQ(kRed, pixel(3, 10));
  EXPECT_EQ(kBlue, pixel(16, 16));
  EXPECT_EQ(kBlue, pixel(9, 16));
  // These three pixels lie between the drawn parts. They must stay transparent, so the repair may
  // not turn whole areas opaque.
  EXPECT_EQ(0u, pixel(10, 10));
  EXPECT_EQ(0u, pixel(10, 4));
  EXPECT_EQ(0u, pixel(12, 16));
}

TEST_F(GdiDeviceDrawing, AlphaRepairCoversWhatWasDrawnUnderTheTransform) {
  paint(40, 40, 0, [](IDrawDevice* device) {
    Geometry::VTransform<double> twice;
    twice.xx = twice.yy = 2;
    device->concatTransformMatrix(twice);
    device->setBrushColor(kRed);
    // Scaled by 2 this covers device pixels 10 to 19, so 20 is the first one outside.
    device->drawRect({5, 5, 5, 5}, kDrawFill);
    device->setPenColor(kBlue);
    // Lands on device row 36. A repair that used the coordinates as passed would look around row
    // 18 and leave the blue without alpha.
    device->drawLine({2, 18}, {18, 18});
  });
  EXPECT_EQ(kRed, pixel(10, 10));
  EXPECT_EQ(kRed, pixel(19, 19));
  EXPECT_EQ(0u, pixel(20, 20));
  EXPECT_EQ(kBlue, pixel(30, 36));
}

TEST_F(GdiDeviceDrawing, BitmapsWithoutAlphaAreCopiedOrBlendedByConstantAlpha) {
  IPtr<IGdiBitmap> source = makeBitmap(4, 4, kRed);
  // fill has just made the alpha count as valid, so the flag has to be cleared after it.
  source->setAlphaValid(false);
  paint(20, 10, 0, [&](IDrawDevice* device) {
    EXPECT_EQ(S_OK, device->drawBitmap(source, {0, 0, 4, 4}, {0, 0}, 1.0));
    // An opacity above 1 acts as 1, and the negative one in the next call acts as 0: nothing is
    // drawn, yet the result is S_OK.
    EXPECT_EQ(S_OK, device->drawBitmap(source, {0, 0, 4, 4}, {5, 0}, 2.0));
    EXPECT_EQ(S_OK, device->drawBitmap(source, {0, 0, 4, 4}, {10, 0}, -1.0));
  });
  EXPECT_EQ(kRed, pixel(0, 0));
  EXPECT_EQ(kRed, pixel(3, 3));
  EXPECT_EQ(kRed, pixel(7, 2));
  EXPECT_EQ(0u, pixel(11, 1));
  EXPECT_EQ(0u, pixel(4, 0));

  paint(10, 10, kBlue, [&](IDrawDevice* device) {
    EXPECT_EQ(S_OK, device->drawBitmap(source, {0, 0, 4, 4}, {0, 0}, 0.5));
  });
  const uint32 p = pixel(1, 1);
  // Half of red 255 over blue 255 gives about 127 of each; the tolerance of 2 allows for rounding.
  EXPECT_NEAR(127, double((p >> 16) & 0xFF), 2);
  EXPECT_NEAR(128, double(p & 0xFF), 2);
}

// A source whose alpha means nothing (a screen copy, a JPEG) is opaque: at
// any opacity it leaves an opaque target opaque.
TEST_F(GdiDeviceDrawing, BitmapsWithoutAlphaKeepAnOpaqueTargetOpaque) {
  IPtr<IGdiBitmap> source = makeBitmap(4, 4, kRed);
  source->setAlphaValid(false);
  for (double alpha : {0.5, 0.25}) {
    SCOPED_TRACE(alpha);
    paint(20, 10, kBlue, [&](IDrawDevice* device) {
      EXPECT_EQ(S_OK, device->drawBitmap(source, {0, 0, 4, 4}, {1, 1}, alpha));
      EXPECT_EQ(S_OK, device->drawBitmapStretched(source, {10, 1, 8, 8}, alpha));
    });
    for (uint32 p : {pixel(2, 2), pixel(14, 5)}) {
      EXPECT_EQ(0xFFu, p >> 24);
      // At opacity 0.25 red comes to 255 * 0.25, about 64, and blue to 255 * 0.75, about 191,
      // while alpha stays 255 for both the plain and the stretched draw.
      EXPECT_NEAR(255 * alpha, double((p >> 16) & 0xFF), 2);
      EXPECT_NEAR(255 * (1 - alpha), double(p & 0xFF), 2);
    }
    EXPECT_EQ(kBlue, pixel(0, 0));
  }
}

// GDI inks a pen of width 0 one pixel wide: the alpha repair covers it, the
// right and bottom edges of a frame included.
TEST_F(GdiDeviceDrawing, HairlinePensEndUpOpaque) {
  // Zero, a fraction and a negative width must all give the same one-pixel line.
  for (double width : {0.0, 0.5, -1.0}) {
    SCOPED_TRACE(width);
    paint(20, 20, 0, [&](IDrawDevice* device) {
      device->setPenWidth(width);
      device->setPenColor(kRed);
      device->drawLine({0, 2}, {19, 2});
      device->drawLine({2, 4}, {2, 19});
      device->drawRect({5, 5, 10, 10}, kDrawFrame);
    });
    EXPECT_EQ(kRed, pixel(10, 2));
    EXPECT_EQ(kRed, pixel(2, 10));
    EXPECT_EQ(kRed, pixel(5, 10));
    // The frame starts at 5 and is 10 wide, so its right and bottom edges lie at 15, just past the
    // rectangle's own pixels 5 to 14. The repaired area has to reach that far.
    EXPECT_EQ(kRed, pixel(15, 10));
    EXPECT_EQ(kRed, pixel(10, 15));
    EXPECT_EQ(0u, pixel(10, 10));
    // No pixel keeps a colour without alpha.
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const uint32 p = pixel(x, y);
        // A colour with alpha 0 is what GDI leaves behind, so it marks a pixel that was drawn but
        // missed by the repair.
        if ((p >> 24) == 0) EXPECT_EQ(0u, p) << x << "," << y;
      }
  }
}

TEST_F(GdiDeviceDrawing, BitmapsWithAlphaBlendByTheirOwnAlpha) {
  IPtr<IGdiBitmap> source = makeBitmap(4, 4, 0x80FF0000);  // red at half alpha
  paint(10, 10, kBlue, [&](IDrawDevice* device) {
    EXPECT_EQ(S_OK, device->drawBitmap(source, {0, 0, 4, 4}, {1, 1}, 1.0));
    EXPECT_EQ(S_OK, device->drawBitmapStretched(source, {5, 5, 4, 4}, 1.0));
  });
  for (uint32 p : {pixel(2, 2), pixel(7, 7)}) {
    EXPECT_EQ(0xFFu, p >> 24);
    // Stored red 128 is added to blue 255 * (1 - 128 / 255) = 127, for the plain copy as for the
    // stretched one.
    EXPECT_NEAR(128, double((p >> 16) & 0xFF), 2);
    EXPECT_NEAR(127, double(p & 0xFF), 2);
  }
  EXPECT_EQ(kBlue, pixel(0, 0));
}

TEST_F(GdiDeviceDrawing, StretchedBitmapsFillTheDestination) {
  IPtr<IGdiBitmap> source = makeBitmap(2, 2, kRed);
  source->setAlphaValid(false);
  paint(20, 4, [&](IDrawDevice* device) {
    // Two source pixels are spread over columns 4 to 13, with no gap at either end.
    EXPECT_EQ(S_OK, device->drawBitmapStretched(source, {4, 0, 10, 4}, 1.0));
  });
  EXPECT_EQ("....##########......", row(2));
}

TEST_F(GdiDeviceDrawing, NullAndForeignArgumentsAreRefused) {
  IPtr<IFactory2> gdiPlus(GdiPlusFactoryImpl::create());
  ASSERT_TRUE(gdiPlus);
  IPtr<IBitmap> foreignBitmap(gdiPlus->getBitmapFactory()->createBitmap({2, 2}));
  IFontCollection* gdiPlusFonts = gdiPlus->getFontCollection();
  ASSERT_TRUE(gdiPlusFonts && gdiPlusFonts->getCount() > 0);
  IPtr<IFontFace> foreignFont(gdiPlusFonts->getFamily(0)->createFontFace(12, 0));
  ASSERT_TRUE(foreignFont);
  IPtr<IFontFace> own = font(12);
  ASSERT_TRUE(own);
  // Lives on the stack, so any reference the device takes has to be given back before the test
  // ends.
  HostLines hostLines;
  paint(10, 10, [&](IDrawDevice* device) {
    QueryPtr<ITextDevice> text(device);
    ASSERT_TRUE(text);
    FontMetrics metrics;
    double width = 0;
    Geometry::VRect<double> extent;
    EXPECT_EQ(E_INVALIDARG, device->drawString(L"x", {0, 0, 10, 10}, nullptr, kBlack, 0));
    EXPECT_EQ(E_INVALIDARG, device->drawString(L"x", {0, 0, 10, 10}, foreignFont, kBlack, 0));
    EXPECT_EQ(E_INVALIDARG, device->drawString(nullptr, {0, 0, 10, 10}, own, kBlack, 0));
    EXPECT_EQ(E_INVALIDARG, text->drawText(L"x", {0, 0}, foreignFont, kBlack));
    EXPECT_EQ(E_INVALIDARG, text->drawText(nullptr, {0, 0}, own, kBlack));
    EXPECT_EQ(E_INVALIDARG, device->getFontMetrics(foreignFont, &metrics));
    EXPECT_EQ(E_INVALIDARG, device->getFontMetrics(own, nullptr));
    EXPECT_EQ(E_INVALIDARG, device->getStringWidth(nullptr, L"x", &width));
    EXPECT_EQ(E_INVALIDARG, device->getStringExtent(own, nullptr, &extent));
    // The codes differ by call: a null bitmap is E_INVALIDARG here but S_FALSE for the stretched
    // draw, and a bitmap of another back end is S_FALSE in both.
    EXPECT_EQ(E_INVALIDARG, device->drawBitmap(nullptr, {0, 0, 1, 1}, {0, 0}, 1));
    EXPECT_EQ(S_FALSE, device->drawBitmap(foreignBitmap, {0, 0, 1, 1}, {0, 0}, 1));
    EXPECT_EQ(S_FALSE, device->drawBitmapStretched(nullptr, {0, 0, 1, 1}, 1));
    EXPECT_EQ(S_FALSE, device->drawBitmapStretched(foreignBitmap, {0, 0, 1, 1}, 1));
    EXPECT_EQ(E_INVALIDARG, device->drawPath(nullptr, kDrawFill, nullptr));
    EXPECT_EQ(E_INVALIDARG, device->drawFastLines(nullptr));
    EXPECT_EQ(E_INVALIDARG, device->drawFastLines(&hostLines));
    EXPECT_EQ(nullptr, device->createFastRects(4));
    EXPECT_EQ(S_FALSE, device->drawFastRects(nullptr, kDrawFill));
  });
  EXPECT_EQ(0, hostLines.calls);
  // Back at the test's own single reference: the refused batch was neither kept nor released once
  // too often.
  EXPECT_EQ(1u, hostLines.referenceCount());
  EXPECT_EQ(0, inked(10, 10));
}

TEST_F(GdiDeviceDrawing, LineBatchesHoldGdiLinesAndDrawInOneCall) {
  paint(20, 20, [](IDrawDevice* device) {
    device->setPenColor(kRed);
    // Asks for room for 0 lines and then adds 12, so the batch has to grow by itself.
    IPtr<IFastLines> lines(device->createFastLines(0));
    ASSERT_TRUE(lines);
    // The cast succeeds only for the GDI class, which shows which kind of batch an opaque thin pen
    // gives.
    EXPECT_NE(nullptr, objectCast<GdiFastLines>(lines));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(S_OK, lines->addLine({10.5, double(i)}, {0.5, double(i)}));
    QueryPtr<IFastLinesIterator> iterator(lines);
    ASSERT_TRUE(iterator);
    LineLog log;
    EXPECT_EQ(E_INVALIDARG, iterator->iterate(nullptr));
    EXPECT_EQ(S_OK, iterator->iterate(&log));
    ASSERT_EQ(48u, log.ends.size());
    // The batch stores lines already converted for GDI. The last one went in as (10.5, 11) to
    // (0.5, 11) and comes out left to right with the far end moved on to 11.
    EXPECT_EQ((std::vector<double>{0, 11, 11, 11}), std::vector<double>(log.ends.end() - 4, log.ends.end()));
    EXPECT_EQ(S_OK, device->drawFastLines(lines));
  });
  EXPECT_EQ("###########.........", row(11));
  EXPECT_EQ(kWhite, pixel(5, 12));
}

TEST_F(GdiDeviceDrawing, WideOrTranslucentPensMakeGdiPlusBatches) {
  paint(20, 20, [](IDrawDevice* device) {
    // Set before the batch is made, because the pen in force at that moment decides its kind.
    // Alpha 0x80 leads to one that is not a GdiFastLines, and drawFastLines has to accept that
    // too.
    device->setPenColor(0x80FF0000);
    IPtr<IFastLines> lines(device->createFastLines(1));
    ASSERT_TRUE(lines);
    EXPECT_EQ(nullptr, objectCast<GdiFastLines>(lines));
    lines->addLine({0, 5}, {19, 5});
    EXPECT_EQ(S_OK, device->drawFastLines(lines));
  });
  const uint32 p = pixel(10, 5);
  EXPECT_EQ(0xFFu, p >> 24);
  EXPECT_NEAR(127, double(p & 0xFF), 3);
}

TEST_F(GdiDeviceDrawing, EllipsesAndPathsAreDrawnThroughGdiPlus) {
  IPtr<IGraphicsPath> path(factory->createGraphicsPath());
  ASSERT_TRUE(path);
  {
    // The accessor lives only in this block, so the edit is over before the path is drawn.
    IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
    ASSERT_TRUE(edit);
    edit->beginFigure({20, 2}, true);
    edit->addLine({28, 2});
    edit->addLine({28, 10});
    edit->closeFigure(true);
  }
  paint(30, 12, [&](IDrawDevice* device) {
    device->setBrushColor(kRed);
    EXPECT_EQ(S_OK, device->drawEllipse({1, 1, 10, 10}, kDrawFill));
    EXPECT_EQ(S_OK, device->drawPath(path, kDrawFill, nullptr));
  });
  EXPECT_EQ(kRed, pixel(6, 6));
  EXPECT_EQ(kWhite, pixel(1, 1));
  // The slanted side runs along y = x - 18. At x 26 it lies at 8, so row 4 is above it and filled;
  // at x 21 it lies at 3, so row 8 is outside.
  EXPECT_EQ(kRed, pixel(26, 4));
  EXPECT_EQ(kWhite, pixel(21, 8));
}

TEST_F(GdiDeviceDrawing, ClearingMakesPixelsTransparent) {
  paint(10, 10, [](IDrawDevice* device) { EXPECT_EQ(S_OK, device->clearRect({2, 2, 4, 4})); });
  EXPECT_EQ(0u, pixel(3, 3));
  EXPECT_EQ(kWhite, pixel(7, 7));
}

// On a bitmap whose alpha means nothing (alpha bytes 0, as GDI and screen
// copies leave them) only the cleared rectangle becomes transparent.
TEST_F(GdiDeviceDrawing, ClearingABitmapWithoutAlphaKeepsTheRestOpaque) {
  canvas = makeBitmap(10, 10, kRed);
  ASSERT_TRUE(canvas);
  {
    IPtr<IBitmapPixelAccessor> rows(canvas->lockPixels(kLockPremultiplied | kLockWrite));
    ASSERT_TRUE(rows);
    for (uint32 y = 0; y < 10; ++y)
      for (uint32 x = 0; x < 10; ++x) rows->getRow(y)[x * 4 + 3] = 0;
  }
  // Follows the lock's block because the end of a write lock would leave the alpha marked as
  // valid.
  canvas->setAlphaValid(false);
  {
    // The block ends the device before the pixels are read.
    IPtr<IDrawDevice> device(factory->createBitmapDrawDevice(canvas.get()));
    ASSERT_TRUE(device);
    EXPECT_EQ(S_OK, device->clearRect({2, 2, 4, 4}));
  }
  EXPECT_TRUE(canvas->isAlphaValid());
  EXPECT_EQ(0u, pixel(3, 3));
  // The stored alpha here was 0. It has to become 255 when the alpha turns valid, or everything
  // outside the cleared rectangle would vanish with it.
  EXPECT_EQ(kRed, pixel(7, 7));
  EXPECT_EQ(kRed, pixel(0, 0));
}

TEST_F(GdiDeviceDrawing, OpaqueTextOnABitmapWithAlphaGoesThroughGdiPlus) {
  IPtr<IFontFace> face = font(16);
  ASSERT_TRUE(face);
  paint(60, 24, [&](IDrawDevice* device) {
    QueryPtr<ITextDevice> text(device);
    EXPECT_FALSE(text->canDrawTextColor(kBlack));
    EXPECT_EQ(S_OK, device->drawString(L"Hello", {0, 0, 60, 24}, face, kBlack, kAlignLeft | kAlignTop));
  });
  EXPECT_GT(inked(60, 24), 20);
  // GDI+ made a face of the same family to draw it, kept with the GDI face.
  QueryPtr<IGdiFontFace> gdiFace(face);
  ASSERT_TRUE(gdiFace);
  EXPECT_NE(nullptr, gdiFace->getAttachment());
  // Starting from an opaque white canvas, no pixel may lose alpha, the blended edges of the
  // letters included.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(0xFFu, pixel(x, y) >> 24) << x << "," << y;
}

TEST_F(GdiDeviceDrawing, TextOnADeviceContextIsDrawnByGdiAndMeasured) {
  IPtr<IFontFace> face = font(16);
  ASSERT_TRUE(face);
  DibCanvas dib(80, 30, 0xFFFFFF);
  // The last argument 0 leaves the DC with the caller; DibCanvas deletes it. device is declared
  // after dib and so ends first, while the DC still exists.
  IPtr<IDrawDevice> device(win()->createDrawDeviceHDC(dib.dc, {0, 0, 80, 30}, 0));
  ASSERT_TRUE(device);
  QueryPtr<ITextDevice> text(device);
  EXPECT_TRUE(text->canDrawTextColor(kBlack));
  // GDI text has no alpha, so only opaque colours can go straight to it.
  EXPECT_FALSE(text->canDrawTextColor(0x80000000));
  EXPECT_EQ(S_OK, text->drawText(L"Hello", {2, 2}, face, kBlue));
  // GDI may still hold calls in its batch. They must be carried out before the bits of the DIB
  // section are read.
  GdiFlush();
  int blue = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) blue += dib.rgb(x, y) != 0xFFFFFF;
  EXPECT_GT(blue, 20);
  double width = 0;
  EXPECT_EQ(S_OK, device->getStringWidth(face, L"Hello", &width));
  // Starts at (7, 8) with no size: the call must fill in width and height and leave the position
  // alone.
  Geometry::VRect<double> extent = {7, 8, 0, 0};
  EXPECT_EQ(S_OK, device->getStringExtent(face, L"Hello", &extent));
  FontMetrics metrics;
  EXPECT_EQ(S_OK, device->getFontMetrics(face, &metrics));
  EXPECT_GT(width, 20);
  // Both ways of measuring have to agree, and the height comes from the font's ascent and descent,
  // not from the letters in the text.
  EXPECT_EQ(width, extent.width);
  EXPECT_EQ(metrics.ascent + metrics.descent, extent.height);
  EXPECT_EQ(7, extent.x);
  EXPECT_EQ(8, extent.y);
}

TEST_F(GdiDeviceDrawing, BitmapDevicesOnlyForGdiBitmapsWithPixels) {
  IPtr<IFactory2> gdiPlus(GdiPlusFactoryImpl::create());
  ASSERT_TRUE(gdiPlus);
  IPtr<IBitmap> foreign(gdiPlus->getBitmapFactory()->createBitmap({2, 2}));
  EXPECT_EQ(nullptr, factory->createBitmapDrawDevice(foreign));
  EXPECT_EQ(nullptr, factory->createBitmapDrawDevice(nullptr));
  EXPECT_EQ(nullptr, win()->createDrawDeviceHDC(nullptr, {0, 0, 1, 1}, 0));
  EXPECT_EQ(nullptr, win()->createPermanentDrawDeviceHWND(nullptr));
  EXPECT_EQ(nullptr, win()->createDrawDeviceHWND(nullptr, {0, 0, 10, 10}));
}

// GDI selects a bitmap into one DC at a time: while a device draws on a
// bitmap, drawing that bitmap elsewhere, or a second device on it, cannot
// reach its pixels and must say so.
TEST_F(GdiDeviceDrawing, ABitmapADeviceDrawsOnIsRefusedElsewhere) {
  IPtr<IGdiBitmap> busy = makeBitmap(4, 4, kRed);
  busy->setAlphaValid(false);
  // From here until the reset below, the bitmap is selected into this device's DC.
  IPtr<IDrawDevice> onBusy(factory->createBitmapDrawDevice(busy.get()));
  ASSERT_TRUE(onBusy);
  EXPECT_EQ(nullptr, factory->createBitmapDrawDevice(busy.get()));
  paint(10, 10, [&](IDrawDevice* device) {
    // The three calls cover a plain copy, a blend and a stretched draw; each has to report that
    // the pixels were out of reach.
    EXPECT_EQ(S_FALSE, device->drawBitmap(busy, {0, 0, 4, 4}, {0, 0}, 1.0));
    EXPECT_EQ(S_FALSE, device->drawBitmap(busy, {0, 0, 4, 4}, {0, 0}, 0.5));
    EXPECT_EQ(S_FALSE, device->drawBitmapStretched(busy, {0, 0, 8, 8}, 1.0));
  });
  EXPECT_EQ(0, inked(10, 10));
  // Ending the device frees the bitmap for other DCs, and the same draw then succeeds.
  onBusy.reset();
  paint(10, 10, [&](IDrawDevice* device) {
    EXPECT_EQ(S_OK, device->drawBitmap(busy, {0, 0, 4, 4}, {0, 0}, 1.0));
  });
  EXPECT_EQ(kRed, pixel(2, 2));
}

TEST_F(GdiDeviceDrawing, DevicesKeepTheGdiPlusFactoryTheyDrawTextWith) {
  IPtr<IFontFace> face = font(14);
  ASSERT_TRUE(face);
  canvas = makeBitmap(60, 20, kWhite);
  IPtr<IDrawDevice> device(factory->createBitmapDrawDevice(canvas.get()));
  ASSERT_TRUE(device);
  // Lets go of the factory while the device is alive. The translucent text below needs GDI+, so
  // the device has to hold on to what it uses for that.
  factory.reset();
  EXPECT_EQ(S_OK, device->drawString(L"Hi", {0, 0, 60, 20}, face, 0x80000000, kAlignLeft | kAlignTop));
  // Ended before the pixels are read, as paint would do it.
  device.reset();
  EXPECT_GT(inked(60, 20), 5);
}

}  // namespace

namespace {

TEST_F(GdiDeviceDrawing, GdiPlusDrawsUnderTheDeviceTransformAndClip) {
  paint(40, 12, [](IDrawDevice* device) {
    Geometry::VTransform<double> shift;
    shift.dx = 10;
    device->concatTransformMatrix(shift);
    device->setClip({0, 0, 20, 12});  // device pixels 10 to 30
    device->setBrushColor(0x80FF0000);
    // The shift puts this ellipse on device columns 10 to 20 with its centre near 15. Drawn
    // without the transform it would colour column 5.
    EXPECT_EQ(S_OK, device->drawEllipse({0, 1, 10, 10}, kDrawFill));
    device->setBrushColor(kBlue);
    device->setDrawAntialiased(true);
    // Shifted, it covers columns 26 to 36, and the clip cuts it off at 30: 29 is inked and 31 is
    // not.
    EXPECT_EQ(S_OK, device->drawEllipse({16, 1, 10, 10}, kDrawFill));
  });
  EXPECT_NE(kWhite, pixel(15, 6));
  EXPECT_EQ(kWhite, pixel(5, 6));
  EXPECT_EQ(kBlue, pixel(29, 6));
  EXPECT_EQ(kWhite, pixel(31, 6));
}

}  // namespace

namespace {

TEST_F(GdiDeviceDrawing, BlackGdiTextOnATransparentBitmapEndsUpOpaque) {
  IPtr<IFontFace> face = font(16);
  ASSERT_TRUE(face);
  paint(60, 24, 0, [&](IDrawDevice* device) {
    EXPECT_EQ(S_OK, QueryPtr<ITextDevice>(device)->drawText(L"Hello", {2, 2}, face, kBlack));
  });
  int opaque = 0, other = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 60; ++x) {
      const uint32 p = pixel(x, y);
      // A drawn pixel has to end up fully opaque, and an undrawn one all zero. Anything else is
      // counted in other, which must stay 0.
      if (p >> 24 == 0xFF)
        ++opaque;
      else if (p != 0)
        ++other;
    }
  EXPECT_GT(opaque, 20);
  EXPECT_EQ(0, other);
  EXPECT_EQ(0u, pixel(59, 23));
}

}  // namespace

namespace {

TEST_F(GdiDeviceDrawing, EllipsesAreAntialiasedEvenWhenTheDeviceIsNot) {
  DRAWLITH_SKIP_UNDER_WINE("GDI+ SmoothingModeAntiAlias draws aliased geometry");
  paint(30, 30, [](IDrawDevice* device) {
    device->setDrawAntialiased(false);
    device->setBrushColor(kRed);
    EXPECT_EQ(S_OK, device->drawEllipse({2, 2, 25, 25}, kDrawFill));
  });
  int blended = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) blended += pixel(x, y) != kWhite && pixel(x, y) != kRed;
  // Pixels that are neither white nor red exist only where the edge was blended.
  EXPECT_GT(blended, 10);
}

TEST_F(GdiDeviceDrawing, ADeviceContextHandedOverIsDeletedAtTheEnd) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(nullptr, dc);
  {
    // The last argument 1 hands the DC over to the device, so the test must not delete it.
    IPtr<IDrawDevice> device(win()->createDrawDeviceHDC(dc, {0, 0, 10, 10}, 1));
    ASSERT_TRUE(device);
    EXPECT_EQ(OBJ_MEMDC, DWORD(GetObjectType(dc)));
  }
  // GetObjectType gives 0 for a handle that no longer exists, which shows that the device deleted
  // the DC.
  EXPECT_EQ(0u, DWORD(GetObjectType(dc)));
}

}  // namespace

namespace {

TEST_F(GdiDeviceDrawing, HostileCoordinatesDrawNothingWrongAndReturn) {
  const double nan = std::nan("");
  IPtr<IGdiBitmap> source = makeBitmap(4, 4, kRed);
  paint(20, 20, [&](IDrawDevice* device) {
    device->setBrushColor(0x80FF0000);
    // Return codes are left unchecked in this test, since what counts is that each call comes back
    // and the canvas stays well formed.
    device->drawRect({nan, nan, nan, nan}, kDrawFill | kDrawFrame);
    device->drawRect({-1e300, -1e300, 1e300, 1e300}, kDrawFill | kDrawFrame);
    device->drawLine({nan, 0}, {1e300, nan});
    device->drawBitmap(source, {-1e12, -1e12, 1e12, 1e12}, {-1e12, 1e12}, nan);
    device->drawBitmapStretched(source, {-1e9, -1e9, 2e9, 2e9}, 0.5);
    device->drawBitmapStretched(source, {0, 0, -5, -5}, 1);
    device->setClip({nan, 0, 1e300, nan});
    device->drawRect({0, 0, 10, 10}, kDrawFill);
    Geometry::VTransform<double> collapse;
    collapse.xx = collapse.yy = 0;
    device->concatTransformMatrix(collapse);
    device->drawRect({0, 0, 10, 10}, kDrawFill | kDrawFrame);
    device->drawLine({0, 0}, {10, 10});
    // Saves and restores while the transform has no inverse, which must not trip over it.
    device->saveGlobalState();
    device->restoreGlobalState();
  });
  // Whatever was drawn, the pixels stay valid premultiplied colours.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const uint32 p = pixel(x, y), a = p >> 24;
      // In a premultiplied colour no channel exceeds alpha.
      ASSERT_TRUE(((p >> 16) & 0xFF) <= a && ((p >> 8) & 0xFF) <= a && (p & 0xFF) <= a) << x << "," << y;
    }
}

}  // namespace

namespace {

TEST_F(GdiDeviceDrawing, RectanglesAreLimitedInDevicePixelsUnderAScale) {
  paint(100, 50, [](IDrawDevice* device) {
    Geometry::VTransform<double> half;
    half.xx = half.yy = 0.5;
    device->concatTransformMatrix(half);
    device->setBrushColor(kBlue);
    // Scaled by half this is 100 x 30 device pixels. Limiting the width of 200 before the scale
    // would leave the right part of the canvas unfilled.
    EXPECT_EQ(S_OK, device->drawRect({0, 0, 200, 60}, kDrawFill));
    // Rows 90 to 94 become device rows 45 and 46, so 47 stays white, while the huge width still
    // has to reach both edges.
    EXPECT_EQ(S_OK, device->drawRect({-1e7, 90, 2e7, 4}, kDrawFill));
  });
  EXPECT_EQ(kBlue, pixel(99, 29));
  EXPECT_EQ(kWhite, pixel(50, 30));
  EXPECT_EQ(kBlue, pixel(0, 46));
  EXPECT_EQ(kBlue, pixel(99, 46));
  EXPECT_EQ(kWhite, pixel(50, 47));
}

}  // namespace

namespace {

// GDI refuses a world transform without inverse and would keep drawing
// under the one before it.
TEST_F(GdiDeviceDrawing, NothingIsDrawnUnderACollapsedTransform) {
  IPtr<IGdiBitmap> source = makeBitmap(4, 4, kRed);
  source->setAlphaValid(false);
  IPtr<IFontFace> face = font(12);
  ASSERT_TRUE(face);
  paint(20, 20, 0, [&](IDrawDevice* device) {
    QueryPtr<ITextDevice> text(device);
    ASSERT_TRUE(text);
    // Saved before the collapse, so that the restore further down brings back a usable transform.
    device->saveGlobalState();
    Geometry::VTransform<double> collapse;
    collapse.xx = collapse.yy = 0;
    device->concatTransformMatrix(collapse);
    device->setBrushColor(kBlue);
    device->setPenColor(kRed);
    // Drawing that collapses to nothing is not an error: each call reports S_OK.
    EXPECT_EQ(S_OK, device->drawRect({0, 0, 10, 10}, kDrawFill | kDrawFrame));
    EXPECT_EQ(S_OK, device->drawLine({0, 15}, {15, 15}));
    EXPECT_EQ(S_OK, device->drawBitmap(source, {0, 0, 4, 4}, {12, 0}, 1.0));
    EXPECT_EQ(S_OK, device->drawBitmapStretched(source, {12, 5, 4, 4}, 0.5));
    EXPECT_EQ(S_OK, text->drawText(L"Hi", {0, 0}, face, kRed));
    IPtr<IFastLines> lines(device->createFastLines(1));
    ASSERT_TRUE(lines);
    lines->addLine({0, 18}, {19, 18});
    EXPECT_EQ(S_OK, device->drawFastLines(lines));
    device->restoreGlobalState();
    device->setBrushColor(kBlue);
    // Shows that the device works normally again after the restore.
    EXPECT_EQ(S_OK, device->drawRect({16, 16, 2, 2}, kDrawFill));
  });
  // The canvas started transparent, so the background to compare with is 0, not white.
  for (int y = 0; y < 16; ++y) EXPECT_EQ("....................", row(y, 0)) << y;
  EXPECT_EQ(kBlue, pixel(17, 17));
}

}  // namespace

namespace {

// AlphaBlend refuses a source that leaves the bitmap; BitBlt draws the part
// inside. Both kinds of bitmap draw the part that exists, where it belongs.
TEST_F(GdiDeviceDrawing, ASourceBeyondTheBitmapDrawsThePartInside) {
  // The flag selects between two ways of drawing, and both must give the same rows of marks.
  for (bool alphaValid : {true, false}) {
    IPtr<IGdiBitmap> source = makeBitmap(4, 4, kRed);
    source->setAlphaValid(alphaValid);
    paint(20, 20, [&](IDrawDevice* device) {
      // Asks for 8 x 8 from a 4 x 4 bitmap: only columns and rows 0 to 3 are drawn, not stretched
      // to fill 8.
      EXPECT_EQ(S_OK, device->drawBitmap(source, {0, 0, 8, 8}, {0, 0}, 1.0));
      // The bitmap's first pixel lies 2 right and 2 down in this source rectangle, so it lands at
      // (12, 12) and not at (10, 10). Two columns and two rows remain.
      EXPECT_EQ(S_OK, device->drawBitmap(source, {-2, -2, 4, 4}, {10, 10}, 1.0));
      // Only pixels 2 and 3 exist in each direction, which leaves a 2 x 2 block at rows 14 and 15.
      // At half opacity it still differs from white.
      EXPECT_EQ(S_OK, device->drawBitmap(source, {2, 2, 4, 4}, {0, 14}, 0.5));
    });
    EXPECT_EQ("####................", row(3)) << alphaValid;
    EXPECT_EQ("....................", row(4)) << alphaValid;
    EXPECT_EQ("............##......", row(12)) << alphaValid;
    EXPECT_EQ("............##......", row(13)) << alphaValid;
    EXPECT_EQ("##..................", row(15)) << alphaValid;
    EXPECT_EQ("....................", row(16)) << alphaValid;
  }
}

}  // namespace
