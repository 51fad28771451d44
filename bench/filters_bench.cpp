// Throughput of the colour filters and PNMScale (to half the size) on a
// 1920 x 1080 bitmap, in megapixels of the source per second, beside a plain
// copy of the same pixels measured in the same run: once on the caller's
// thread alone and once spread over the filter factory's threads; and on a
// 64 x 64 bitmap, which never uses threads. Bitmaps are plain memory of the
// benchmark's own, recycled from run to run, so that the filters' work is
// what is timed.
#include "bench/runs_per_second.h"
#include "foundation/fvariant.h"
#include "graphics/filters/bitmap_filter_factory.h"
#include "graphics/filters/filter_vector.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/factory.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

// Pixel memory of bitmaps gone, kept for the next bitmap of the same size,
// so that results cost no fresh pages from the system in every run.
std::vector<std::vector<uint8>> sparePixels;

class MemoryBitmap : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBitmap>> {
 public:
  MemoryBitmap(int32 w, int32 h) : width(w), height(h) {
    const size_t bytes = size_t(w) * size_t(h) * 4;
    for (auto it = sparePixels.begin(); it != sparePixels.end(); ++it)
      if (it->size() == bytes) {
        pixels.swap(*it);
        sparePixels.erase(it);
        return;
      }
    pixels.resize(bytes);
  }
  ~MemoryBitmap() override { sparePixels.push_back(std::move(pixels)); }
  Geometry::VSize<double>* getSize(Geometry::VSize<double>* r) override {
    *r = Geometry::VSize<double>{double(width), double(height)};
    return r;
  }
  using IBitmap::getSize;
  IBitmapPixelAccessor* lockPixels(uint32) override;

  int32 width, height;
  std::vector<uint8> pixels;
};

class MemoryAccessor
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBitmapPixelAccessor>> {
 public:
  explicit MemoryAccessor(MemoryBitmap* b) : bitmap(IPtr<MemoryBitmap>::share(b)) {}
  int32 getPixelFormat() override { return kPixelFormatBGRA; }
  uint32 getRowBytes() override { return uint32(bitmap->width) * 4; }
  uint8* getRow(uint32 y) override {
    return y < uint32(bitmap->height) ? bitmap->pixels.data() + size_t(y) * getRowBytes() : nullptr;
  }

 private:
  IPtr<MemoryBitmap> bitmap;
};

IBitmapPixelAccessor* MemoryBitmap::lockPixels(uint32) { return new MemoryAccessor(this); }

class MemoryBitmapFactory
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBitmapFactory>> {
 public:
  IBitmap* createBitmapFromFile(FUnknown*) override { return nullptr; }
  IBitmap* createBitmapFromStream(IBStream*) override { return nullptr; }
  IBitmap* createBitmap(const Geometry::VSize<double>& s) override {
    return new MemoryBitmap(int32(s.width), int32(s.height));
  }
  ResultCode getCodecs(IObjectList*) override { return E_NOTIMPL; }
};

class MemoryGraphics : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFactory2>,
                                                           Indirectly<IFactory>> {
 public:
  ~MemoryGraphics() override { bitmaps->release(); }
  IBitmapFactory* getBitmapFactory() override { return bitmaps; }
  IBitmapFilterFactory* getBitmapFilterFactory() override { return nullptr; }
  IFontCollection* getFontCollection() override { return nullptr; }
  IGraphicsPath* createGraphicsPath() override { return nullptr; }
  IDrawDevice* createBitmapDrawDevice(IBitmap*) override { return nullptr; }
  IGradient* createGradient(uint32, const ColorARGB*, const double*) override { return nullptr; }
  IGraphicsPath* createTextPath(const char16*, IFontFace*) override { return nullptr; }
  IDrawRecorderFactory* getDrawRecorderFactory() override { return nullptr; }

  MemoryBitmapFactory* bitmaps = new MemoryBitmapFactory;
};

constexpr int32 kWidth = 1920, kHeight = 1080;


