/*
 * Draws small scenes through a GDI+ device and compares single pixels, rows and columns with what
 * is expected; the snapping functions are also tested on their own, without a device. Each drawing
 * test hands paint() a lambda and reads the canvas after it returns. The expected pixels count on
 * a white canvas and a device in its default state at the start of each paint, with black pen and
 * brush and no antialiasing. Rows and columns read as text, with '#' for ink and '.' for white.
 */
#include "graphics/gdiplus/gdiplus_batches.h"
#include "graphics/gdiplus/gdiplus_draw_device.h"
#include "graphics/gdiplus/gdiplus_fonts.h"
#include "graphics/gdiplus/gdiplus_snapping.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/path.h"
#include "tests/graphics/gdiplus/gdiplus_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

class GdiPlusDrawing : public TestSupport::GdiPlusCanvas {};

// The dash of 100 is longer than the lines drawn with it, so no gap shows: only the different
// snapping of dashed lines makes a difference.
LineStyle dashed() {
  LineStyle style;
  style.dashCount = 2;
  style.dashLengths[0] = 100;
  style.dashLengths[1] = 1;
  return style;
}

}  // namespace

// Aliased coordinates are floored first, and the floored ones decide whether a line is level: y
// 10.6 and 10.2 both become 10. A level or upright line then runs from its lower to its higher
// coordinate, with the far end half a pixel short unless it is dashed. So (10, 10) to (0.7, 10.2)
// becomes (0, 10) to (9.5, 10). Antialiased points pass unchanged.
TEST(GdiPlusSnapping, AliasedAndAntialiasedLines) {
  struct Case {
    bool antialias, dashed;
    int32 penWidth;
    Geometry::VPoint<double> p1, p2;
    // Expected ends in single precision, which is what GDI+ points hold.
    float x1, y1, x2, y2;
  } cases[] = {
      {false, false, 1, {0, 10}, {10, 10}, 0, 10, 9.5f, 10},    // ends half a pixel short
      {false, true, 1, {0, 10}, {10, 10}, 0, 10, 10, 10},       // dashed: to the end
      {false, false, 2, {0, 10}, {10, 10}, 0, 11, 9.5f, 11},    // even width: a pixel lower
      {false, false, 1, {10, 10}, {0.7, 10.2}, 0, 10, 9.5f, 10},  // ends ordered, floored
      {false, false, 1, {3, 8}, {3, 0}, 3, 0, 3, 7.5f},         // vertical
      {false, false, 1, {1.5, 2.5}, {7.5, 9.5}, 1, 2, 7, 9},    // diagonal: floored only
      // Ordered as the GDI device orders them, whichever way round.
      {false, false, 1, {0, 10.6}, {10, 10.2}, 0, 10, 9.5f, 10},
      {false, false, 1, {10, 10.2}, {0, 10.6}, 0, 10, 9.5f, 10},
      {false, false, 1, {10.2, 0}, {10.1, 20}, 10, 0, 10, 19.5f},
      {false, false, 1, {10.1, 20}, {10.2, 0}, 10, 0, 10, 19.5f},
      {true, false, 1, {0.25, 10.75}, {9.5, 10.75}, 0.25f, 10.75f, 9.5f, 10.75f},
  };
  for (const Case& c : cases) {
    GdiPlusLine line = snapLine(c.antialias, c.dashed, c.penWidth, c.p1, c.p2);
    EXPECT_FLOAT_EQ(c.x1, line.start.X);
    EXPECT_FLOAT_EQ(c.y1, line.start.Y);
    EXPECT_FLOAT_EQ(c.x2, line.end.X);
    EXPECT_FLOAT_EQ(c.y2, line.end.Y);
  }
}

