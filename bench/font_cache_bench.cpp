// A cache hit of IFontFace::getStringExtentOnDevice against a DirectWrite
// layout measurement of the same text (what a miss costs), in one run.
// Prints both per call and their ratio; a hit should be at least 20 times
// cheaper.
#include "graphics/d2d/dw_font_collection.h"
#include "graphics/d2d/dw_font_face.h"
#include "platform/com_adopt.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

constexpr int kRuns = 5;
constexpr int kLayouts = 2000;
// A hundred times as many hits as layouts, since one hit is so short: at the expected 20 times
// cheaper, the hit loop still runs five times as long as the layout loop.
constexpr int kHits = 200000;
const char16 kText[] = L"The quick brown fox jumps over the lazy dog";

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  Microsoft::WRL::ComPtr<IDWriteFactory> factory;
  if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                 reinterpret_cast<IUnknown**>(factory.GetAddressOf())))) {
    std::printf("no DirectWrite factory\n");
    return 1;
  }
  IPtr<DWFontCollection> collection(DWFontCollection::create(factory.Get()));
  IFontDescription* family = collection->findFamily(L"Liberation Sans");
  // Any installed family will do when the named one is missing, as both sides measure with the
  // same face; the name printed below tells which one was used.
  if (!family) family = collection->getFamily(0);
  IPtr<IFontFace> face(family ? family->createFontFace(14, 0) : nullptr);
  QueryPtr<ID2DFontFace> native(face.get());
  // This check also covers face, which is used below without a test of its own.
  if (!native) {
    std::printf("no font face\n");
    return 1;
  }
  // The array's size counts the terminating null, hence the minus one: 43 characters.
  std::printf("family: %ls, 14 units, text of %zu characters\n", family->getName(), std::size(kText) - 1);

  Geometry::VRect<double> extent;
  face->getStringExtentOnDevice(nullptr, kText, &extent);  // fills the cache

  double bestLayout = 1e30, bestHit = 1e30;
  volatile double sink = 0;  // keeps the measured calls from being optimised away
  for (int run = 0; run < kRuns; ++run) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kLayouts; ++i) {
      // The layout is made anew and dropped in each turn, so creation, measurement and release all
      // count towards the cost of a miss.
      auto layout = adoptCom(native->createTextLayout(kText, nullptr));
      DWRITE_TEXT_METRICS metrics{};
      if (layout && SUCCEEDED(layout->GetMetrics(&metrics))) sink = sink + metrics.width;
    }
    // The mean seconds per call of this run; the lowest mean of the runs is kept, which leaves out
    // runs disturbed by other work.
    bestLayout = std::min(bestLayout, seconds(t0) / kLayouts);

    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < kHits; ++i) {
      face->getStringExtentOnDevice(nullptr, kText, &extent);
      sink = sink + extent.width;
    }
    bestHit = std::min(bestHit, seconds(t1) / kHits);
  }
  std::printf("DirectWrite layout measurement: %.0f ns per call\n", bestLayout * 1e9);
  std::printf("cache hit:                      %.0f ns per call\n", bestHit * 1e9);
  double ratio = bestLayout / bestHit;
  // A layout of 40000 ns against a hit of 100 ns gives 400 and "meets". The verdict is only
  // printed: the exit code is 0 either way.
  std::printf("ratio: a hit is %.0f times cheaper (%s the 20 expected)\n", ratio, ratio >= 20 ? "meets" : "BELOW");
  return 0;
}
