/*
 * Implements a fixture that lets Direct2D drawing be checked pixel by pixel. Drawing goes through
 * a recording render target into a DC render target, which is bound to a memory DC whose selected
 * bitmap exposes its bits as plain memory. SetUp makes both factories and fills the surface with
 * the background; beginRecordedDevice then returns a device already inside a pass. The pixels are
 * meant to be read after the test has ended that pass.
 */
#include "tests/graphics/d2d/draw_device_fixture.h"

#include "graphics/interfaces/drawlith.h"
#include "platform/com_adopt.h"

#include <cstring>

namespace Malvor {
namespace TestSupport {

DibSurface::DibSurface(int width, int height) : width(width), height(height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* memory = nullptr;
  memoryDC = CreateCompatibleDC(nullptr);
  bitmap = CreateDIBSection(memoryDC, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
  bits = static_cast<uint32*>(memory);
  // The bitmap that was selected before is kept because the destructor has to put it back.
  previous = SelectObject(memoryDC, bitmap);
  fill(0);
}

DibSurface::~DibSurface() {
  // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back in
  // first.
  SelectObject(memoryDC, previous);
  DeleteObject(bitmap);
  DeleteDC(memoryDC);
}

void DibSurface::fill(uint32 color) {
  // GDI may batch its calls, so pending drawing has to land before the bits are touched directly.
  GdiFlush();
  for (int i = 0; i < width * height; ++i) bits[i] = color;
}

int DibSurface::count(uint32 color, int left, int top, int right, int bottom) const {
  GdiFlush();
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) n += pixel(x, y) == color;
  return n;
}

bool DibSurface::samePixels(const DibSurface& other) const {
  GdiFlush();
  // The sizes are compared first, which keeps memcmp from running past the end of the smaller
  // bitmap.
  return width == other.width && height == other.height &&
         std::memcmp(bits, other.bits, size_t(width) * size_t(height) * 4) == 0;
}

void D2DDrawDeviceTest::SetUp() {
  ASSERT_EQ(S_OK, D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory), nullptr,
                                    reinterpret_cast<void**>(d2dFactory.GetAddressOf())));
  factory = static_cast<Graphics::IFactoryWin*>(
      createGraphicsFactory2(fuidData(Graphics::IFactoryWin::iid), "D2D"));
  ASSERT_NE(nullptr, factory);
  surface.fill(kBackground);
}

void D2DDrawDeviceTest::TearDown() {
  recording.Reset();
  // The fixture owns one reference, so any object that still holds the factory at this point makes
  // the test fail.
  if (factory) EXPECT_EQ(0u, factory->release());
}

Graphics::IPermanentDrawDevice* D2DDrawDeviceTest::beginRecordedDevice(DibSurface* target) {
  DibSurface& s = target ? *target : surface;
  D2D1_RENDER_TARGET_PROPERTIES properties{};
  properties.pixelFormat.format = DXGI_FORMAT_B8G8R8A8_UNORM;
  properties.pixelFormat.alphaMode = D2D1_ALPHA_MODE_PREMULTIPLIED;
  Microsoft::WRL::ComPtr<ID2D1DCRenderTarget> dcTarget;
  if (FAILED(d2dFactory->CreateDCRenderTarget(&properties, &dcTarget))) return nullptr;
  RECT area{0, 0, s.width, s.height};
  if (FAILED(dcTarget->BindDC(s.dc(), &area))) return nullptr;
  recording = adoptCom(new RecordingRenderTarget(dcTarget.Get()));
  auto* device = static_cast<Graphics::IPermanentDrawDevice*>(
      Graphics::D2DDrawDevice::createForRenderTarget(recording.Get()));
  if (!device) return nullptr;
  device->beginDraw();
  // The target's own pixels replace the context's at the end of the pass:
  // start them as the background, behind the recording's back.
  const D2D1_COLOR_F background{0.0f, 1.0f, 0.0f, 1.0f};
  // Direct2D accepts Clear only inside a pass, hence after beginDraw. The colour (0, 1, 0, 1) is
  // the same green as kBackground, 0xff00ff00.
  dcTarget->Clear(&background);
  return device;
}

}  // namespace TestSupport
}  // namespace Malvor