TEST(GdiPlusSnapping, RectanglesAreLimitedOnlyUnderScaleAndTranslation) {
  const Geometry::VTransform<double> identity;
  // The left edge is limited to device x -10 and the right edge stays at 100, so the width becomes
  // 110. snapRect also floors the corner, 3.7 to 3, but leaves the height alone.
  Gdiplus::RectF r = snapRect({-100, 3.7, 200, 50}, identity);
  EXPECT_FLOAT_EQ(-10, r.X);
  EXPECT_FLOAT_EQ(110, r.Width);
  EXPECT_FLOAT_EQ(3, r.Y);
  EXPECT_FLOAT_EQ(50, r.Height);
  // limitRect limits without flooring: y stays 0.5. The width is capped at 7e6 after the left edge
  // has been moved to -10.
  r = limitRect({-20.5, 0.5, 1e8, 10}, identity);
  EXPECT_FLOAT_EQ(-10, r.X);
  EXPECT_FLOAT_EQ(7e6f, r.Width);
  EXPECT_FLOAT_EQ(0.5f, r.Y);

  // Translated by 50: the device's left limit is at user x -60.
  Geometry::VTransform<double> moved;
  moved.dx = 50;
  // User x -20 to 10 is device x 30 to 60, well inside the limit, so nothing changes.
  r = snapRect({-20, 0, 30, 10}, moved);
  EXPECT_FLOAT_EQ(-20, r.X);
  EXPECT_FLOAT_EQ(30, r.Width);
  // User x -100 is device x -50, beyond the limit. The left edge moves to -60 and the right one
  // stays at 100, which leaves 160.
  r = snapRect({-100, 0, 200, 10}, moved);
  EXPECT_FLOAT_EQ(-60, r.X);
  EXPECT_FLOAT_EQ(160, r.Width);

  // Scaled by 2: the limits are halved in user units.
  Geometry::VTransform<double> doubled;
  doubled.xx = doubled.yy = 2;
  // Device x -10 is user x -5, and the greatest width 7e6 is 3.5e6 user units.
  r = limitRect({-100, 0, 1e7, 10}, doubled);
  EXPECT_FLOAT_EQ(-5, r.X);
  EXPECT_FLOAT_EQ(3.5e6f, r.Width);

  // Mirrored: the device's left edge is the rectangle's right edge.
  Geometry::VTransform<double> mirrored;
  mirrored.xx = -1;
  // User x 0 to 100 lands on device x 0 down to -100. Only the part down to -10 is kept, so the
  // rectangle loses width on its right and its X stays 0.
  r = limitRect({0, 0, 100, 10}, mirrored);
  EXPECT_FLOAT_EQ(0, r.X);
  EXPECT_FLOAT_EQ(10, r.Width);

  // Rotated: nothing is limited.
  Geometry::VTransform<double> rotated;
  rotated.xx = rotated.yy = 0;
  rotated.xy = -1;
  rotated.yx = 1;
  // Under a quarter turn user x runs along device y, so a limit on device x says nothing about X
  // and Width; both come back as given.
  r = limitRect({-100, -100, 1e8, 10}, rotated);
  EXPECT_FLOAT_EQ(-100, r.X);
  EXPECT_FLOAT_EQ(1e8f, r.Width);
}

