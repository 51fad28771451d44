// Direct2D copies of a bitmap made for devices whose target has a Direct2D
// device of its own: the copy goes with the device, so neither the dead
// device nor a later one that the system puts at the same address keeps or
// is handed it.
#include "graphics/d2d/d2d_native_interfaces.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/factory.h"

#include <gtest/gtest.h>
#include <wrl/client.h>

#include <functional>

using namespace Malvor;
using namespace Malvor::Graphics;
using Microsoft::WRL::ComPtr;

namespace {

// A memory DC with an 8 x 8 DIB selected.
class MemoryDC {
 public:
  MemoryDC() : dc(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 8;
    info.bmiHeader.biHeight = -8;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~MemoryDC() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;

 private:
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
};

class DeviceBitmapCopiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = IPtr<IFactory2>(static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), "D2D")));
    ASSERT_TRUE(factory);
    ext = QueryPtr<IFactoryDirect2DExt>(factory);
    win = QueryPtr<IFactoryWin>(factory);
    direct2D = QueryPtr<IFactoryDirect2D>(factory);
    ASSERT_TRUE(ext && win && direct2D);
    source = IPtr<IBitmap>(factory->getBitmapFactory()->createBitmap({4, 4}));
    target = IPtr<IBitmap>(factory->getBitmapFactory()->createBitmap({8, 8}));
    native = QueryPtr<ID2DBitmap>(source);
    ASSERT_TRUE(native && target);
  }

  // Draws the source on the device and hands back the Direct2D device and
  // the copy the source keeps for it (a reference of the test's own).
  void drawSource(IDrawDevice* device, ID2D1Device*& d2dDevice, ComPtr<ID2D1Bitmap>& copy) {
    QueryPtr<ID2DDrawDevice> d2d(device);
    ASSERT_TRUE(d2d);
    d2dDevice = d2d->getD2DDevice();
    ASSERT_NE(d2dDevice, nullptr);
    // A window device draws between the owner's begin and end; the others
    // are drawing already and take both as no-ops.
    QueryPtr<IPermanentDrawDevice> permanent(device);
    ASSERT_TRUE(permanent);
    permanent->beginDraw();
    EXPECT_EQ(device->drawBitmap(source.get(), {0, 0, 4, 4}, {0, 0}, 1.0), S_OK);
    permanent->endDraw();
    // The copy made by the draw: asked again, the source answers the same.
    copy = native->getD2DBitmap(d2d->getRenderTarget(), d2dDevice);
  }

  IPtr<IFactory2> factory;
  IPtr<IFactoryDirect2DExt> ext;
  IPtr<IFactoryWin> win;
  IPtr<IFactoryDirect2D> direct2D;
  IPtr<IBitmap> source, target;
  IPtr<ID2DBitmap> native;
};

TEST_F(DeviceBitmapCopiesTest, DevicesWithADirect2DDeviceOfTheirOwnTakeTheirCopiesAlong) {
  MemoryDC memory;
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  struct Case {
    const char* what;
    std::function<IDrawDevice*()> make;
  };
  const Case cases[] = {
      {"software bitmap device", [&] { return ext->createBitmapDrawDeviceExt(target.get(), true); }},
      {"GDI-interop bitmap device", [&] { return direct2D->createGDIInterOpDrawDevice(target.get()); }},
      {"device-context device", [&] { return win->createDrawDeviceHDC(memory.dc, {0, 0, 8, 8}, 0); }},
      {"offscreen device-context device", [&] { return win->createDrawDeviceHDC(memory.dc, {0, 0, 8, 8}, 2); }},
      {"window device", [&]() -> IDrawDevice* { return win->createPermanentDrawDeviceHWND(window); }},
  };
  for (const Case& c : cases) {
    IDrawDevice* device = c.make();
    ASSERT_NE(device, nullptr) << c.what;
    ID2D1Device* d2dDevice = nullptr;
    ComPtr<ID2D1Bitmap> copy;
    drawSource(device, d2dDevice, copy);
    ASSERT_TRUE(copy) << c.what;
    EXPECT_EQ(device->release(), 0u) << c.what;
    // The source let go of the copy: the test holds the last reference.
    EXPECT_EQ(copy.Reset(), 0u) << c.what;
  }
  DestroyWindow(window);
}

TEST_F(DeviceBitmapCopiesTest, ALaterDeviceAtADeadOnesAddressFindsNoCopyWaiting) {
  // The system tends to give a new software device the address of the one
  // just released; none of them may find a copy there.
  int reused = 0;
  ID2D1Device* previous = nullptr;
  for (int i = 0; i < 20; ++i) {
    IPtr<IDrawDevice> device(ext->createBitmapDrawDeviceExt(target.get(), true));
    ASSERT_TRUE(device);
    QueryPtr<ID2DDrawDevice> d2d(device);
    ID2D1Device* d2dDevice = d2d->getD2DDevice();
    if (d2dDevice == previous) ++reused;
    EXPECT_EQ(native->forgetDevice(d2dDevice), 0) << "device " << i << (d2dDevice == previous ? " (reused)" : "");
    EXPECT_EQ(device->drawBitmap(source.get(), {0, 0, 4, 4}, {0, 0}, 1.0), S_OK);
    previous = d2dDevice;
  }
  RecordProperty("reusedAddresses", reused);
}

}  // namespace
