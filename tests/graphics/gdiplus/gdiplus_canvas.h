// A GDI+ bitmap to draw on through the GDI+ factory, with its pixels read
// back after the device has ended.
#pragma once

#include "graphics/gdiplus/gdiplus_factory.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/graphicstypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Malvor {
namespace TestSupport {

class GdiPlusCanvas : public ::testing::Test {
 protected:
  static constexpr uint32 kWhite = 0xFFFFFFFF;
  static constexpr uint32 kBlack = 0xFF000000;
  static constexpr uint32 kRed = 0xFFFF0000;
  static constexpr uint32 kGreen = 0xFF00FF00;
  static constexpr uint32 kBlue = 0xFF0000FF;

  void SetUp() override {
    factory = Graphics::GdiPlusFactoryImpl::create();
    ASSERT_TRUE(factory);
  }

  // A new bitmap filled with colour.
  IPtr<Graphics::IBitmap> makeBitmap(int width, int height, uint32 colour) {
    IPtr<Graphics::IBitmap> bitmap(factory->getBitmapFactory()->createBitmap({double(width), double(height)}));
    EXPECT_TRUE(bitmap);
    if (!bitmap) return bitmap;
    IPtr<Graphics::IBitmapPixelAccessor> rows(bitmap->lockPixels(Graphics::kLockWrite));
    for (int y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<uint32*>(rows->getRow(uint32(y)));
      for (int x = 0; x < width; ++x) row[x] = colour;
    }
    return bitmap;
  }

  // Draws on a fresh white canvas and keeps its pixels.
  template <class Draw>
  void paint(int width, int height, Draw&& draw) {
    canvas = makeBitmap(width, height, kWhite);
    canvasWidth = width;
    canvasHeight = height;
    IPtr<Graphics::IDrawDevice> device(factory->createBitmapDrawDevice(canvas.get()));
    ASSERT_TRUE(device);
    draw(device.get());
  }

  uint32 pixel(int x, int y) {
    IPtr<Graphics::IBitmapPixelAccessor> rows(canvas->lockPixels(0));
    if (!rows || x < 0 || y < 0 || x >= canvasWidth || y >= canvasHeight) return 0;
    uint32 v;
    std::memcpy(&v, rows->getRow(uint32(y)) + 4 * x, 4);
    return v;
  }

  // Every pixel of the canvas, row by row.
  std::vector<uint32> canvasPixels() {
    std::vector<uint32> pixels;
    for (int y = 0; y < canvasHeight; ++y)
      for (int x = 0; x < canvasWidth; ++x) pixels.push_back(pixel(x, y));
    return pixels;
  }

  // The row (or column) as a string of '#' for pixels that are not white.
  std::string row(int y) {
    std::string s;
    for (int x = 0; x < canvasWidth; ++x) s += pixel(x, y) == kWhite ? '.' : '#';
    return s;
  }
  std::string column(int x) {
    std::string s;
    for (int y = 0; y < canvasHeight; ++y) s += pixel(x, y) == kWhite ? '.' : '#';
    return s;
  }

  IPtr<Graphics::IFactory2> factory;
  IPtr<Graphics::IBitmap> canvas;
  int canvasWidth = 0;
  int canvasHeight = 0;
};

}  // namespace TestSupport
}  // namespace Malvor
