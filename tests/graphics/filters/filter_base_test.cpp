// Parameters, kinds, the cached output and pixel access shared by every
// built-in filter.
#include "filter_rig.h"

#include "graphics/filters/color_filters.h"
#include "graphics/filters/filter_vector.h"
#include "graphics/filters/geometric_filters.h"
#include "graphics/filters/pixel_iterator.h"

#include <cstring>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::Graphics::BitmapFilterImplementation;
using namespace Malvor::TestSupport;

namespace {

using FilterBaseTest = FilterRig;

// Side 0 is the inputs and side 1 the outputs. An index out of range gives an empty name on the
// input side but a null pointer on the output side, so callers must be ready for both.
TEST_F(FilterBaseTest, CountsAndNamesOfBothSides) {
  IPtr<IBitmapFilter> tint = make<Tint>();
  EXPECT_EQ(tint->getParameterCount(0), 3);
  EXPECT_EQ(tint->getParameterCount(1), 1);
  EXPECT_STREQ(tint->getParameterName(0, 0), "Bitmap");
  EXPECT_STREQ(tint->getParameterName(1, 0), "color");
  EXPECT_STREQ(tint->getParameterName(2, 0), "factor");
  EXPECT_STREQ(tint->getParameterName(3, 0), "");
  EXPECT_STREQ(tint->getParameterName(-1, 0), "");
  EXPECT_STREQ(tint->getParameterName(0, 1), "Bitmap");
  EXPECT_EQ(tint->getParameterName(1, 1), nullptr);
}

// A parameter's kind comes from its default value, and a set with another kind is refused instead
// of converted. Even the integer 1 is not accepted for an angle.
TEST_F(FilterBaseTest, KindsAreFixedByTheDefaults) {
  IPtr<IBitmapFilter> tint = make<Tint>();
  EXPECT_EQ(tint->getParameterType(0, 0), kFilterParamBitmap);
  EXPECT_EQ(tint->getParameterType(1, 0), kFilterParamInteger);
  EXPECT_EQ(tint->getParameterType(2, 0), kFilterParamFloat);
  EXPECT_EQ(tint->getParameterType(3, 0), kFilterParamInvalid);
  EXPECT_EQ(tint->getParameterType(0, 1), kFilterParamBitmap);
  EXPECT_EQ(tint->getParameterType(1, 1), kFilterParamInvalid);
  IPtr<IBitmapFilter> rotate = make<Rotate>();
  EXPECT_EQ(rotate->getParameterType(2, 0), kFilterParamVector);

  // An integer never replaces a float, nor the reverse.
  EXPECT_EQ(rotate->setParameter("angle", FVariant(int64(1))), E_INVALIDARG);
  EXPECT_EQ(setFloat(rotate, "angle", 0.25), S_OK);
  EXPECT_EQ(tint->setParameter("color", FVariant(1.0)), E_INVALIDARG);
  EXPECT_EQ(setInteger(tint, "color", 0xFF00FF00u), S_OK);
  EXPECT_EQ(tint->setParameter("factor", FVariant("text")), E_INVALIDARG);
  EXPECT_EQ(setFloat(tint, "Factor", 1.0), E_INVALIDARG);  // names are case-sensitive
  EXPECT_EQ(setFloat(tint, "nothing", 1.0), E_INVALIDARG);
  EXPECT_EQ(tint->setParameter(nullptr, FVariant(1.0)), E_INVALIDARG);
}

// The default colour 0xFFFF0000 has its top bit set. Read as a signed 32-bit number it would be
// -65536, so the test expects the 64-bit value 4294901760.
TEST_F(FilterBaseTest, ColoursReadBackAsNonNegativeNumbers) {
  IPtr<IBitmapFilter> tint = make<Tint>();
  FVariant v;
  ASSERT_EQ(tint->getParameter("color", v, 0), S_OK);
  // The owner flag shares the type field and has to be masked out before comparing.
  EXPECT_EQ(v.getType() & ~FVariant::kOwner, FVariant::kInteger);
  EXPECT_EQ(v.getInt(), int64(0xFFFF0000u));
  EXPECT_EQ(tint->getParameter("colour", v, 0), E_INVALIDARG);
}

// Both sides of the object check are covered: a vector is refused where a bitmap belongs, and a
// bitmap where a vector belongs. A null object is refused for the bitmap too.
TEST_F(FilterBaseTest, BitmapParameterTakesOnlyBitmaps) {
  IPtr<IBitmapFilter> tint = make<Tint>();
  IPtr<Vector> notABitmap(new Vector(2, 1, 2));
  EXPECT_EQ(tint->setParameter("Bitmap", FVariant(static_cast<FUnknown*>(notABitmap->vectorPart()))), E_INVALIDARG);
  EXPECT_EQ(tint->setParameter("Bitmap", FVariant(static_cast<FUnknown*>(nullptr))), E_INVALIDARG);
  EXPECT_EQ(tint->setParameter("Bitmap", FVariant(1.0)), E_INVALIDARG);
  IPtr<IBitmapFilter> rotate = make<Rotate>();
  IPtr<FakeBitmap> bitmap(new FakeBitmap(1, 1));
  // The inner cast picks the IBitmap base first, so the conversion to FUnknown takes one definite
  // path.
  EXPECT_EQ(rotate->setParameter("center", FVariant(static_cast<FUnknown*>(static_cast<IBitmap*>(bitmap.get())))),
            E_INVALIDARG);
  EXPECT_EQ(rotate->setParameter("center", FVariant(static_cast<FUnknown*>(notABitmap->vectorPart()))), S_OK);
  EXPECT_EQ(rotate->getParameterType(2, 0), kFilterParamVector);
}

// Follows the cached output through its life: no input gives E_FAIL, the first read computes,
// later reads return the same bitmap, and a successful set makes the next read compute again. The
// factory's created count shows how often work was done.
TEST_F(FilterBaseTest, OutputIsComputedOnceAndAgainAfterASet) {
  IPtr<IBitmapFilter> tint = make<Tint>();
  FVariant v;
  EXPECT_EQ(tint->getParameter("Bitmap", v, 1), E_FAIL);  // no input yet
  EXPECT_EQ(tint->getParameter("color", v, 1), E_INVALIDARG);
  IPtr<FakeBitmap> input(new FakeBitmap(2, 1, {0xFF102030u, 0x80FFFFFFu}));
  ASSERT_EQ(setBitmap(tint, input), S_OK);
  IBitmap* first = output(tint);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(output(tint), first);
  EXPECT_EQ(graphics->bitmaps->created, 1);
  // Any successful set drops the result, even with the same value.
  ASSERT_EQ(setFloat(tint, "factor", 1.0), S_OK);
  // The new bitmap is not compared with the first, because the allocator may reuse the freed
  // address. The created count is the reliable sign of a new computation.
  IBitmap* second = output(tint);
  EXPECT_EQ(graphics->bitmaps->created, 2);
  EXPECT_NE(second, nullptr);
  // A refused set keeps it.
  EXPECT_EQ(setFloat(tint, "color", 1.0), E_INVALIDARG);
  EXPECT_EQ(output(tint), second);
  EXPECT_EQ(graphics->bitmaps->created, 2);
}

// Changing the vector through its own setters does not pass through setParameter, so the filter
// never drops its result for it. The first change still counts because no output exists yet: the
// size becomes 2 by 3. The later setX(5) has no effect on the output already made.
TEST_F(FilterBaseTest, ChangingAnObjectInPlaceKeepsTheResult) {
  IPtr<IBitmapFilter> scale = make<PNMScale>();
  IPtr<FakeBitmap> input(new FakeBitmap(4, 4));
  ASSERT_EQ(setBitmap(scale, input), S_OK);
  FVariant v;
  // The variant receives the filter's own vector and not a copy, which is why the setters below
  // reach the filter.
  ASSERT_EQ(scale->getParameter("destinationSize", v, 0), S_OK);
  ASSERT_TRUE(v.isOwner());
  QueryPtr<IVector> size(v.getObject());
  ASSERT_TRUE(size);
  EXPECT_EQ(size->getDimension(), 2);
  EXPECT_EQ(size->getX(), 200.0);
  EXPECT_EQ(size->getY(), 200.0);
  EXPECT_EQ(size->getZ(), 0.0);
  size->setX(2);
  size->setY(3);
  IBitmap* out = output(scale);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->getSize(), (Geometry::VSize<double>{2, 3}));
  size->setX(5);
  EXPECT_EQ(output(scale), out);
}

