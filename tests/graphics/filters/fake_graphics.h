// A bitmap, bitmap factory and graphics factory of the tests' own, holding
// exact pixel buffers, so the filters can be checked without any back end.
#pragma once

#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/factory.h"

#include <cstdint>
#include <vector>

namespace Malvor {
namespace TestSupport {

// Live fake objects of every kind; each test checks it returns to zero.
extern int liveFakeObjects;

class FakeBitmap : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<Graphics::IBitmap>> {
 public:
  // Pixels 0xAARRGGBB, row by row; stored in memory in the given pixel
  // format with rowPixels pixels per row (at least width).
  FakeBitmap(int32 width, int32 height, Graphics::PixelFormat pixelFormat = Graphics::kPixelFormatBGRA,
             int32 rowPixels = 0);
  FakeBitmap(int32 width, int32 height, const std::vector<uint32>& argb);
  ~FakeBitmap() override;

  Geometry::VSize<double>* getSize(Geometry::VSize<double>* result) override;
  using Graphics::IBitmap::getSize;
  Graphics::IBitmapPixelAccessor* lockPixels(uint32 mode) override;

  uint32 pixel(int32 x, int32 y) const;
  void setPixel(int32 x, int32 y, uint32 argb);
  std::vector<uint32> pixels() const;

  // The modes of every lock asked for, in order.
  std::vector<uint32> lockModes;
  // Lock requests fail while set.
  bool refuseLocks = false;
  // The size reported (defaults to the pixel size).
  Geometry::VSize<double> reportedSize;
  int32 openLocks = 0;

  int32 width, height, format, rowPixels;
  std::vector<uint8> bytes;
};

class FakeBitmapFactory
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<Graphics::IBitmapFactory>> {
 public:
  FakeBitmapFactory();
  ~FakeBitmapFactory() override;
  Graphics::IBitmap* createBitmapFromFile(FUnknown*) override { return nullptr; }
  Graphics::IBitmap* createBitmapFromStream(IBStream*) override { return nullptr; }
  Graphics::IBitmap* createBitmap(const Geometry::VSize<double>& size) override;
  ResultCode getCodecs(Graphics::IObjectList*) override { return E_NOTIMPL; }

  // Pixel format of the bitmaps it makes, and the value their pixels start
  // with (so that pixels a filter leaves alone can be told apart).
  int32 pixelFormat = Graphics::kPixelFormatBGRA;
  uint32 initialPixel = 0;
  bool refuse = false;
  int32 created = 0;
  FakeBitmap* last = nullptr;  // borrowed: the last bitmap made
};

class FakeGraphicsFactory
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<Graphics::IFactory2>,
                                          Indirectly<Graphics::IFactory>> {
 public:
  FakeGraphicsFactory();
  ~FakeGraphicsFactory() override;
  Graphics::IBitmapFactory* getBitmapFactory() override { return bitmaps; }
  Graphics::IBitmapFilterFactory* getBitmapFilterFactory() override { return nullptr; }
  Graphics::IFontCollection* getFontCollection() override { return nullptr; }
  Graphics::IGraphicsPath* createGraphicsPath() override { return nullptr; }
  Graphics::IDrawDevice* createBitmapDrawDevice(Graphics::IBitmap*) override { return nullptr; }
  Graphics::IGradient* createGradient(uint32, const Graphics::ColorARGB*, const double*) override { return nullptr; }
  Graphics::IGraphicsPath* createTextPath(const char16*, Graphics::IFontFace*) override { return nullptr; }
  Graphics::IDrawRecorderFactory* getDrawRecorderFactory() override { return nullptr; }

  Graphics::IFactory* asFactory() { return static_cast<Graphics::IFactory2*>(this); }

  FakeBitmapFactory* bitmaps;  // null to act as a factory without bitmaps
};

}  // namespace TestSupport
}  // namespace Malvor