// The snapping as it shows on the canvas: from 0 to 10 a solid line inks columns 0 to 9, a dashed
// one column 10 as well. A pen of width 2 at y 10 covers rows 10 and 11 and leaves row 9 white.
TEST_F(GdiPlusDrawing, AliasedLinesInPixels) {
  struct Case {
    double penWidth;
    bool dashedStyle;
    Geometry::VPoint<double> p1, p2;
    int y;
    const char* inked;
  } cases[] = {
      {1, false, {0, 10}, {10, 10}, 10, "##########......"},
      {1, true, {0, 10}, {10, 10}, 10, "###########....."},
      {2, false, {0, 10}, {10, 10}, 10, "##########......"},
      {2, false, {0, 10}, {10, 10}, 11, "##########......"},
      {2, false, {0, 10}, {10, 10}, 9, "................"},
      {1, false, {2.6, 4.9}, {12.2, 4.1}, 4, "..###########..."},  // floored to one row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inked);
    paint(16, 16, [&](IDrawDevice* d) {
      d->setPenWidth(c.penWidth);
      if (c.dashedStyle) d->setLineStyle(dashed());
      EXPECT_EQ(S_OK, d->drawLine(c.p1, c.p2));
    });
    EXPECT_EQ(c.inked, row(c.y));
  }
  // Drawn upwards, from y 8 to 0, yet rows 0 to 7 are inked: the ends are ordered before the far
  // one is shortened.
  paint(16, 16, [&](IDrawDevice* d) { d->drawLine({3, 8}, {3, 0}); });
  EXPECT_EQ("########........", column(3));
}

TEST_F(GdiPlusDrawing, AliasedRectanglesInPixels) {
  paint(16, 16, [&](IDrawDevice* d) {
    d->setBrushColor(kRed);
    // The corner is floored to (2, 2) while the size stays 5 by 4, so columns 2 to 6 are filled.
    d->drawRect({2.7, 2.2, 5, 4}, kDrawFill);
    // A frame also inks its far edge: width 5 from column 9 reaches column 14, one column more
    // than a fill of the same size. It takes the pen's colour, not the brush's.
    d->drawRect({9, 2, 5, 4}, kDrawFrame);
  });
  EXPECT_EQ("..#####..######.", row(2));
  EXPECT_EQ("..#####..#....#.", row(4));
  EXPECT_EQ(kRed, pixel(2, 2));
  EXPECT_EQ(kBlack, pixel(9, 2));
  // A rectangle reaching far to the left is cut at the limit, not lost.
  paint(16, 4, [&](IDrawDevice* d) { d->drawRect({-100, 0, 110, 2}, kDrawFill); });
  EXPECT_EQ("##########......", row(0));
}

TEST_F(GdiPlusDrawing, TranslatedRectangleAtNegativeXIsNeitherCutNorMoved) {
  paint(40, 4, [&](IDrawDevice* d) {
    Geometry::VTransform<double> moved;
    moved.dx = 30;
    d->concatTransformMatrix(moved);
    // User x -20 to -5 is device x 10 to 25. A limit of -10 taken in user space instead of on the
    // device would leave only the last 5 of the 15 columns.
    d->drawRect({-20, 0, 15, 2}, kDrawFill);
  });
  EXPECT_EQ("..........###############...............", row(0));
}

TEST_F(GdiPlusDrawing, ScaleOfTwoDoublesWhatIsDrawn) {
  paint(32, 32, [&](IDrawDevice* d) {
    Geometry::VTransform<double> doubled;
    doubled.xx = doubled.yy = 2;
    d->concatTransformMatrix(doubled);
    // Lands on columns 4 to 13 and rows 4 to 9; row 10 is the first one below it.
    d->drawRect({2, 2, 5, 3}, kDrawFill);
    // Covers device y 16 to 28, so row 22 is its middle. It stays clear of the rectangle above.
    d->drawEllipse({2, 8, 6, 6}, kDrawFill);
  });
  EXPECT_EQ("....##########..................", row(5));
  EXPECT_EQ("....##########..................", row(9));
  EXPECT_EQ("................................", row(10));
  EXPECT_EQ("....######", column(5).substr(0, 10));
  // The ellipse spans about 12 pixels across its middle row.
  const std::string middle = row(22);
  EXPECT_NEAR(12, int(std::count(middle.begin(), middle.end(), '#')), 1);
}

