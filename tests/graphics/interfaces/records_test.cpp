// The layout of the value records that cross the interfaces: a host compiled
// elsewhere reads and writes them field by field.
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/colorspace.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/geometry.h"
#include "graphics/interfaces/graphicstypes.h"
#include "graphics/interfaces/linestyle.h"
#include "graphics/interfaces/presentation.h"
#include "graphics/interfaces/texture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

namespace Malvor {
namespace {

using namespace Graphics;
using namespace Geometry;

// Pins the size, field offsets and enum values of the shared records while compiling, and their
// starting values in one test at run time. A total size catches a field that was added or widened,
// and an offset catches two fields of the same type that changed places, which the size alone
// would miss. The numbers assume 8-byte pointers, so a build with 4-byte pointers stops at the
// records that hold one.
static_assert(sizeof(VPoint<double>) == 16 && offsetof(VPoint<double>, y) == 8);
static_assert(sizeof(VPoint<int32>) == 8 && offsetof(VPoint<int32>, y) == 4);
static_assert(sizeof(VSize<double>) == 16 && offsetof(VSize<double>, height) == 8);
static_assert(sizeof(VSize<int32>) == 8);
static_assert(sizeof(VRect<double>) == 32 && offsetof(VRect<double>, y) == 8 &&
              offsetof(VRect<double>, width) == 16 && offsetof(VRect<double>, height) == 24);
static_assert(sizeof(VRect<int32>) == 16 && offsetof(VRect<int32>, height) == 12);
static_assert(sizeof(VTransform<double>) == 48 && offsetof(VTransform<double>, xy) == 8 &&
              offsetof(VTransform<double>, yx) == 16 && offsetof(VTransform<double>, yy) == 24 &&
              offsetof(VTransform<double>, dx) == 32 && offsetof(VTransform<double>, dy) == 40);
// Keeps these records copyable byte by byte; a copy constructor or destructor of their own would
// end that even with every offset unchanged.
static_assert(std::is_trivially_copyable_v<VRect<int32>> && std::is_trivially_copyable_v<VTransform<double>>);

static_assert(sizeof(ColorARGB) == 4 && sizeof(ColorSpaceDescriptor) == 4);
static_assert(sizeof(FontMetrics) == 40 && offsetof(FontMetrics, capHeight) == 24 &&
              offsetof(FontMetrics, maxCharWidth) == 32);

// The dash lengths come last and fill bytes 32 to 127, so they are stored inside the record and
// not behind a pointer.
static_assert(sizeof(LineStyle) == 128 && offsetof(LineStyle, join) == 4 && offsetof(LineStyle, miterLimit) == 8 &&
              offsetof(LineStyle, dashOffset) == 16 && offsetof(LineStyle, dashCount) == 24 &&
              offsetof(LineStyle, dashLengths) == 32);

// The matrix takes 48 bytes from offset 8, which puts context at 56; build follows at 64 and ends
// the record at 72.
static_assert(sizeof(OneTimePath) == 72 && offsetof(OneTimePath, matrix) == 8 &&
              offsetof(OneTimePath, context) == 56 && offsetof(OneTimePath, build) == 64);

// A size of 20 also rules out a member aligned to 8 bytes, which would round the record up to 24.
static_assert(sizeof(PixelDescription) == 20 && offsetof(PixelDescription, rowBytes) == 8 &&
              offsetof(PixelDescription, pixelFormat) == 12 && offsetof(PixelDescription, alphaFlag) == 16);
static_assert(sizeof(TextureDescription) == 32 && offsetof(TextureDescription, format) == 16 &&
              offsetof(TextureDescription, flags) == 20 && offsetof(TextureDescription, scaleX) == 24 &&
              offsetof(TextureDescription, scaleY) == 28);
static_assert(sizeof(PlaneData) == 32 && offsetof(PlaneData, rowPitch) == 8 && offsetof(PlaneData, data) == 16 &&
              offsetof(PlaneData, width) == 24 && offsetof(PlaneData, height) == 28);
static_assert(sizeof(DirectCompositionSurfaceDrawContext) == 16 &&
              offsetof(DirectCompositionSurfaceDrawContext, size) == 8);

// The values are separate bits, so they can be combined: fill with even-odd is 2 + 4 = 6.
static_assert(sizeof(DrawMode) == 1 && kDrawFrame == 1 && kDrawFill == 2 && kDrawEvenOdd == 4);
static_assert(sizeof(TextAlignment) == 4 && kAlignLeft == 1 && kAlignRight == 2 && kAlignTop == 4 &&
              kAlignBottom == 8);
static_assert(kPixelFormatARGB == 0 && kPixelFormatRGBA == 1 && kPixelFormatABGR == 2 && kPixelFormatBGRA == 3);
static_assert(kLockPremultiplied == 1 && kLockWrite == 2);
static_assert(kFontBold == 1 && kFontItalic == 2 && kFontUnderline == 16);
static_assert(kRecreateTarget == -42);

TEST(ValueRecords, defaults) {
  VTransform<double> identity;
  EXPECT_TRUE(identity.isIdentity());
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ((VTransform<double>{1, 0, 0, 1, 0, 0}), identity);
  // Only dx differs here, so a check of the four matrix factors alone would fail.
  EXPECT_FALSE((VTransform<double>{1, 0, 0, 1, 0.5, 0}).isIdentity());
  EXPECT_EQ((VRect<double>{0, 0, 0, 0}), VRect<double>());

  TextureDescription texture;
  EXPECT_EQ(1.0f, texture.scaleX);
  EXPECT_EQ(1.0f, texture.scaleY);

  OneTimePath path;
  EXPECT_TRUE(path.matrix.isIdentity());
  EXPECT_EQ(nullptr, path.build);
}

}  // namespace
}  // namespace Malvor