TEST_F(FilterBaseTest, ReadingTheInputBackSharesTheBitmap) {
  IPtr<IBitmapFilter> tint = make<Tint>();
  IPtr<FakeBitmap> input(new FakeBitmap(1, 1));
  ASSERT_EQ(setBitmap(tint, input), S_OK);
  // One reference is the test's and one the filter's. Reading the parameter back adds a third,
  // held by the variant until its scope ends.
  EXPECT_EQ(input->referenceCount(), 2);
  {
    FVariant v;
    ASSERT_EQ(tint->getParameter("Bitmap", v, 0), S_OK);
    EXPECT_TRUE(v.isOwner());
    EXPECT_EQ(v.getObject(), static_cast<FUnknown*>(static_cast<IBitmap*>(input.get())));
    EXPECT_EQ(input->referenceCount(), 3);
  }
  EXPECT_EQ(input->referenceCount(), 2);
  tint.reset();
  EXPECT_EQ(input->referenceCount(), 1);
}

TEST_F(FilterBaseTest, WithoutBitmapFactoryOrContextTheOutputFails) {
  // The factory is released by hand before the pointer is cleared, since the graphics factory's
  // destructor skips a null pointer and the object would otherwise stay alive.
  graphics->bitmaps->release();
  graphics->bitmaps = nullptr;
  IPtr<IBitmapFilter> tint = make<Tint>();
  IPtr<FakeBitmap> input(new FakeBitmap(1, 1));
  ASSERT_EQ(setBitmap(tint, input), S_OK);
  FVariant v;
  EXPECT_EQ(tint->getParameter("Bitmap", v, 1), E_FAIL);
  // A filter made with a null context still accepts its parameters. Only computing the output
  // fails.
  IPtr<IBitmapFilter> alone(makeFilter<Tint>(nullptr));
  ASSERT_EQ(setBitmap(alone, input), S_OK);
  EXPECT_EQ(alone->getParameter("Bitmap", v, 1), E_FAIL);
}