TEST_F(GdiPlusDrawing, ConcatenatedMatrixActsInUserSpace) {
  paint(40, 8, [&](IDrawDevice* d) {
    Geometry::VTransform<double> moved, doubled;
    moved.dx = 10;
    doubled.xx = doubled.yy = 2;
    d->concatTransformMatrix(moved);
    // The later matrix is applied to the points first. The rectangle's x 1 to 3 becomes 12 to 16;
    // in the other order it would start at 2 * (1 + 10) = 22.
    d->concatTransformMatrix(doubled);  // then x maps to 10 + 2x
    d->drawRect({1, 0, 2, 2}, kDrawFill);
  });
  EXPECT_EQ("............####........................", row(0));
}

TEST_F(GdiPlusDrawing, StateRestoreBringsBackColoursAntialiasAndTransform) {
  paint(16, 16, [&](IDrawDevice* d) {
    // With nothing saved, restoring answers S_FALSE. The second restore below answers the same,
    // since one save can be undone only once.
    EXPECT_EQ(S_FALSE, d->restoreGlobalState());
    d->setBrushColor(kBlue);
    d->setPenColor(kGreen);
    EXPECT_EQ(S_OK, d->saveGlobalState());
    d->setBrushColor(kRed);
    d->setPenColor(kRed);
    d->setDrawAntialiased(true);
    Geometry::VTransform<double> moved;
    moved.dx = 8;
    d->concatTransformMatrix(moved);
    // Every setting changed since the save would show in the drawing below if it stayed: this clip
    // alone would leave just one pixel of it.
    d->setClip({0, 0, 1, 1});
    EXPECT_EQ(S_OK, d->restoreGlobalState());
    EXPECT_EQ(S_FALSE, d->restoreGlobalState());
    d->drawRect({0, 0, 4, 4}, kDrawFill);
    d->drawLine({0, 6}, {8, 6});
  });
  EXPECT_EQ(kBlue, pixel(0, 0));
  EXPECT_EQ(kBlue, pixel(3, 3));
  EXPECT_EQ(kGreen, pixel(4, 6));
  // The rectangle would cover this pixel if the move by 8 were still in force.
  EXPECT_EQ(kWhite, pixel(9, 0));
  // Aliased again: the line's far end is snapped.
  EXPECT_EQ("########........", row(6));
}

TEST_F(GdiPlusDrawing, ClipAndClear) {
  paint(16, 16, [&](IDrawDevice* d) {
    d->setClip({4, 4, 4, 4});
    d->drawRect({0, 0, 16, 16}, kDrawFill);
    // A new clip replaces the one before it. If the two were intersected, the rectangle drawn at
    // row 12 would be lost.
    d->setClip({0, 0, 16, 16});
    d->drawRect({0, 12, 16, 4}, kDrawFill);
    d->clearRect({0, 13, 4, 2});
  });
  EXPECT_EQ(kWhite, pixel(3, 3));
  EXPECT_EQ(kBlack, pixel(4, 4));
  EXPECT_EQ(kBlack, pixel(7, 7));
  EXPECT_EQ(kWhite, pixel(8, 8));
  // Clearing leaves pixels fully transparent, alpha 0, rather than white. Only columns 0 to 3 of
  // rows 13 and 14 are cleared, so the neighbours at (4, 13) and (0, 12) stay black.
  EXPECT_EQ(0u, pixel(0, 13) >> 24);
  EXPECT_EQ(kBlack, pixel(4, 13));
  EXPECT_EQ(kBlack, pixel(0, 12));
}

