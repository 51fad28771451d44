// Throughput of the colour filters and PNMScale on a 1920 x 1080 bitmap, in
// megapixels per second, beside a plain copy of the same pixels measured in
// the same run. Bitmaps are plain memory of the benchmark's own, so only the
// filters' work is timed.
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

class MemoryBitmap : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBitmap>> {
 public:
  MemoryBitmap(int32 w, int32 h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 4) {}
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
constexpr double kMegapixels = kWidth * kHeight / 1e6;

// Runs work until at least 0.5 s have passed; answers megapixels per second.
template <class Work>
double rate(Work work) {
  using Clock = std::chrono::steady_clock;
  work();  // warm up
  int runs = 0;
  const Clock::time_point start = Clock::now();
  double seconds = 0;
  do {
    work();
    ++runs;
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  } while (seconds < 0.5);
  return runs * kMegapixels / seconds;
}

}  // namespace

int main() {
  IPtr<MemoryGraphics> graphics(new MemoryGraphics);
  IPtr<MemoryBitmap> source(new MemoryBitmap(kWidth, kHeight));
  uint32 seed = 12345;
  for (size_t i = 0; i < source->pixels.size(); i += 4) {
    seed = seed * 1664525u + 1013904223u;
    const uint8 a = uint8(seed >> 24);
    source->pixels[i + 3] = a;
    for (int c = 0; c < 3; ++c) source->pixels[i + size_t(c)] = uint8(((seed >> (8 * c)) & 255) * a / 255);
  }
  std::vector<uint8> copy(source->pixels.size());
  const double copyRate = rate([&] { std::memcpy(copy.data(), source->pixels.data(), copy.size()); });
  std::printf("plain copy          %9.1f MP/s\n", copyRate);

  IPtr<IBitmapFilterFactory> filters(BitmapFilterFactory::create(static_cast<IFactory2*>(graphics.get())));
  struct Case {
    const char* filter;
    const char* label;
    const char* parameter;
    double value;
  };
  const Case cases[] = {
      {"AdjustHSL", "AdjustHSL", "hueOffset", 0.7}, {"Desaturate", "Desaturate", nullptr, 0},
      {"ReplaceColor", "ReplaceColor", nullptr, 0}, {"Tint", "Tint", nullptr, 0},
      {"PNMScale", "PNMScale 960x540", nullptr, 0},
  };
  const FVariant bitmap(static_cast<FUnknown*>(static_cast<IBitmap*>(source.get())));
  for (const Case& c : cases) {
    IPtr<IBitmapFilter> filter(filters->createFilter(c.filter));
    if (!filter) return 1;
    if (c.parameter) filter->setParameter(c.parameter, FVariant(c.value));
    if (std::strcmp(c.filter, "PNMScale") == 0) {
      IPtr<Vector> size(new Vector(2, 960, 540));
      filter->setParameter("destinationSize", FVariant(static_cast<FUnknown*>(size->vectorPart())));
    }
    FVariant out;
    const double r = rate([&] {
      filter->setParameter("Bitmap", bitmap);  // drops the result: the read computes it again
      filter->getParameter("Bitmap", out, 1);
    });
    std::printf("%-19s %9.1f MP/s  %6.3f x copy\n", c.label, r, r / copyRate);
  }
  IPtr<IBitmapFilter> mean(filters->createFilter("MeanColor"));
  FVariant color;
  const double r = rate([&] {
    mean->setParameter("Bitmap", bitmap);
    mean->getParameter("color", color, 1);
  });
  std::printf("%-19s %9.1f MP/s  %6.3f x copy\n", "MeanColor", r, r / copyRate);
  return 0;
}
