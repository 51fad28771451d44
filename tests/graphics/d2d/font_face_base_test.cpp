/*
 * Pins down how the font-face base measures text and what it remembers. A measuring device is
 * asked first; without one the face supplies its own width and metrics. Text extents go into a
 * cache of 100 entries that drops the least recently used, and the metrics are kept once, both per
 * face and not per device. The counting fakes record how often each side is asked, so a counter
 * that stands still means the answer came from the cache.
 */
#include "graphics/d2d/font_face_base.h"

// The GDI back end builds its faces on this base: it must not bring in
// DirectWrite.
#ifdef __dwrite_h__
#error "the font-face base includes DirectWrite"
#endif

#include "tests/graphics/d2d/measuring_fakes.h"
#include "tests/support/vtable_call.h"

#include <gtest/gtest.h>

#include <string>

namespace Malvor {
namespace {

using namespace Graphics;
using TestSupport::CountingDrawDevice;
using TestSupport::CountingFontFace;

using Rect = Geometry::VRect<double>;

Rect extentOf(IFontFace* face, IDrawDevice* device, const char16* text) {
  // The rectangle starts at -1, so a 0 in the result shows that the call wrote it.
  Rect r{-1, -1, -1, -1};
  EXPECT_EQ(face->getStringExtentOnDevice(device, text, &r), S_OK);
  return r;
}

std::wstring textNumber(int i) { return L"text " + std::to_wstring(i); }

TEST(FontFaceBase, TheHundredAndFirstTextEvictsTheLeastRecentlyUsed) {
  IPtr<CountingFontFace> face(new CountingFontFace());
  IPtr<CountingDrawDevice> device(new CountingDrawDevice(true));
  // This fills the cache exactly to its limit, with text 0 as the oldest entry.
  for (int i = 0; i < 100; ++i) extentOf(face.get(), device.get(), textNumber(i).c_str());
  EXPECT_EQ(device->extentCalls, 100);

  extentOf(face.get(), device.get(), textNumber(99).c_str());
  EXPECT_EQ(device->extentCalls, 100) << "a cached text is not measured again";

  // The cache is full, so this text pushes out text 0.
  extentOf(face.get(), device.get(), L"the 101st");
  EXPECT_EQ(device->extentCalls, 101);
  // Text 1 has to be asked for before text 0: measuring text 0 again needs a place, and that would
  // push out text 1 if it were still the oldest.
  extentOf(face.get(), device.get(), textNumber(1).c_str());
  EXPECT_EQ(device->extentCalls, 101) << "only the oldest text went";
  extentOf(face.get(), device.get(), textNumber(0).c_str());
  EXPECT_EQ(device->extentCalls, 102) << "the oldest text was evicted";
}

TEST(FontFaceBase, AHitMakesATextTheMostRecentlyUsed) {
  IPtr<CountingFontFace> face(new CountingFontFace());
  IPtr<CountingDrawDevice> device(new CountingDrawDevice(true));
  for (int i = 0; i < 100; ++i) extentOf(face.get(), device.get(), textNumber(i).c_str());
  extentOf(face.get(), device.get(), textNumber(0).c_str());  // refreshes text 0
  extentOf(face.get(), device.get(), L"new text");            // evicts text 1 instead
  // 100 first measurements and one for the new text; the refresh of text 0 added none.
  ASSERT_EQ(device->extentCalls, 101);

  extentOf(face.get(), device.get(), textNumber(0).c_str());
  EXPECT_EQ(device->extentCalls, 101);
  extentOf(face.get(), device.get(), textNumber(1).c_str());
  EXPECT_EQ(device->extentCalls, 102);
}

TEST(FontFaceBase, ADeviceExtentIsTakenAsItIs) {
  IPtr<CountingFontFace> face(new CountingFontFace());
  IPtr<CountingDrawDevice> device(new CountingDrawDevice(true));
  // The device fake counts 10 per character, so three characters are 30 wide; the height of 20 is
  // also the device's.
  EXPECT_EQ(extentOf(face.get(), device.get(), L"abc"), (Rect{0, 0, 30, 20}));
  EXPECT_EQ(face->widthCalls, 0);
  EXPECT_EQ(face->metricsCalls, 0);
}

TEST(FontFaceBase, ANullOrNonMeasuringDeviceLeavesTheMeasuringToTheFace) {
  struct Case {
    bool withDevice;
  };
  for (Case c : {Case{false}, Case{true}}) {
    IPtr<CountingFontFace> face(new CountingFontFace());
    IPtr<CountingDrawDevice> device(new CountingDrawDevice(false));
    IDrawDevice* used = c.withDevice ? device.get() : nullptr;
    // The face fake counts 6 per character, so four are 24 wide, and the height is its ascent 8
    // plus descent 2.
    EXPECT_EQ(extentOf(face.get(), used, L"abcd"), (Rect{0, 0, 24, 10})) << c.withDevice;
    EXPECT_EQ(face->widthCalls, 1);
    EXPECT_EQ(face->metricsCalls, 1);
    double width = 0;
    // The width of a text whose extent is cached comes from that entry, so the face is not asked a
    // second time.
    EXPECT_EQ(face->getStringWidthOnDevice(used, L"abcd", &width), S_OK);
    EXPECT_EQ(width, 24);
    EXPECT_EQ(face->widthCalls, 1);
  }
}

TEST(FontFaceBase, MetricsFilledByTheExtentFallbackAreNotAskedForAgain) {
  IPtr<CountingFontFace> face(new CountingFontFace());
  IPtr<CountingDrawDevice> notMeasuring(new CountingDrawDevice(false));
  // The fallback needs ascent and descent for the height, so it fills the kept metrics as a side
  // effect.
  extentOf(face.get(), notMeasuring.get(), L"x");
  IPtr<CountingDrawDevice> measuring(new CountingDrawDevice(true));
  FontMetrics m;
  EXPECT_EQ(face->getFontMetricsOnDevice(measuring.get(), &m), S_OK);
  // The measuring device comes too late: the values below are the face's 8, 2 and 12.
  EXPECT_EQ(measuring->metricsCalls, 0);
  EXPECT_EQ(m.ascent, 8);
  EXPECT_EQ(m.descent, 2);
  EXPECT_EQ(m.maxCharWidth, 12);
  EXPECT_EQ(face->metricsCalls, 1);
}

TEST(FontFaceBase, MetricsComeFromTheDeviceOnceAndAreKept) {
  IPtr<CountingFontFace> face(new CountingFontFace());
  IPtr<CountingDrawDevice> device(new CountingDrawDevice(true));
  FontMetrics m;
  EXPECT_EQ(face->getFontMetricsOnDevice(device.get(), &m), S_OK);
  // With no device this call would fall to the face, but the record kept from the first call
  // answers it.
  EXPECT_EQ(face->getFontMetricsOnDevice(nullptr, &m), S_OK);
  EXPECT_EQ(device->metricsCalls, 1);
  EXPECT_EQ(face->metricsCalls, 0);
  // The device's ascent is 7 and the face's is 8, so the value itself shows the source.
  EXPECT_EQ(m.ascent, 7);
  EXPECT_EQ(m.capHeight, 5);
}

TEST(FontFaceBase, TheKeyIsACopyOfTheCallersText) {
  IPtr<CountingFontFace> face(new CountingFontFace());
  IPtr<CountingDrawDevice> device(new CountingDrawDevice(true));
  char16 buffer[] = L"hello";
  extentOf(face.get(), device.get(), buffer);
  // If the cache kept only the pointer, its key would now read "jello" too and the next call would
  // wrongly hit.
  buffer[0] = L'j';
  extentOf(face.get(), device.get(), buffer);
  EXPECT_EQ(device->extentCalls, 2);
  extentOf(face.get(), device.get(), L"hello");
  EXPECT_EQ(device->extentCalls, 2);
}

TEST(FontFaceBase, OneFaceMeasuredOnTwoDevicesSharesOneCache) {
  IPtr<CountingFontFace> face(new CountingFontFace());
  IPtr<CountingDrawDevice> first(new CountingDrawDevice(true, 10));
  IPtr<CountingDrawDevice> second(new CountingDrawDevice(true, 50));
  EXPECT_EQ(extentOf(face.get(), first.get(), L"ab").width, 20);
  // The second device would give 2 * 50 = 100; the 20 is the first device's extent from the cache.
  EXPECT_EQ(extentOf(face.get(), second.get(), L"ab").width, 20);
  EXPECT_EQ(second->extentCalls, 0);
}

TEST(FontFaceBase, AFailedOwnWidthMeasuresAsZero) {
  IPtr<CountingFontFace> face(new CountingFontFace());
  face->widthFails = true;
  // The failure is not passed on: extentOf still expects S_OK, and the height remains 10.
  EXPECT_EQ(extentOf(face.get(), nullptr, L"abc"), (Rect{0, 0, 0, 10}));
}

TEST(FontFaceBase, NullPointersAreRefused) {
  IPtr<CountingFontFace> face(new CountingFontFace());
  Rect r;
  double width = 0;
  EXPECT_EQ(face->getFontMetricsOnDevice(nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(face->getStringExtentOnDevice(nullptr, nullptr, &r), E_INVALIDARG);
  EXPECT_EQ(face->getStringExtentOnDevice(nullptr, L"a", nullptr), E_INVALIDARG);
  EXPECT_EQ(face->getStringWidthOnDevice(nullptr, L"a", nullptr), E_INVALIDARG);
  EXPECT_EQ(face->getStringWidthOnDevice(nullptr, nullptr, &width), E_INVALIDARG);
  EXPECT_EQ(face->widthCalls, 0);
}

TEST(FontFaceBase, TheFontTakenOverIsReleasedWithTheFace) {
  IPtr<CountingFontFace> font(new CountingFontFace());
  // The face takes over a reference without adding one, so the test adds the one that the face
  // will release. The count goes from 1 to 2 here and back to 1 when the face dies.
  font->addRef();
  {
    IPtr<CountingFontFace> face(new CountingFontFace(font.get()));
    EXPECT_EQ(font->referenceCount(), 2);
  }
  EXPECT_EQ(font->referenceCount(), 1);
}

TEST(FontFaceBase, MeasuringFromTheHostsSideBySlotNumber) {
  IPtr<CountingFontFace> face(new CountingFontFace());
  IFontFace* asHostSeesIt = face.get();
  Rect r;
  // The call goes through slot 9 of the virtual table, as a host's would. Adding or moving a
  // virtual method ahead of it would break this even though the C++ callers still compile.
  EXPECT_EQ((TestSupport::callSlot<ResultCode>(asHostSeesIt, 9, static_cast<IDrawDevice*>(nullptr), L"ab", &r)),
            S_OK);
  EXPECT_EQ(r, (Rect{0, 0, 12, 10}));
}

}  // namespace
}  // namespace Malvor