TEST_F(GdiPlusDrawing, ConnectedLineBatchIsOnePolyline) {
  // Kept outside the lambda, because the batches are examined again after the device has finished.
  IPtr<IFastLines> connected, broken;
  paint(16, 16, [&](IDrawDevice* d) {
    connected = d->createFastLines(4);
    broken = d->createFastLines(4);
    ASSERT_TRUE(connected && broken);
    connected->addLine({1, 1}, {10, 1});
    // Starts exactly where the last line ended, which keeps the batch connected. In the other
    // batch the second line starts at 8 after an end at 5, and that breaks it.
    connected->addLine({10, 1}, {10, 10});
    connected->addLine({10, 10}, {15, 10});
    broken->addLine({1, 13}, {5, 13});
    broken->addLine({8, 13}, {12, 13});
    EXPECT_EQ(S_OK, d->drawFastLines(connected.get()));
    EXPECT_EQ(S_OK, d->drawFastLines(broken.get()));
  });
  EXPECT_TRUE(objectCast<GdiPlusFastLines>(connected.get())->isConnected());
  EXPECT_FALSE(objectCast<GdiPlusFastLines>(broken.get())->isConnected());
  EXPECT_EQ(kBlack, pixel(5, 1));
  EXPECT_EQ(kBlack, pixel(10, 5));
  EXPECT_EQ(kBlack, pixel(13, 10));
  EXPECT_EQ(".####...####....", row(13));

  // Lives on the stack, so it is NonDestroyable: releasing it must not delete it.
  struct Sink : FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<NonDestroyable>, Directly<IFastLinesAccessor>> {
    void addLine(const Geometry::VPoint<double>& s, const Geometry::VPoint<double>& e) override {
      lines.push_back({s, e});
    }
    std::vector<std::pair<Geometry::VPoint<double>, Geometry::VPoint<double>>> lines;
  } sink;
  QueryPtr<IFastLinesIterator> iterator(broken);
  ASSERT_TRUE(iterator);
  EXPECT_EQ(E_INVALIDARG, iterator->iterate(nullptr));
  EXPECT_EQ(S_OK, iterator->iterate(&sink));
  ASSERT_EQ(2u, sink.lines.size());
  EXPECT_EQ((Geometry::VPoint<double>{8, 13}), sink.lines[1].first);
  // The iterator gives out the snapped line, not the one added: the end at 12 comes back as 11.5.
  EXPECT_EQ((Geometry::VPoint<double>{11.5, 13}), sink.lines[1].second);
}

TEST_F(GdiPlusDrawing, RectangleBatchFillsThenFrames) {
  paint(16, 8, [&](IDrawDevice* d) {
    IPtr<IFastRects> rects(d->createFastRects(2));
    ASSERT_TRUE(rects);
    rects->addRect({1, 1, 3, 3});
    // Floored to x 8, so it fills columns 8 to 10.
    rects->addRect({8.6, 1, 3, 3});
    // Set after the rectangles were added: the batch is filled with the brush the device has when
    // it is drawn.
    d->setBrushColor(kRed);
    EXPECT_EQ(S_OK, d->drawFastRects(rects.get(), kDrawFill));
  });
  EXPECT_EQ(".###....###.....", row(2));
  EXPECT_EQ(kRed, pixel(8, 2));
}

TEST_F(GdiPlusDrawing, StretchedBitmapsOfEverySize) {
  // Enlarged 1- and 2-pixel bitmaps draw; larger ones leave their edge out.
  for (int size : {1, 2}) {
    IPtr<IBitmap> small = makeBitmap(size, size, kRed);
    paint(16, 16, [&](IDrawDevice* d) { EXPECT_EQ(S_OK, d->drawBitmapStretched(small.get(), {0, 0, 10, 10}, 1.0)); });
    // GDI+ blends an enlarged image's edge with what lies beyond it: the
    // middle is red, paler the smaller the bitmap.
    const uint32 middle = pixel(5, 5);
    // Red and white both have a full red channel, so this holds however much white is blended in.
    // The blue channel tells them apart: 0 in red and 0xFF in white.
    EXPECT_EQ(0xFFu, middle >> 16 & 0xFF) << size;
    EXPECT_LT(middle & 0xFF, 0xF0u) << size;
  }
  IPtr<IBitmap> framed = makeBitmap(10, 10, kGreen);
  {
    // The accessor goes at the end of this scope, before the bitmap is drawn.
    IPtr<IBitmapPixelAccessor> rows(framed->lockPixels(kLockWrite));
    for (int i = 0; i < 10; ++i) {
      // The first pass of this line and the next colours the corner; together they make the top
      // row and the left column red and leave the other 81 pixels green.
      reinterpret_cast<uint32*>(rows->getRow(0))[i] = kRed;
      reinterpret_cast<uint32*>(rows->getRow(uint32(i)))[0] = kRed;
    }
  }
  // Each source pixel becomes 3 by 3. If the red edge were drawn, the canvas pixel (0, 0) would be
  // red; it is green because the edge is left out.
  paint(32, 32, [&](IDrawDevice* d) { d->drawBitmapStretched(framed.get(), {0, 0, 30, 30}, 1.0); });
  EXPECT_EQ(kGreen, pixel(0, 0));
  EXPECT_EQ(kGreen, pixel(15, 15));
  EXPECT_EQ(kWhite, pixel(31, 31));
}

