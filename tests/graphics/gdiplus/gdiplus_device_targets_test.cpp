/*
 * Checks where devices on a device context, a window or a bitmap put their pixels, whom they let
 * go of at the end, and how the back buffer is lent out. The drawing tests ask the fixture's
 * factory for a device, draw, let the device go and only then read the DIB's memory. The back
 * buffer test takes and returns holders in a fixed order, since each step depends on which of them
 * still hold a buffer.
 */
#include "graphics/gdiplus/gdiplus_back_buffer.h"
#include "graphics/gdiplus/gdiplus_factory.h"
#include "graphics/gdiplus/igdiplus_bitmap.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/drawdevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

// A white 32-bit DIB section selected into a memory DC.
class DibCanvas {
 public:
  DibCanvas(int width, int height) : width(width), height(height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // The negative height makes the rows run from the top down, so pixel() finds row y at y *
    // width without turning the image over.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    dc = CreateCompatibleDC(nullptr);
    dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The bitmap the DC came with is kept: the destructor must select it back before the DIB can
    // be deleted.
    previous = SelectObject(dc, dib);
    std::memset(bits, 0xFF, size_t(width) * size_t(height) * 4);
  }
  ~DibCanvas() {
    SelectObject(dc, previous);
    DeleteObject(dib);
    DeleteDC(dc);
  }
  uint32 pixel(int x, int y) const {
    // GDI may still hold drawing calls in a batch; they must be carried out before the memory is
    // read directly.
    GdiFlush();
    // GDI does not keep the alpha byte meaningful, so it is forced to opaque and comparisons are
    // about colour alone.
    return static_cast<const uint32*>(bits)[y * width + x] | 0xFF000000;
  }
  std::string row(int y) const {
    std::string s;
    for (int x = 0; x < width; ++x) s += pixel(x, y) == 0xFFFFFFFF ? '.' : '#';
    return s;
  }

  int width, height;
  HDC dc;
  HBITMAP dib;
  HGDIOBJ previous;
  // Belongs to the DIB section and is gone once dib is deleted.
  void* bits = nullptr;
};

class GdiPlusTargets : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = GdiPlusFactoryImpl::create();
    ASSERT_TRUE(factory);
    win = QueryPtr<IFactoryWin>(factory.get());
    ASSERT_TRUE(win);
  }
  IPtr<IFactory2> factory;
  IPtr<IFactoryWin> win;
};

}  // namespace

TEST_F(GdiPlusTargets, DeviceContextDeviceDrawsOverItsRectangleOnly) {
  DibCanvas canvas(40, 8);
  {
    // The origin is floored to (10, 2), so 20 by 4 covers columns 10 to 29 and rows 2 to 5. The
    // scope ends the device before the canvas is read.
    IPtr<IDrawDevice> device(win->createDrawDeviceHDC(canvas.dc, {10.7, 2.9, 20, 4}, 0));
    ASSERT_TRUE(device);
    device->setClip({-100, -100, 400, 400});  // cannot reach past the rectangle
    device->drawRect({-50, -50, 200, 200}, kDrawFill);
    device->setBrushColor(0xFFFF0000);
    device->drawRect({0, 0, 2, 1}, kDrawFill);  // user space starts at (10, 2)
  }
  EXPECT_EQ("........................................", canvas.row(1));
  EXPECT_EQ("..........####################..........", canvas.row(2));
  EXPECT_EQ("..........####################..........", canvas.row(5));
  EXPECT_EQ("........................................", canvas.row(6));
  EXPECT_EQ(0xFFFF0000, canvas.pixel(10, 2));
  EXPECT_EQ(0xFFFF0000, canvas.pixel(11, 2));
  EXPECT_EQ(0xFF000000, canvas.pixel(12, 2));
}

TEST_F(GdiPlusTargets, DeviceContextDeviceWithoutAreaCoversTheWholeContext) {
  DibCanvas canvas(16, 4);
  {
    // An empty rectangle stands for the whole context, with user space starting at its corner: the
    // square at (1, 1) inks columns 1 and 2.
    IPtr<IDrawDevice> device(win->createDrawDeviceHDC(canvas.dc, {}, 0));
    ASSERT_TRUE(device);
    device->drawRect({1, 1, 2, 2}, kDrawFill);
  }
  EXPECT_EQ(".##.............", canvas.row(1));
  EXPECT_EQ(nullptr, win->createDrawDeviceHDC(nullptr, {0, 0, 4, 4}, 0));
}

// As on the GDI back end: no window, no device (not one on the screen).
TEST_F(GdiPlusTargets, ANullWindowGivesNoDevice) {
  EXPECT_EQ(nullptr, win->createDrawDeviceHWND(nullptr, {0, 0, 10, 10}));
  EXPECT_EQ(nullptr, win->createDrawDeviceHWND(nullptr, {}));
}