TEST_F(FilterBaseTest, ZeroSizedInputOrRefusedCreationFails) {
  IPtr<IBitmapFilter> tint = make<Tint>();
  IPtr<FakeBitmap> empty(new FakeBitmap(0, 3));
  ASSERT_EQ(setBitmap(tint, empty), S_OK);
  FVariant v;
  EXPECT_EQ(tint->getParameter("Bitmap", v, 1), E_FAIL);
  IPtr<FakeBitmap> input(new FakeBitmap(1, 1));
  ASSERT_EQ(setBitmap(tint, input), S_OK);
  // A failure is not cached: once the factory stops refusing, the same read succeeds with no set
  // in between.
  graphics->bitmaps->refuse = true;
  EXPECT_EQ(tint->getParameter("Bitmap", v, 1), E_FAIL);
  graphics->bitmaps->refuse = false;
  EXPECT_EQ(tint->getParameter("Bitmap", v, 1), S_OK);  // tried again
}

// Only the input refuses locks, so the output bitmap is still created and handed back with no
// error. Its pixels keep the factory's initial value, which shows that the filter wrote nothing.
TEST_F(FilterBaseTest, AFailedLockLeavesTheResultAsCreated) {
  graphics->bitmaps->initialPixel = 0x11223344u;
  IPtr<IBitmapFilter> tint = make<Tint>();
  IPtr<FakeBitmap> input(new FakeBitmap(2, 1, {0xFFFFFFFFu, 0xFF000000u}));
  input->refuseLocks = true;
  ASSERT_EQ(setBitmap(tint, input), S_OK);
  EXPECT_EQ(outputPixels(tint), (std::vector<uint32>{0x11223344u, 0x11223344u}));
}

// A filter reports the shared base class and not its own: the name "Mirror" is unknown to
// isOfType. Each successful query adds a reference, so it is paired with a release.
TEST_F(FilterBaseTest, FiltersAreFilterBaseObjects) {
  IPtr<IBitmapFilter> mirror = make<Mirror>();
  void* object = nullptr;
  ASSERT_EQ(mirror->queryInterface(FObject::classId.data, &object), S_OK);
  // A void pointer carries no type, so it must be cast to exactly the class that was asked for.
  FObject* base = static_cast<FObject*>(object);
  EXPECT_STREQ(base->className(), "FilterBase");
  EXPECT_TRUE(base->isOfType("FilterBase", false));
  EXPECT_TRUE(base->isOfType("FObject", true));
  EXPECT_FALSE(base->isOfType("Mirror", true));
  base->release();
  void* part = nullptr;
  ASSERT_EQ(mirror->queryInterface(fuidData(IBitmapFilter::iid), &part), S_OK);
  EXPECT_EQ(part, static_cast<void*>(mirror.get()));
  static_cast<IBitmapFilter*>(part)->release();
  EXPECT_EQ(mirror->queryInterface(fuidData(IVector::iid), &part), E_NOINTERFACE);
  // A failed query also clears the pointer, which still held the address from the query before.
  EXPECT_EQ(part, nullptr);
  EXPECT_EQ(mirror->queryInterface(fuidData(IBitmapFilter::iid), nullptr), E_INVALIDARG);
}