IPtr<MemoryBitmap> makeSource(int32 width, int32 height) {
  IPtr<MemoryBitmap> source(new MemoryBitmap(width, height));
  uint32 seed = 12345;
  for (size_t i = 0; i < source->pixels.size(); i += 4) {
    seed = seed * 1664525u + 1013904223u;
    const uint8 a = uint8(seed >> 24);
    source->pixels[i + 3] = a;
    for (int c = 0; c < 3; ++c) source->pixels[i + size_t(c)] = uint8(((seed >> (8 * c)) & 255) * a / 255);
  }
  return source;
}

struct Case {
  const char* filter;
  const char* label;
  const char* parameter;
  double value;
};

// Megapixels (of the source) per second of one filter over source.
double filterRate(IBitmapFilter* filter, const Case& c, MemoryBitmap* source) {
  if (c.parameter) filter->setParameter(c.parameter, FVariant(c.value));
  if (std::strcmp(c.filter, "PNMScale") == 0) {
    IPtr<Vector> size(new Vector(2, source->width / 2, source->height / 2));
    filter->setParameter("destinationSize", FVariant(static_cast<FUnknown*>(size->vectorPart())));
  }
  const FVariant bitmap(static_cast<FUnknown*>(static_cast<IBitmap*>(source)));
  const double megapixels = double(source->width) * source->height / 1e6;
  if (std::strcmp(c.filter, "MeanColor") == 0) {
    FVariant color;
    return megapixels * runsPerSecond([&] {
      filter->setParameter("Bitmap", bitmap);
      filter->getParameter("color", color, 1);
    });
  }
  FVariant out;
  return megapixels * runsPerSecond([&] {
    filter->setParameter("Bitmap", bitmap);  // drops the result: the read computes it again
    filter->getParameter("Bitmap", out, 1);
  });
}

}  // namespace

int main() {
  IPtr<MemoryGraphics> graphics(new MemoryGraphics);
  IPtr<MemoryBitmap> source = makeSource(kWidth, kHeight);
  IPtr<MemoryBitmap> small = makeSource(64, 64);
  std::vector<uint8> copy(source->pixels.size());
  const double copyRate = double(kWidth) * kHeight / 1e6 * runsPerSecond([&] {
    std::memcpy(copy.data(), source->pixels.data(), copy.size());
  });
  std::printf("plain copy of 1920x1080 %9.1f MP/s\n", copyRate);
  std::printf("%-18s %25s %25s %14s\n", "1920x1080", "single thread", "threads of the factory", "64x64 single");

  // Filters made by the creation function alone work on the caller's
  // thread; those the factory makes share its threads.
  FUnknown* owner = static_cast<IFactory2*>(graphics.get());
  IPtr<IBitmapFilterFactory> filters(BitmapFilterFactory::create(owner));
  const Case cases[] = {
      {"AdjustHSL", "AdjustHSL", "hueOffset", 0.7}, {"Desaturate", "Desaturate", nullptr, 0},
      {"ReplaceColor", "ReplaceColor", nullptr, 0}, {"Tint", "Tint", nullptr, 0},
      {"PNMScale", "PNMScale to half", nullptr, 0}, {"MeanColor", "MeanColor", nullptr, 0},
  };
  for (const Case& c : cases) {
    IPtr<IBitmapFilter> alone(BitmapFilterFactory::createBuiltinFilter(c.filter, owner));
    IPtr<IBitmapFilter> shared(filters->createFilter(c.filter));
    IPtr<IBitmapFilter> tiny(BitmapFilterFactory::createBuiltinFilter(c.filter, owner));
    if (!alone || !shared || !tiny) return 1;
    const double single = filterRate(alone.get(), c, source.get());
    const double threaded = filterRate(shared.get(), c, source.get());
    const double smallRate = filterRate(tiny.get(), c, small.get());
    std::printf("%-18s %9.1f MP/s %6.3f x copy %9.1f MP/s %6.3f x copy %9.1f MP/s\n", c.label, single,
                single / copyRate, threaded, threaded / copyRate, smallRate);
  }
  return 0;
}