TEST_F(GdiPlusTargets, OwnedDeviceContextIsDeletedAtTheEnd) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(nullptr, dc);
  // The last argument 1 hands the DC over to the device. The other tests pass 0, because DibCanvas
  // deletes its own.
  IPtr<IDrawDevice> device(win->createDrawDeviceHDC(dc, {0, 0, 4, 4}, 1));
  ASSERT_TRUE(device);
  EXPECT_NE(0u, GetObjectType(dc));
  device.reset();
  // GetObjectType answers 0 for a handle that is no longer valid, which shows the deletion without
  // drawing.
  EXPECT_EQ(0u, GetObjectType(dc));
}

TEST_F(GdiPlusTargets, BitmapDevicesOnlyForGdiPlusBitmaps) {
  EXPECT_EQ(nullptr, factory->createBitmapDrawDevice(nullptr));
  IPtr<IBitmap> bitmap(factory->getBitmapFactory()->createBitmap({4, 4}));
  ASSERT_TRUE(bitmap);
  IPtr<IDrawDevice> device(factory->createBitmapDrawDevice(bitmap.get()));
  ASSERT_TRUE(device);
  // The device keeps its bitmap while it draws on it.
  IBitmap* raw = bitmap.get();
  bitmap.reset();
  device->drawRect({0, 0, 4, 4}, kDrawFill);
  // One reference is the device's and one is this addRef. raw may be used only while the device
  // lives.
  EXPECT_EQ(2u, raw->addRef());
  raw->release();
  device.reset();
}

TEST_F(GdiPlusTargets, SharedBackBufferIsLentToOneDeviceAtATime) {
  IPtr<IBitmap> bitmap(factory->getBitmapFactory()->createBitmap({4, 4}));
  IPtr<IDrawDevice> device(factory->createBitmapDrawDevice(bitmap.get()));
  ASSERT_TRUE(device);
  Gdiplus::GpGraphics* graphics = nullptr;
  GdiPlusNativeBitmap* native = QueryPtr<IGdiPlusBitmap>(bitmap.get())->getGdiplusBitmap();
  ASSERT_EQ(Gdiplus::Ok, Gdiplus::DllExports::GdipGetImageGraphicsContext(native->image(), &graphics));

  GdiPlusBackBufferHolder first = acquireGdiPlusBackBuffer(100, 100, graphics);
  ASSERT_TRUE(first);
  GdiPlusBackBufferHolder second = acquireGdiPlusBackBuffer(100, 100, graphics);
  ASSERT_TRUE(second);
  EXPECT_NE(first.get(), second.get());  // the first is in use: a buffer of its own
  // Remembered just to compare addresses after the holder has gone back.
  GdiPlusNativeBitmap* shared = first.get();
  first.reset();
  second.reset();
  GdiPlusBackBufferHolder third = acquireGdiPlusBackBuffer(100, 100, graphics);
  EXPECT_EQ(shared, third.get());  // free again: the shared one

  // A factory ending lets go of the shared buffer; its holder keeps it.
  releaseSharedGdiPlusBackBuffer();
  UINT width = 0;
  EXPECT_EQ(Gdiplus::Ok, Gdiplus::DllExports::GdipGetImageWidth(third->image(), &width));
  // At least 100, not exactly: a buffer may be wider than was asked for.
  EXPECT_GE(width, 100u);
  GdiPlusBackBufferHolder fourth = acquireGdiPlusBackBuffer(100, 100, graphics);
  EXPECT_NE(third.get(), fourth.get());

  // Too small for a device reaching further: replaced when free.
  fourth.reset();
  // Wider than the whole virtual screen, for example 1970 on a screen of 1920, so that a buffer as
  // wide as the screen cannot do.
  const int32 farRight = GetSystemMetrics(SM_CXVIRTUALSCREEN) + 50;
  GdiPlusBackBufferHolder larger = acquireGdiPlusBackBuffer(farRight, 10, graphics);
  ASSERT_TRUE(larger);
  Gdiplus::DllExports::GdipGetImageWidth(larger->image(), &width);
  EXPECT_EQ(UINT(farRight), width);
  larger.reset();
  GdiPlusBackBufferHolder again = acquireGdiPlusBackBuffer(10, 10, graphics);
  Gdiplus::DllExports::GdipGetImageWidth(again->image(), &width);
  // A small request gets the wide buffer again: it is not shrunk.
  EXPECT_EQ(UINT(farRight), width);
  again.reset();
  third.reset();
  releaseSharedGdiPlusBackBuffer();
  Gdiplus::DllExports::GdipDeleteGraphics(graphics);
}