TEST_F(GdiPlusDrawing, BitmapsUnscaledAndTranslucent) {
  IPtr<IBitmap> red = makeBitmap(4, 4, kRed);
  paint(16, 16, [&](IDrawDevice* d) {
    // The 2 by 2 piece keeps its size and its target is floored to (5, 5), so it covers columns
    // and rows 5 and 6.
    EXPECT_EQ(S_OK, d->drawBitmap(red.get(), {1, 1, 2, 2}, {5.9, 5.2}, 1.0));
    EXPECT_EQ(S_OK, d->drawBitmap(red.get(), {0, 0, 4, 4}, {10, 10}, 0.5));
  });
  EXPECT_EQ(".....##.........", row(5));
  EXPECT_EQ("................", row(7));
  uint32 half = pixel(11, 11);
  // Red at half opacity over white keeps the full red channel and brings green down from 0xFF to
  // about 0x80. The tolerance allows for rounding in the blend.
  EXPECT_NEAR(0xFF, int(half >> 16 & 0xFF), 2);
  EXPECT_NEAR(0x80, int(half >> 8 & 0xFF), 3);
}

TEST_F(GdiPlusDrawing, TextIsDrawnAndPlaced) {
  IPtr<IFontFace> font(factory->getFontCollection()->findFamily(L"Liberation Sans")->createFontFace(14, 0));
  ASSERT_TRUE(font);
  // Finds the first and last column with any ink in rows fromY up to but not including toY; both
  // are -1 if there is none. Columns are visited from left to right, so last ends as the greatest.
  auto inkedColumns = [&](int fromY, int toY) {
    int first = -1, last = -1;
    for (int x = 0; x < canvasWidth; ++x)
      for (int y = fromY; y < toY; ++y)
        if (pixel(x, y) != kWhite) {
          if (first < 0) first = x;
          last = x;
        }
    return std::make_pair(first, last);
  };
  paint(120, 60, [&](IDrawDevice* d) {
    EXPECT_EQ(S_OK, d->drawString(L"Hi", {0, 0, 120, 20}, font.get(), kBlack, kAlignLeft | kAlignTop));
    // Same text and size of rectangle, 30 rows lower, so the two rows of text can be measured
    // apart.
    EXPECT_EQ(S_OK, d->drawString(L"Hi", {0, 30, 120, 20}, font.get(), kBlack, kAlignRight | kAlignTop));
  });
  auto left = inkedColumns(0, 20), right = inkedColumns(30, 60);
  EXPECT_GE(left.first, 0);
  EXPECT_LT(left.first, 5);
  EXPECT_GT(right.first, 90);
  EXPECT_LT(right.second, 120);
  // Same glyphs, moved as a whole.
  EXPECT_EQ(left.second - left.first, right.second - right.first);
}

