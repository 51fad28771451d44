// Mirror, Rotate and PNMScale on small bitmaps of exact pixels.
#include "filter_rig.h"

#include "graphics/filters/filter_vector.h"
#include "graphics/filters/geometric_filters.h"
#include "graphics/filters/rotate_core.h"

#include "pixel_rows.h"

#include <limits>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::Graphics::BitmapFilterImplementation;
using namespace Malvor::TestSupport;

namespace {

using GeometricFilterTest = FilterRig;

// These are valid premultiplied pixels, with no colour above its alpha, for example 0x80 green at
// alpha 0x80. All three differ, so any change of order shows.
constexpr uint32 P = 0xFF0000FFu, Q = 0x80008000u, R = 0x40400000u;
// Result bitmaps are filled with this value beforehand, so a pixel that still holds it was not
// written by the filter.
constexpr uint32 kUntouched = 0x11223344u;

ResultCode setVector(IBitmapFilter* f, const char* name, double x, double y) {
  // The local reference ends on return, so the filter has to keep what it needs of the vector by
  // then.
  IPtr<Vector> v(new Vector(2, x, y));
  return f->setParameter(name, FVariant(static_cast<FUnknown*>(v->vectorPart())));
}

TEST_F(GeometricFilterTest, MirrorFlipsLeftRightByDefault) {
  IPtr<IBitmapFilter> f = make<Mirror>();
  IPtr<FakeBitmap> input(new FakeBitmap(3, 1, {P, Q, R}));
  ASSERT_EQ(setBitmap(f, input), S_OK);
  EXPECT_EQ(outputPixels(f), (std::vector<uint32>{R, Q, P}));
  // Each bitmap is locked exactly once, the input without the write flag and the result with it.
  EXPECT_EQ(input->lockModes, (std::vector<uint32>{kLockPremultiplied}));
  EXPECT_EQ(graphics->bitmaps->last->lockModes, (std::vector<uint32>{kLockPremultiplied | kLockWrite}));
}

TEST_F(GeometricFilterTest, MirrorWithoutFlagsGivesTheInputItself) {
  IPtr<IBitmapFilter> f = make<Mirror>();
  IPtr<FakeBitmap> input(new FakeBitmap(1, 1, {P}));
  ASSERT_EQ(setBitmap(f, input), S_OK);
  ASSERT_EQ(setFloat(f, "horizontal", 0.0), S_OK);
  EXPECT_EQ(output(f), static_cast<IBitmap*>(input.get()));
  // Handing the input back costs no new bitmap, so the caller then shares its pixels with the
  // source.
  EXPECT_EQ(graphics->bitmaps->created, 0);
}

TEST_F(GeometricFilterTest, MirrorVerticallyAndBoth) {
  IPtr<IBitmapFilter> f = make<Mirror>();
  IPtr<FakeBitmap> input(new FakeBitmap(2, 3, {1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(setBitmap(f, input), S_OK);
  ASSERT_EQ(setFloat(f, "horizontal", 0.0), S_OK);
  ASSERT_EQ(setFloat(f, "vertical", 1.0), S_OK);
  // The rows 1 2, 3 4, 5 6 come out in reverse order, each still read from left to right.
  EXPECT_EQ(outputPixels(f), (std::vector<uint32>{5, 6, 3, 4, 1, 2}));
  // The flags are set as numbers, and 0.5 already counts as on. Reading the output again also
  // shows that a changed parameter leads to a new result.
  ASSERT_EQ(setFloat(f, "horizontal", 0.5), S_OK);
  EXPECT_EQ(outputPixels(f), (std::vector<uint32>{6, 5, 4, 3, 2, 1}));
}

TEST_F(GeometricFilterTest, MirrorCopiesNoMoreThanTheRowsHold) {
  IPtr<IBitmapFilter> f = make<Mirror>();
  // Reports far more columns than its rows hold; the result is as wide as
  // reported, the source rows are not.
  IPtr<FakeBitmap> input(new FakeBitmap(3, 2, {1, 2, 3, 4, 5, 6}));
  input->reportedSize = Geometry::VSize<double>{1000, 2};
  ASSERT_EQ(setBitmap(f, input), S_OK);
  ASSERT_EQ(setFloat(f, "vertical", 1.0), S_OK);
  std::vector<uint32> out = outputPixels(f);
  ASSERT_EQ(out.size(), 2000u);
  // Both flips are on here, as horizontal is the default. Row 0 takes the source's second row, 4 5
  // 6, and mirrors it within the three columns that exist. The pixels land at the left edge and
  // not at columns 997 to 999.
  EXPECT_EQ(std::vector<uint32>(out.begin(), out.begin() + 3), (std::vector<uint32>{6, 5, 4}));
  EXPECT_EQ(std::vector<uint32>(out.begin() + 1000, out.begin() + 1003), (std::vector<uint32>{3, 2, 1}));
}

TEST_F(GeometricFilterTest, RotateByZeroCopiesEveryPixel) {
  IPtr<IBitmapFilter> f = make<Rotate>();
  const std::vector<uint32> pixels{1, 2, 3, 4, 5, 6};
  IPtr<FakeBitmap> input(new FakeBitmap(3, 2, pixels));
  ASSERT_EQ(setBitmap(f, input), S_OK);
  EXPECT_EQ(outputPixels(f), pixels);
  EXPECT_EQ(input->lockModes, (std::vector<uint32>{kLockPremultiplied}));
  EXPECT_EQ(graphics->bitmaps->last->lockModes, (std::vector<uint32>{kLockPremultiplied | kLockWrite}));
}

TEST_F(GeometricFilterTest, RotateAQuarterTurnSamplesAtPixelCorners) {
  graphics->bitmaps->initialPixel = kUntouched;
  IPtr<IBitmapFilter> f = make<Rotate>();
  IPtr<FakeBitmap> input(new FakeBitmap(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
  ASSERT_EQ(setBitmap(f, input), S_OK);
  ASSERT_EQ(setFloat(f, "angle", 0.25), S_OK);
  // Result (x, y) reads source (sx, sy) = (-(y - 1.5) + 1.5, (x - 1.5) + 1.5)
  // up to the cosine's rounding; the top row falls outside.
  const uint32 u = kUntouched;
  // Row 1 has sx = 3 - 1 = 2 and reads the last column: 3, 6, 9. Row 2 has sx = 1, which would
  // give 2, 5, 8, but at x = 0 rounding leaves sx just below 1. It drops to column 0, so the first
  // pixel is 1.
  EXPECT_EQ(outputPixels(f), (std::vector<uint32>{u, u, u, 3, 6, 9, 1, 5, 8}));
}

TEST_F(GeometricFilterTest, RotateExtendedFitsTheTurnedBox) {
  IPtr<IBitmapFilter> f = make<Rotate>();
  IPtr<FakeBitmap> input(new FakeBitmap(10, 20));
  ASSERT_EQ(setBitmap(f, input), S_OK);
  // The angle is a fraction of a full turn, so 0.25 is 90 degrees and swaps the sides: 10 x 20
  // becomes 20 x 10.
  ASSERT_EQ(setFloat(f, "angle", 0.25), S_OK);
  ASSERT_EQ(setFloat(f, "extend", 1.0), S_OK);
  IBitmap* out = output(f);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->getSize(), (Geometry::VSize<double>{20, 10}));
  // Here the size is asked for directly, at 45 degrees, where the turned sides are not whole
  // numbers. The result is whole, and a square need not stay one.
  const RotateSize eighth = rotatedSize(4, 4, 0.125, true);
  EXPECT_EQ(eighth.width, 5.0);
  EXPECT_EQ(eighth.height, 4.0);
}

TEST_F(GeometricFilterTest, RotateOutsidePixelsStayWithNearestAndTurnClearWithBilinear) {
  graphics->bitmaps->initialPixel = kUntouched;
  IPtr<IBitmapFilter> f = make<Rotate>();
  IPtr<FakeBitmap> input(new FakeBitmap(4, 4, std::vector<uint32>(16, 0xFFFFFFFFu)));
  ASSERT_EQ(setBitmap(f, input), S_OK);
  ASSERT_EQ(setFloat(f, "angle", 0.125), S_OK);
  std::vector<uint32> nearest = outputPixels(f);
  ASSERT_EQ(nearest.size(), 16u);
  EXPECT_EQ(nearest[0], kUntouched);
  // Index 8 is column 0 of row 2, level with the centre (2, 2). Turned by 45 degrees it reads near
  // (0.59, 0.59), inside the source, while the corner at index 0 reads a row of about -0.83,
  // outside it.
  EXPECT_EQ(nearest[8], 0xFFFFFFFFu);
  ASSERT_EQ(setFloat(f, "interpolation", 1.0), S_OK);
  std::vector<uint32> bilinear = outputPixels(f);
  ASSERT_EQ(bilinear.size(), 16u);
  // Every pixel is written; partly covered corners blend toward clear.
  for (uint32 p : bilinear) EXPECT_NE(p, kUntouched);
  EXPECT_LT(bilinear[0] >> 24, 0xFFu);
}

TEST_F(GeometricFilterTest, RotateWithHugeOrNonFiniteValuesWritesNothingOutside) {
  graphics->bitmaps->initialPixel = kUntouched;
  IPtr<IBitmapFilter> f = make<Rotate>();
  IPtr<FakeBitmap> input(new FakeBitmap(2, 2, std::vector<uint32>(4, 0xFFFFFFFFu)));
  ASSERT_EQ(setBitmap(f, input), S_OK);
  ASSERT_EQ(setFloat(f, "angle", 0.125), S_OK);
  // Source positions this large do not fit an integer, and converting them would be undefined in
  // C++. Whether a sample lies inside has to be decided while the position is still a double.
  ASSERT_EQ(setVector(f, "center", 1e300, -1e300), S_OK);
  EXPECT_EQ(outputPixels(f), std::vector<uint32>(4, kUntouched));
  ASSERT_EQ(setFloat(f, "interpolation", 1.0), S_OK);
  // Nearest leaves outside pixels as they were, while bilinear writes them as clear, hence 0 here
  // for the same centre.
  EXPECT_EQ(outputPixels(f), std::vector<uint32>(4, 0u));
  // The centre is finite again, so the angle alone brings in the NaN. Comparisons with a NaN are
  // false, so a bounds check must accept what is inside and not merely reject what is outside.
  ASSERT_EQ(setVector(f, "center", 0.5, 0.5), S_OK);
  ASSERT_EQ(setFloat(f, "angle", std::numeric_limits<double>::quiet_NaN()), S_OK);
  EXPECT_EQ(outputPixels(f), std::vector<uint32>(4, 0u));
}

// A host's centre that answers as a vector only while `isVector` is set.
class FickleCentre : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IVector>> {
 public:
  ResultCode queryInterface(const uint8 iid[16], void** obj) override {
    // Just the vector interface is refused, and the out pointer is cleared as COM asks of a failed
    // query. Other interfaces, and a null obj, go on to the base class.
    if (!isVector && obj && fuidBytesEqual(iid, fuidData(IVector::iid))) {
      *obj = nullptr;
      return E_NOINTERFACE;
    }
    return ImplementsImpl::queryInterface(iid, obj);
  }
  int32 getDimension() override { return 2; }
  // The setters accept and ignore their values, so the centre stays at the fixed 0.5, 0.5.
  ResultCode setDimension(int32) override { return S_OK; }
  ResultCode setX(double) override { return S_OK; }
  ResultCode setY(double) override { return S_OK; }
  ResultCode setZ(double) override { return S_OK; }
  ResultCode setW(double) override { return S_OK; }
  double getX() override { return 0.5; }
  double getY() override { return 0.5; }
  double getZ() override { return 0; }
  double getW() override { return 0; }
  bool isVector = true;
};

TEST_F(GeometricFilterTest, RotateWithoutAVectorCentreGivesNoResult) {
  IPtr<IBitmapFilter> f = make<Rotate>();
  IPtr<FakeBitmap> input(new FakeBitmap(2, 2, {1, 2, 3, 4}));
  ASSERT_EQ(setBitmap(f, input), S_OK);
  // An object that is no vector is refused as the centre.
  EXPECT_EQ(f->setParameter("center", FVariant(static_cast<FUnknown*>(input.get()))), E_INVALIDARG);
  IPtr<FickleCentre> centre(new FickleCentre);
  // The centre passes the check made when it is set. The filter still has to ask for the vector
  // again for each result, because this object can change its answer in between.
  ASSERT_EQ(f->setParameter("center", FVariant(static_cast<FUnknown*>(centre.get()))), S_OK);
  // A centre that no longer answers as a vector: no result.
  centre->isVector = false;
  FVariant none;
  EXPECT_EQ(f->getParameter("Bitmap", none, 1), E_FAIL);
  // A failed read leaves no object in the variant that a caller could take for a result.
  EXPECT_EQ(none.getObject(), nullptr);
  // A vector again: the result comes back.
  centre->isVector = true;
  EXPECT_EQ(outputPixels(f), (std::vector<uint32>{1, 2, 3, 4}));
}

TEST_F(GeometricFilterTest, RotatedBitmapWithoutAWholePixelGivesNoResult) {
  IPtr<IBitmapFilter> f = make<Rotate>();
  ASSERT_EQ(setFloat(f, "angle", 0.125), S_OK);
  // With extend on, the result's size follows the angle; without it the result keeps the source's
  // size.
  ASSERT_EQ(setFloat(f, "extend", 1.0), S_OK);
  // A 1 x 1 bitmap turned by 45 degrees leaves no whole pixel.
  IPtr<FakeBitmap> tiny(new FakeBitmap(1, 1));
  // Setting the bitmap succeeds even though no result is possible. The failure appears when the
  // output is read.
  ASSERT_EQ(setBitmap(f, tiny), S_OK);
  FVariant v;
  EXPECT_EQ(f->getParameter("Bitmap", v, 1), E_FAIL);
  // Turned by a full turn it keeps its pixel.
  ASSERT_EQ(setFloat(f, "angle", 1.0), S_OK);
  EXPECT_EQ(f->getParameter("Bitmap", v, 1), S_OK);
}

TEST(FilterRotateSampling, BilinearWeightsTheFourNeighbours) {
  PixelRows source(2, 2, {0xFF000000u, 0xFF040404u, 0xFF080808u, 0xFF0C0C0Cu});
  PixelRows out(1, 1);
  RotatePlan plan;
  plan.sourceWidth = plan.sourceHeight = 2;
  plan.sourceColumns = plan.sourceRows = 2;
  plan.resultWidth = plan.resultHeight = 1;
  plan.resultColumns = plan.resultRows = 1;
  plan.bilinear = true;
  // Centre (1, 1) of the source lands on result (0.5, 0.5): a quarter each.
  rotatePixels(source, ChannelOffsets{}, out, ChannelOffsets{}, plan);
  // Each colour is the plain mean of the four neighbours: (0 + 4 + 8 + 12) / 4 = 6.
  EXPECT_EQ(out.at(0, 0), 0xFF060606u);
  plan.bilinear = false;
  rotatePixels(source, ChannelOffsets{}, out, ChannelOffsets{}, plan);
  // Result pixel (0, 0) reads source position (0.5, 0.5). Nearest drops the fractions and takes
  // the first pixel unblended.
  EXPECT_EQ(out.at(0, 0), 0xFF000000u);
  // Half of the samples outside: their weight counts as transparent.
  PixelRows row(2, 1, {0xFF204060u, 0xFF406080u});
  plan.sourceHeight = 1;
  plan.sourceRows = 1;
  plan.resultHeight = 1;
  plan.bilinear = true;
  // A vertical centre of 0 puts the sample exactly on row 0, halfway between its two pixels. Red
  // becomes (0x20 + 0x40) / 2 = 0x30, and alpha stays 0xFF because the row below has no share.
  plan.centerY = 0;
  rotatePixels(row, ChannelOffsets{}, out, ChannelOffsets{}, plan);
  EXPECT_EQ(out.at(0, 0), 0xFF305070u);
}

TEST_F(GeometricFilterTest, PnmScaleHalvesBlocks) {
  IPtr<IBitmapFilter> f = make<PNMScale>();
  const uint32 a = 0xFF102030, b = 0xFF405060, c = 0xFF708090, d = 0xFFA0B0C0;
  // Each 2 x 2 block has one colour, so its mean is exact. A wrong result then means a misplaced
  // block and not a rounding difference.
  IPtr<FakeBitmap> input(new FakeBitmap(4, 4, {a, a, b, b, a, a, b, b, c, c, d, d, c, c, d, d}));
  ASSERT_EQ(setBitmap(f, input), S_OK);
  ASSERT_EQ(setVector(f, "destinationSize", 2, 2), S_OK);
  EXPECT_EQ(outputPixels(f), (std::vector<uint32>{a, b, c, d}));
  EXPECT_EQ(input->lockModes, (std::vector<uint32>{kLockPremultiplied}));
  EXPECT_EQ(graphics->bitmaps->last->lockModes, (std::vector<uint32>{kLockPremultiplied | kLockWrite}));
}

TEST_F(GeometricFilterTest, PnmScaleToTheSameSizeCopies) {
  IPtr<IBitmapFilter> f = make<PNMScale>();
  // The pixels range from fully clear to opaque white and include channels of 1, where a needless
  // round of scaling arithmetic would be most likely to lose something.
  const std::vector<uint32> pixels{0x80402010, 0, 0xFFFFFFFF, 0x01010101};
  IPtr<FakeBitmap> input(new FakeBitmap(2, 2, pixels));
  ASSERT_EQ(setBitmap(f, input), S_OK);
  ASSERT_EQ(setVector(f, "destinationSize", 2, 2), S_OK);
  EXPECT_EQ(outputPixels(f), pixels);
}

TEST_F(GeometricFilterTest, PnmScaleRefusesEmptySizes) {
  IPtr<IBitmapFilter> f = make<PNMScale>();
  IPtr<FakeBitmap> input(new FakeBitmap(2, 2));
  ASSERT_EQ(setBitmap(f, input), S_OK);
  FVariant v;
  // A NaN is neither above nor below zero, so a test for sizes of zero or less alone would let it
  // pass. Like the others it is accepted as a parameter and fails when the bitmap is read.
  for (auto size : {std::pair<double, double>{0, 2}, {2, -1}, {std::numeric_limits<double>::quiet_NaN(), 2}}) {
    ASSERT_EQ(setVector(f, "destinationSize", size.first, size.second), S_OK);
    EXPECT_EQ(f->getParameter("Bitmap", v, 1), E_FAIL);
  }
}

TEST_F(GeometricFilterTest, PnmScaleReadsTheSourceInItsByteOrder) {
  IPtr<IBitmapFilter> f = make<PNMScale>();
  IPtr<FakeBitmap> input(new FakeBitmap(2, 1, kPixelFormatARGB));
  // Both pixels are equal, so their mean is the same colour. Its three channels differ, so reading
  // the bytes in the wrong order would change the result.
  input->setPixel(0, 0, 0xFF204060u);
  input->setPixel(1, 0, 0xFF204060u);
  ASSERT_EQ(setBitmap(f, input), S_OK);
  ASSERT_EQ(setVector(f, "destinationSize", 1, 1), S_OK);
  EXPECT_EQ(outputPixels(f), (std::vector<uint32>{0xFF204060u}));
}

}  // namespace
