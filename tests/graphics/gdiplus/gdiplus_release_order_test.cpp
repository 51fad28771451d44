// Objects of the GDI and GDI+ back ends released in any order: an accessor
// outlives what it edits, and GDI+ objects outlive the last factory.
#include "graphics/gdiplus/gdiplus_runtime.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/path.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

// The caller owns the reference returned. The creating function gives an untyped pointer for the
// interface asked for, hence the cast.
IFactory2* makeFactory(const char* backend) {
  return static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), backend));
}

// Returns 0 on failure, which is also transparent black, so it can only confirm colours other than
// 0.
uint32 pixelAt(IBitmap* bitmap, uint32 x, uint32 y) {
  IPtr<IBitmapPixelAccessor> access(bitmap->lockPixels(kLockPremultiplied));
  if (!access || !access->getRow(y)) return 0;
  uint32 p = 0;
  std::memcpy(&p, access->getRow(y) + x * 4, 4);
  return p;
}

// The parameter is the name of the back end; each test of this suite runs once for each name
// listed at its instantiation.
class ReleaseOrderTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ReleaseOrderTest, APixelAccessorOutlivesItsBitmap) {
  IPtr<IFactory2> factory(makeFactory(GetParam()));
  ASSERT_TRUE(factory);
  // Held as a raw pointer, as the tests check the count that each release returns.
  IBitmap* bitmap = factory->getBitmapFactory()->createBitmap({4, 4});
  ASSERT_NE(bitmap, nullptr);
  IBitmapPixelAccessor* access = bitmap->lockPixels(kLockPremultiplied | kLockWrite);
  ASSERT_NE(access, nullptr);
  EXPECT_GT(bitmap->release(), 0u);  // the accessor keeps it
  uint8* row = access->getRow(3);
  ASSERT_NE(row, nullptr);
  const uint32 opaqueRed = 0xFFFF0000u;
  // Pixels take four bytes, so offset 12 in row 3 is the last pixel of the 4 by 4 bitmap.
  std::memcpy(row + 12, &opaqueRed, 4);
  // With this the accessor goes, and with it the hold it had on the bitmap.
  EXPECT_EQ(access->release(), 0u);
}

TEST_P(ReleaseOrderTest, APathAccessorOutlivesItsPath) {
  IPtr<IFactory2> factory(makeFactory(GetParam()));
  ASSERT_TRUE(factory);
  IGraphicsPath* path = factory->createGraphicsPath();
  ASSERT_NE(path, nullptr);
  IGraphicsPathAccessor* edit = path->beginEdit();
  ASSERT_NE(edit, nullptr);
  EXPECT_GT(path->release(), 0u);  // the accessor keeps it
  EXPECT_EQ(edit->beginFigure({0, 0}, false), S_OK);
  EXPECT_EQ(edit->addLine({10, 0}), S_OK);
  EXPECT_EQ(edit->addLine({10, 10}), S_OK);
  EXPECT_EQ(edit->closeFigure(true), S_OK);
  EXPECT_EQ(edit->release(), 0u);
}

// GDI+ objects keep GDI+ started after the last factory is gone, and still
// work; GDI+ stops when the last of them goes, and a new factory starts it.
TEST_P(ReleaseOrderTest, GdiPlusObjectsOutliveTheLastFactory) {
  IFactory2* factory = makeFactory(GetParam());
  ASSERT_NE(factory, nullptr);
  IGraphicsPath* path = factory->createGraphicsPath();
  IFontCollection* fonts = factory->getFontCollection();
  // Borrowed from the collection and not released here; any installed family will do.
  IFontDescription* family = fonts && fonts->getCount() > 0 ? fonts->getFamily(0) : nullptr;
  ASSERT_NE(family, nullptr);
  IFontFace* face = family->createFontFace(12, 0);
  ASSERT_TRUE(path && face);
  {
    // The accessor holds the path, so it must be gone before the path's final release can return
    // 0.
    IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
    ASSERT_TRUE(edit);
    edit->beginFigure({1, 2}, false);
    edit->addLine({5, 8});
  }
  EXPECT_EQ(factory->release(), 0u);
  EXPECT_TRUE(gdiPlusRunning());

  // A shut-down and a new start between: the objects' handles stay valid.
  IFactory2* second = makeFactory(GetParam());
  ASSERT_NE(second, nullptr);
  // Releasing the second factory must not stop GDI+ either, since the path and the face still need
  // it.
  EXPECT_EQ(second->release(), 0u);
  EXPECT_TRUE(gdiPlusRunning());

  Geometry::VRect<double> bounds{};
  EXPECT_EQ(path->getBounds(bounds), S_OK);
  // The line runs from (1,2) to (5,8), giving 4 by 6. Such small whole numbers are exact in single
  // precision, so no tolerance is needed.
  EXPECT_EQ(bounds.x, 1);
  EXPECT_EQ(bounds.y, 2);
  EXPECT_EQ(bounds.width, 4);
  EXPECT_EQ(bounds.height, 6);
  double width = 0;
  EXPECT_EQ(face->getStringWidth(L"Hello", &width), S_OK);
  EXPECT_GT(width, 0);

  EXPECT_EQ(path->release(), 0u);
  EXPECT_EQ(face->release(), 0u);
  // The state is shared by the whole process: a GDI+ object still held anywhere would keep this
  // true.
  EXPECT_FALSE(gdiPlusRunning());
  IPtr<IFactory2> third(makeFactory(GetParam()));
  ASSERT_TRUE(third);
  EXPECT_TRUE(gdiPlusRunning());
}

INSTANTIATE_TEST_SUITE_P(GdiBackends, ReleaseOrderTest, ::testing::Values("GDI", "GDI+"));

// Only GDI+ bitmaps hold GDI+ handles.
TEST(GdiPlusBitmapReleaseOrderTest, ABitmapOutlivesTheLastFactory) {
  IFactory2* factory = makeFactory("GDI+");
  ASSERT_NE(factory, nullptr);
  IBitmap* bitmap = factory->getBitmapFactory()->createBitmap({4, 4});
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(factory->release(), 0u);
  EXPECT_TRUE(gdiPlusRunning());
  {
    IPtr<IBitmapPixelAccessor> access(bitmap->lockPixels(kLockPremultiplied | kLockWrite));
    ASSERT_TRUE(access);
    const uint32 opaqueBlue = 0xFF0000FFu;
    // Row 1, offset 8 is pixel (2,1), the one read back below.
    std::memcpy(access->getRow(1) + 8, &opaqueBlue, 4);
  }
  // The writing accessor was released at the end of the block, and pixelAt releases its own before
  // returning, so the bitmap's release can reach 0.
  EXPECT_EQ(pixelAt(bitmap, 2, 1), 0xFF0000FFu);
  EXPECT_EQ(bitmap->release(), 0u);
  EXPECT_FALSE(gdiPlusRunning());
}

}  // namespace