TEST_F(GdiPlusDrawing, NullAndForeignArgumentsAnswerTheirFailureCodes) {
  // Answers as a GDI+ font face but has no font to give, so the device must check what
  // getGdiplusFont returns as well as the query.
  struct ForeignFace : FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<NonDestroyable>, Directly<IGdiPlusFontFace>,
                                                    Indirectly<IFontFaceWin>> {
    ResultCode getLogFont(LOGFONTW*) override { return S_FALSE; }
    GdiPlusNativeFont* getGdiplusFont() override { return nullptr; }
  } fontWithoutFont;
  // Has the public path interface without being a path of this back end: asking for IGraphicsPath
  // alone is not enough to draw it.
  struct ForeignPath : FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<NonDestroyable>, Directly<IGraphicsPath>> {
    IGraphicsPathAccessor* beginEdit() override { return nullptr; }
    ResultCode getBounds(Geometry::VRect<double>&) override { return S_FALSE; }
    IGraphicsPath* clone(const Geometry::VTransform<double>&) override { return nullptr; }
  } foreignPath;
  IPtr<IBitmap> bitmap = makeBitmap(2, 2, kRed);
  paint(8, 8, [&](IDrawDevice* d) {
    EXPECT_EQ(E_INVALIDARG, d->drawPath(nullptr, kDrawFill, nullptr));
    EXPECT_EQ(E_INVALIDARG, d->drawPath(&foreignPath, kDrawFill, nullptr));
    EXPECT_EQ(E_INVALIDARG, d->drawString(L"x", {0, 0, 8, 8}, nullptr, kBlack, 0));
    EXPECT_EQ(E_INVALIDARG,
              d->drawString(L"x", {0, 0, 8, 8}, reinterpret_cast<IFontFace*>(&fontWithoutFont), kBlack, 0));
    EXPECT_EQ(S_FALSE, d->drawBitmap(nullptr, {0, 0, 1, 1}, {0, 0}, 1.0));
    EXPECT_EQ(S_FALSE, d->drawBitmapStretched(nullptr, {0, 0, 4, 4}, 1.0));
    // A path passed as a bitmap. The device can find this out only by asking the object what it
    // is, before it calls any bitmap method. Bitmaps that cannot be used answer S_FALSE, where
    // paths, fonts and batches answer E_INVALIDARG.
    EXPECT_EQ(S_FALSE, d->drawBitmap(reinterpret_cast<IBitmap*>(&foreignPath), {0, 0, 1, 1}, {0, 0}, 1.0));
    EXPECT_EQ(E_INVALIDARG, d->drawFastLines(nullptr));
    EXPECT_EQ(E_INVALIDARG, d->drawFastRects(nullptr, kDrawFill));
    IPtr<IFastRects> rects(d->createFastRects(1));
    IPtr<IFastLines> lines(d->createFastLines(1));
    // The two kinds of batch are swapped here and in the next call; each has to be recognised as
    // the wrong one.
    EXPECT_EQ(E_INVALIDARG, d->drawFastLines(reinterpret_cast<IFastLines*>(rects.get())));
    EXPECT_EQ(E_INVALIDARG, d->drawFastRects(reinterpret_cast<IFastRects*>(lines.get()), kDrawFill));
    EXPECT_EQ(E_NOTIMPL, d->getFontMetrics(nullptr, nullptr));
    EXPECT_EQ(E_NOTIMPL, d->getStringWidth(nullptr, nullptr, nullptr));
    EXPECT_EQ(E_NOTIMPL, d->getStringExtent(nullptr, nullptr, nullptr));
  });
  EXPECT_EQ("........", row(0));
}

