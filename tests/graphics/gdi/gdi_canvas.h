// GDI bitmaps to draw on through the GDI factory, and a plain DIB section
// on a memory DC for the devices that draw on a caller's DC; pixels are read
// back as stored (premultiplied B, G, R, A packed little-endian).
#pragma once

#include "graphics/gdi/gdi_factory.h"
#include "graphics/gdi/igdi_bitmap.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/graphicstypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Malvor {
namespace TestSupport {

// A 32-bit top-down DIB section selected into a memory DC.
class DibCanvas {
 public:
  DibCanvas(int width, int height, uint32 fill) : width(width), height(height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    dc = CreateCompatibleDC(nullptr);
    dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    previous = SelectObject(dc, dib);
    auto* p = static_cast<uint32*>(bits);
    for (int i = 0; i < width * height; ++i) p[i] = fill;
  }
  ~DibCanvas() {
    SelectObject(dc, previous);
    DeleteObject(dib);
    DeleteDC(dc);
  }
  DibCanvas(const DibCanvas&) = delete;
  DibCanvas& operator=(const DibCanvas&) = delete;

  // The colour without alpha (GDI writes none).
  uint32 rgb(int x, int y) const {
    GdiFlush();
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xDEADBEEF;
    return static_cast<const uint32*>(bits)[y * width + x] & 0x00FFFFFF;
  }
  // '#' where the colour differs from background.
  std::string row(int y, uint32 background) const {
    std::string s;
    for (int x = 0; x < width; ++x) s += rgb(x, y) == (background & 0x00FFFFFF) ? '.' : '#';
    return s;
  }

  int width, height;
  HDC dc;
  HBITMAP dib;
  HGDIOBJ previous;
  void* bits = nullptr;
};

class GdiCanvas : public ::testing::Test {
 protected:
  static constexpr uint32 kWhite = 0xFFFFFFFF;
  static constexpr uint32 kBlack = 0xFF000000;
  static constexpr uint32 kRed = 0xFFFF0000;
  static constexpr uint32 kBlue = 0xFF0000FF;
  // What GDI stores for opaque black on a bitmap device, once repaired.
  static constexpr uint32 kGdiBlack = 0xFF000001;

  void SetUp() override {
    factory = Graphics::GdiFactoryImpl::create();
    ASSERT_TRUE(factory);
  }

  // A new GDI bitmap filled with colour (straight ARGB, stored premultiplied).
  IPtr<Graphics::IGdiBitmap> makeBitmap(int width, int height, uint32 colour) {
    IPtr<Graphics::IBitmap> made(factory->getBitmapFactory()->createBitmap({double(width), double(height)}));
    IPtr<Graphics::IGdiBitmap> bitmap = QueryPtr<Graphics::IGdiBitmap>(made);
    EXPECT_TRUE(bitmap);
    if (bitmap) bitmap->fill(colour);
    return bitmap;
  }

  // Draws on a fresh canvas of that colour through a bitmap device, which
  // ends before this returns.
  template <class Draw>
  void paint(int width, int height, uint32 colour, Draw&& draw) {
    canvas = makeBitmap(width, height, colour);
    ASSERT_TRUE(canvas);
    IPtr<Graphics::IDrawDevice> device(factory->createBitmapDrawDevice(canvas.get()));
    ASSERT_TRUE(device);
    draw(device.get());
  }
  template <class Draw>
  void paint(int width, int height, Draw&& draw) {
    paint(width, height, kWhite, draw);
  }

  uint32 pixel(int x, int y) {
    IPtr<Graphics::IBitmapPixelAccessor> rows(canvas->lockPixels(Graphics::kLockPremultiplied));
    Geometry::VSize<double> size = canvas->getSize();
    if (!rows || x < 0 || y < 0 || x >= int(size.width) || y >= int(size.height)) return 0xDEADBEEF;
    uint32 v;
    std::memcpy(&v, rows->getRow(uint32(y)) + 4 * x, 4);
    return v;
  }

  // The row as a string of '#' for pixels that differ from background.
  std::string row(int y, uint32 background = kWhite) {
    std::string s;
    for (int x = 0; x < int(canvas->getSize().width); ++x) s += pixel(x, y) == background ? '.' : '#';
    return s;
  }
  std::string column(int x, uint32 background = kWhite) {
    std::string s;
    for (int y = 0; y < int(canvas->getSize().height); ++y) s += pixel(x, y) == background ? '.' : '#';
    return s;
  }

  Graphics::IFactoryWin* win() {
    winPart = QueryPtr<Graphics::IFactoryWin>(factory);
    return winPart.get();
  }

  IPtr<Graphics::IFactory2> factory;
  IPtr<Graphics::IGdiBitmap> canvas;
  IPtr<Graphics::IFactoryWin> winPart;
};

}  // namespace TestSupport
}  // namespace Malvor