TEST_F(FilterBaseTest, VectorAnswersItsInterfaceFirst) {
  IPtr<Vector> v(new Vector(2, 0.5, 0.25));
  void* part = nullptr;
  ASSERT_EQ(v->queryInterface(fuidData(IVector::iid), &part), S_OK);
  // The interface part sits at the very start of the object, so its address and the object's are
  // equal.
  EXPECT_EQ(part, static_cast<void*>(v->vectorPart()));
  EXPECT_EQ(static_cast<void*>(v->vectorPart()), static_cast<void*>(v.get()));
  static_cast<IVector*>(part)->release();
  EXPECT_STREQ(v->className(), "Vector");
  // The dimension is stored as given, with no range check, so code that reads it can meet a
  // negative number.
  EXPECT_EQ(v->setDimension(-7), S_OK);
  EXPECT_EQ(v->getDimension(), -7);
  EXPECT_EQ(v->setW(3.5), S_OK);
  EXPECT_EQ(v->getW(), 3.5);
  EXPECT_EQ(v->referenceCount(), 1);
}

TEST_F(FilterBaseTest, IteratorWalksRowsInOrder) {
  IPtr<FakeBitmap> bitmap(new FakeBitmap(3, 2, {1, 2, 3, 4, 5, 6}));
  std::vector<std::pair<int, int>> visited;
  std::vector<uint32> values;
  {
    // The iterator holds its lock until it is destroyed, not merely until done(). The inner scope
    // therefore ends before the lock count is expected to be zero.
    PixelIterator it(bitmap, 0);
    for (; !it.done(); it.advance()) {
      visited.emplace_back(it.getX(), it.getY());
      values.push_back(it.packed());
    }
    EXPECT_EQ(bitmap->openLocks, 1);
  }
  EXPECT_EQ(bitmap->openLocks, 0);
  EXPECT_EQ(visited, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
  EXPECT_EQ(values, (std::vector<uint32>{1, 2, 3, 4, 5, 6}));
  // A null bitmap gives an iterator that is finished from the start, so a loop over it does
  // nothing.
  PixelIterator none(nullptr, 0);
  EXPECT_TRUE(none.done());
}

TEST_F(FilterBaseTest, IteratorFollowsTheAccessorsByteOrder) {
  IPtr<FakeBitmap> bitmap(new FakeBitmap(1, 1, kPixelFormatARGB));
  // In ARGB order alpha is the first byte in memory and blue the last, so these bytes read as
  // 0xAA1122BB. Setting a packed value writes through to the buffer at once.
  bitmap->bytes = {0xAA, 0x11, 0x22, 0xBB};
  PixelIterator it(bitmap, 0);
  ASSERT_FALSE(it.done());
  EXPECT_EQ(it.channels().a, 0xAA);
  EXPECT_EQ(it.channels().b, 0xBB);
  EXPECT_EQ(it.packed(), 0xAA1122BBu);
  it.setPacked(0x01020304u);
  EXPECT_EQ(bitmap->bytes, (std::vector<uint8>{0x01, 0x02, 0x03, 0x04}));
}

TEST_F(FilterBaseTest, IteratorOverHugeReportedSizesStaysInsideTheRows) {
  IPtr<FakeBitmap> bitmap(new FakeBitmap(2, 1));
  // The reported size is far larger than the buffer. The row's 8 bytes limit x to 2 pixels, and
  // the null row at y = 1 ends the walk.
  bitmap->reportedSize = Geometry::VSize<double>{1e6, 1e300};
  int visited = 0;
  for (PixelIterator it(bitmap, 0); !it.done(); it.advance()) ++visited;
  EXPECT_EQ(visited, 2);  // two pixels per row, and the accessor has no row 1
  // Extents are cut towards zero and limited to 0..INT32_MAX, because converting an out-of-range
  // double to an integer is undefined in C++.
  EXPECT_EQ(pixelExtent(-3.0), 0);
  EXPECT_EQ(pixelExtent(1e300), INT32_MAX);
  EXPECT_EQ(pixelExtent(2.9), 2);
}

}  // namespace