TEST_F(GdiPlusDrawing, PathsFillByTheirOwnRuleUnderTheirMatrix) {
  // Two squares turning the same way, one inside the other: the winding rule
  // fills the inner one, the alternate rule leaves it empty.
  auto nestedSquares = [&](bool winding) {
    IPtr<IGraphicsPath> path(factory->createGraphicsPath());
    IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
    // The outer square runs from 0 to 8 and the inner one from 2 to 6, both drawn in the same
    // direction.
    for (double inset : {0.0, 2.0}) {
      const double outer = 8 - inset;
      // The second argument chooses the path's fill rule: true for winding, false for alternate.
      edit->beginFigure({inset, inset}, winding);
      edit->addLine({outer, inset});
      edit->addLine({outer, outer});
      edit->addLine({inset, outer});
      edit->closeFigure(true);
    }
    return path;
  };
  IPtr<IGraphicsPath> winding = nestedSquares(true), alternate = nestedSquares(false);
  paint(16, 16, [&](IDrawDevice* d) {
    EXPECT_EQ(S_OK, d->drawPath(winding.get(), kDrawFill, nullptr));
    Geometry::VTransform<double> moved;
    moved.dx = 8;
    EXPECT_EQ(S_OK, d->drawPath(alternate.get(), kDrawFill, &moved));
    // The matrix given to drawPath holds for that call only. Were it still in force, this square
    // would start at column 8 instead of 0.
    d->drawRect({0, 10, 2, 2}, kDrawFill);  // the device transform is back
  });
  EXPECT_EQ("################", row(1));
  // The winding path fills columns 0 to 7. The alternate one, moved by 8, leaves its inner square
  // at columns 10 to 13 empty.
  EXPECT_EQ("##########....##", row(3));
  EXPECT_EQ("##..............", row(10));
}

// kDrawEvenOdd fills by the even-odd rule, on its own as on the other back
// ends, and leaves the path its own rule for later fills.
TEST_F(GdiPlusDrawing, TheEvenOddRuleLeavesTheInnerFigureEmpty) {
  IPtr<IGraphicsPath> path(factory->createGraphicsPath());
  {
    IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
    for (double inset : {0.0, 2.0}) {
      edit->beginFigure({inset, inset}, true);
      edit->addLine({8 - inset, inset});
      edit->addLine({8 - inset, 8 - inset});
      edit->addLine({inset, 8 - inset});
      edit->closeFigure(true);
    }
  }
  paint(24, 8, [&](IDrawDevice* d) {
    // Drawn before the plain fill on purpose: if this call changed the path's rule for good, the
    // copy at column 16 would have a hole too.
    EXPECT_EQ(S_OK, d->drawPath(path.get(), kDrawEvenOdd, nullptr));
    Geometry::VTransform<double> moved;
    moved.dx = 16;
    EXPECT_EQ(S_OK, d->drawPath(path.get(), kDrawFill, &moved));
  });
  EXPECT_EQ("##....##........########", row(4));
}

// Dash lengths are user units at every pen width, set before or after the
// style.
TEST_F(GdiPlusDrawing, DashesKeepTheirLengthInUserUnits) {
  LineStyle style;
  style.dashCount = 2;
  style.dashLengths[0] = 4;
  style.dashLengths[1] = 2;
  // GDI+ measures dashes in pen widths, so the pattern it is given depends on the width and has to
  // follow whichever of the two is set last.
  for (bool widthFirst : {true, false}) {
    SCOPED_TRACE(widthFirst);
    paint(40, 16, [&](IDrawDevice* d) {
      if (widthFirst) d->setPenWidth(3);
      d->setLineStyle(style);
      if (!widthFirst) d->setPenWidth(3);
      EXPECT_EQ(S_OK, d->drawLine({0, 8}, {36, 8}));
    });
    const std::string inked = row(8);
    int dashes = 0;
    // Counts the starts of dashes: an inked pixel at the left border or just after a white one.
    for (size_t x = 0; x < inked.size(); ++x) dashes += inked[x] == '#' && (x == 0 || inked[x - 1] == '.');
    // One dash and gap take 4 + 2 = 6 units, so 36 units hold 6 dashes. Lengths taken as multiples
    // of the pen width 3 would repeat every 18 units and give only 2.
    EXPECT_EQ(6, dashes) << inked;
  }
}
