// The colour filters on small bitmaps of exact pixels.
#include "filter_rig.h"

#include "graphics/filters/color_filters.h"

#include <limits>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::Graphics::BitmapFilterImplementation;
using namespace Malvor::TestSupport;

namespace {

using ColorFilterTest = FilterRig;

// Feeds tiny fake bitmaps to the colour filters and compares each output pixel exactly. A test
// sets the input and parameters, and reading the output makes the filter compute, so a parameter
// changed between two reads has to show in the second. The rig's bitmap factory counts the results
// it makes and keeps the latest one, and each fake bitmap records its lock modes. This lets the
// tests also check when pixels were touched and in which form.
TEST_F(ColorFilterTest, AdjustHslWithoutShiftsGivesTheInputItself) {
  IPtr<IBitmapFilter> f = make<AdjustHSL>();
  IPtr<FakeBitmap> input(new FakeBitmap(1, 1, {0xFF112233u}));
  ASSERT_EQ(setBitmap(f, input), S_OK);
  EXPECT_EQ(output(f), static_cast<IBitmap*>(input.get()));
  // The shortcut is complete: no result bitmap is made and the input is never even locked.
  EXPECT_EQ(graphics->bitmaps->created, 0);
  EXPECT_TRUE(input->lockModes.empty());
}

TEST_F(ColorFilterTest, AdjustHslTurnsHueOnPremultipliedPixels) {
  IPtr<IBitmapFilter> f = make<AdjustHSL>();
  IPtr<FakeBitmap> input(new FakeBitmap(3, 1, {0xFFC86432u, 0x00000000u, 0x280A141Eu}));
  ASSERT_EQ(setBitmap(f, input), S_OK);
  ASSERT_EQ(setFloat(f, "hueOffset", 0.75), S_OK);
  // The first pixel has a hue of 20 degrees (200, 100, 50) and comes out at about 110 (74, 198,
  // 49), so 0.75 is a quarter turn. The third goes from 210 to 300 degrees, and its channels stay
  // within its alpha of 40, as premultiplied ones must. The clear pixel stays zero.
  EXPECT_EQ(outputPixels(f), (std::vector<uint32>{0xFF4AC631u, 0x00000000u, 0x281C091Cu}));
  EXPECT_EQ(input->lockModes, (std::vector<uint32>{kLockPremultiplied}));
  EXPECT_EQ(graphics->bitmaps->last->lockModes, (std::vector<uint32>{kLockPremultiplied | kLockWrite}));
}

TEST_F(ColorFilterTest, AdjustHslRebuildsTheLightnessTableAfterAChange) {
  IPtr<IBitmapFilter> f = make<AdjustHSL>();
  IPtr<FakeBitmap> input(new FakeBitmap(1, 1, {0xFFC86432u}));
  ASSERT_EQ(setBitmap(f, input), S_OK);
  ASSERT_EQ(setFloat(f, "luminanceShift", 0.75), S_OK);
  // Lightens 200, 100, 50 to 218, 146, 110. The next value darkens the same pixel to 145, 72, 36,
  // which a table kept from this read could not give.
  EXPECT_EQ(outputPixels(f), (std::vector<uint32>{0xFFDA926Eu}));
  ASSERT_EQ(setFloat(f, "luminanceShift", 0.25), S_OK);
  EXPECT_EQ(outputPixels(f), (std::vector<uint32>{0xFF914824u}));
  // Back to no lightness shift: the hue alone acts.
  ASSERT_EQ(setFloat(f, "luminanceShift", 0.5), S_OK);
  ASSERT_EQ(setFloat(f, "hueOffset", 0.75), S_OK);
  EXPECT_EQ(outputPixels(f), (std::vector<uint32>{0xFF4AC631u}));
}

TEST_F(ColorFilterTest, AdjustHslWithAnInfiniteHueStillEnds) {
  IPtr<IBitmapFilter> f = make<AdjustHSL>();
  IPtr<FakeBitmap> input(new FakeBitmap(1, 1, {0xFFC86432u}));
  ASSERT_EQ(setBitmap(f, input), S_OK);
  ASSERT_EQ(setFloat(f, "hueOffset", std::numeric_limits<double>::infinity()), S_OK);
  // Bringing a hue into range by taking off whole turns would never finish here: infinity stays
  // infinite, and 1e300 minus 1 is still 1e300 in a double. Both inputs settle on grey 0x31, the
  // lowest channel of the quarter-turn result above.
  EXPECT_EQ(outputPixels(f), (std::vector<uint32>{0xFF313131u}));
  ASSERT_EQ(setFloat(f, "hueOffset", 1e300), S_OK);
  EXPECT_EQ(outputPixels(f), (std::vector<uint32>{0xFF313131u}));
}

TEST_F(ColorFilterTest, DesaturateMakesGreyAndScalesAlpha) {
  IPtr<IBitmapFilter> f = make<Desaturate>();
  IPtr<FakeBitmap> input(new FakeBitmap(2, 1, {0x4D1E3C5Au, 0xC8FFFFFFu}));
  ASSERT_EQ(setBitmap(f, input), S_OK);
  EXPECT_EQ(outputPixels(f), (std::vector<uint32>{0x4D3C3C3Cu, 0xC8FFFFFFu}));
  EXPECT_EQ(input->lockModes, (std::vector<uint32>{0}));
  EXPECT_EQ(graphics->bitmaps->last->lockModes, (std::vector<uint32>{kLockWrite}));
  ASSERT_EQ(setFloat(f, "alphaFactor", 2.0), S_OK);
  ASSERT_EQ(setFloat(f, "grayFactor", 0.5), S_OK);
  // Alpha 77 doubles to 154 (0x9A), while 200 doubles to 400 and is held at 255. Grey 60 halves to
  // 30 (0x1E), and 127.5 is cut to 127 (0x7F), not rounded up.
  EXPECT_EQ(outputPixels(f), (std::vector<uint32>{0x9A1E1E1Eu, 0xFF7F7F7Fu}));
}

TEST_F(ColorFilterTest, ReplaceColorMatchesAll32Bits) {
  IPtr<IBitmapFilter> f = make<ReplaceColor>();
  IPtr<FakeBitmap> input(new FakeBitmap(3, 1, {0xFF000000u, 0x80000000u, 0xFF000001u}));
  ASSERT_EQ(setBitmap(f, input), S_OK);
  // The second pixel differs from the target only in alpha and the third only in the lowest bit of
  // blue, so neither is replaced.
  EXPECT_EQ(outputPixels(f), (std::vector<uint32>{0xFF808080u, 0x80000000u, 0xFF000001u}));
  ASSERT_EQ(setInteger(f, "colorToReplace", 0x80000000u), S_OK);
  ASSERT_EQ(setInteger(f, "replaceColor", 0x00ABCDEFu), S_OK);
  // The replacement brings its own alpha, 0 here. The first pixel is black again because each
  // result is computed from the unchanged input.
  EXPECT_EQ(outputPixels(f), (std::vector<uint32>{0xFF000000u, 0x00ABCDEFu, 0xFF000001u}));
}

TEST_F(ColorFilterTest, TintKeepsLumaAndAlpha) {
  IPtr<IBitmapFilter> f = make<Tint>();
  IPtr<FakeBitmap> input(new FakeBitmap(2, 1, {0xFFFFFFFFu, 0x806496C8u}));
  ASSERT_EQ(setBitmap(f, input), S_OK);
  EXPECT_EQ(outputPixels(f), (std::vector<uint32>{0xFFFFFFFFu, 0x80FF4B4Bu}));
  EXPECT_EQ(input->lockModes, (std::vector<uint32>{0}));
  ASSERT_EQ(setFloat(f, "factor", 0.0), S_OK);
  ASSERT_EQ(setBitmap(f, IPtr<FakeBitmap>(new FakeBitmap(1, 1, {0x4D649600u}))), S_OK);
  // Even a factor of 0 goes through the arithmetic: blue 0 comes back as 1, while the other
  // channels and alpha are exact.
  EXPECT_EQ(outputPixels(f), (std::vector<uint32>{0x4D649601u}));
}

TEST_F(ColorFilterTest, TintWithBlackGivesGreyOfTheLuma) {
  IPtr<IBitmapFilter> f = make<Tint>();
  IPtr<FakeBitmap> input(new FakeBitmap(1, 1, {0xFF1E3C5Au}));
  ASSERT_EQ(setBitmap(f, input), S_OK);
  ASSERT_EQ(setInteger(f, "color", 0xFF000000u), S_OK);
  // Channels 30, 60 and 90 become 52 (0x34), not the 60 that Desaturate gives for the same pixel.
  EXPECT_EQ(outputPixels(f), (std::vector<uint32>{0xFF343434u}));
}

TEST_F(ColorFilterTest, MeanColorAnswersOnlyItsColour) {
  IPtr<IBitmapFilter> f = make<MeanColor>();
  FVariant v;
  ASSERT_EQ(f->getParameter("color", v, 1), S_OK);
  EXPECT_EQ(v.getInt(), 0);  // no input yet
  IPtr<FakeBitmap> input(new FakeBitmap(2, 1, {0x64320064u, 0xC8646400u}));
  ASSERT_EQ(setBitmap(f, input), S_OK);
  ASSERT_EQ(f->getParameter("color", v, 1), S_OK);
  EXPECT_EQ(v.getType() & ~FVariant::kOwner, FVariant::kInteger);
  // Alpha averages to (100 + 200) / 2 = 150, or 0x96. Red averages to 75 premultiplied, and 75 *
  // 255 / 150 = 127.5 rounds to 0x80; green and blue average to 50, which gives 85 (0x55). The
  // unsigned literal keeps the expected value positive in 64 bits.
  EXPECT_EQ(v.getInt(), int64(0x96805555u));
  EXPECT_EQ(input->lockModes, (std::vector<uint32>{kLockPremultiplied}));
  // Read again: not walked again.
  ASSERT_EQ(f->getParameter("color", v, 1), S_OK);
  EXPECT_EQ(input->lockModes.size(), 1u);
  // Index 1 of "color" is the one value on offer: the bitmap cannot be read back, even as an
  // input, and the colour is not an input.
  EXPECT_EQ(f->getParameter("Bitmap", v, 1), E_INVALIDARG);
  EXPECT_EQ(f->getParameter("Bitmap", v, 0), E_INVALIDARG);
  EXPECT_EQ(f->getParameter("color", v, 0), E_INVALIDARG);
  EXPECT_EQ(f->getParameter(nullptr, v, 1), E_INVALIDARG);
}

TEST_F(ColorFilterTest, MeanColorIsComputedAgainForANewBitmap) {
  IPtr<IBitmapFilter> f = make<MeanColor>();
  IPtr<FakeBitmap> red(new FakeBitmap(2, 1, {0xFFFF0000u, 0x00000000u}));
  IPtr<FakeBitmap> clear(new FakeBitmap(1, 1, {0x00000000u}));
  FVariant v;
  ASSERT_EQ(setBitmap(f, red), S_OK);
  ASSERT_EQ(f->getParameter("color", v, 1), S_OK);
  // Half of alpha 255 rounds to 0x80, but red stays at 255, because the clear pixel adds nothing
  // to the colour and only thins it.
  EXPECT_EQ(v.getInt(), int64(0x80FF0000u));
  ASSERT_EQ(setBitmap(f, clear), S_OK);
  ASSERT_EQ(f->getParameter("color", v, 1), S_OK);
  // The remembered red must be dropped with the old bitmap. With a total alpha of 0 there is
  // nothing to divide by, and the answer is plain 0.
  EXPECT_EQ(v.getInt(), 0);
}

TEST_F(ColorFilterTest, ColourFiltersWriteThroughTheResultsByteOrder) {
  // Set before the output is first read, because that is when the result bitmap is made.
  graphics->bitmaps->pixelFormat = kPixelFormatARGB;
  IPtr<IBitmapFilter> f = make<ReplaceColor>();
  IPtr<FakeBitmap> input(new FakeBitmap(2, 1, {0xFF000000u, 0x11223344u}));
  ASSERT_EQ(setBitmap(f, input), S_OK);
  ASSERT_NE(output(f), nullptr);
  FakeBitmap* out = graphics->bitmaps->last;
  // Alpha comes first in memory. The unmatched second pixel shows the order plainly: 11 22 33 44,
  // where BGRA would hold 44 33 22 11.
  EXPECT_EQ(out->bytes, (std::vector<uint8>{0xFF, 0x80, 0x80, 0x80, 0x11, 0x22, 0x33, 0x44}));
}

}  // namespace
