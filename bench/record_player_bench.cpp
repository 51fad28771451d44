// The recorder and the player on a recording of 100000 commands:
// - loading it onto a factory (bitmaps, fonts and paths made there) against
//   reading its document alone from the same bytes;
// - replaying it onto a device that does nothing against making the same
//   calls straight on that device;
// - the recorder's own cost over a device that does nothing, recording only
//   in commands per second, and the cost of interning 10000, 40000 and
//   80000 distinct paths; and 20000 of
//   the calls drawn through a recorder onto a Direct2D device-context device
//   against the same calls drawn straight on that device.
// Prints the best of several runs (and, for the recorder alone, the median
// of more) and the ratios, all measured in this run.
#include "foundation/memorystream.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/path.h"
#include "graphics/interfaces/recorder.h"
#include "graphics/recorder/document_xml.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

constexpr int kRuns = 3;
constexpr int kCommands = 100000;
// Direct2D under Wine takes about 50 us per call: the comparison on a real
// device uses fewer calls.
constexpr int kDeviceCommands = 20000;
constexpr int kWidth = 512;
constexpr int kHeight = 512;

// A device that draws nothing and answers S_OK: what is left is the cost of
// the calls themselves.
class NullDevice : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IDrawDevice>> {
 public:
  ResultCode drawLine(const Geometry::VPoint<double>&, const Geometry::VPoint<double>&) override { return S_OK; }
  ResultCode drawRect(const Geometry::VRect<double>&, uint8) override { return S_OK; }
  ResultCode drawEllipse(const Geometry::VRect<double>&, uint8) override { return S_OK; }
  ResultCode drawPath(IGraphicsPath*, uint8, const Geometry::VTransform<double>*) override { return S_OK; }
  ResultCode drawString(const char16*, const Geometry::VRect<double>&, IFontFace*, ColorARGB, uint32) override {
    return S_OK;
  }
  ResultCode drawBitmap(IBitmap*, const Geometry::VRect<double>&, const Geometry::VPoint<double>&, double) override {
    return S_OK;
  }
  ResultCode drawBitmapStretched(IBitmap*, const Geometry::VRect<double>&, double) override { return S_OK; }
  ResultCode clearRect(const Geometry::VRect<double>&) override { return S_OK; }
  ResultCode setDrawAntialiased(bool) override { return S_OK; }
  ResultCode setPenColor(ColorARGB) override { return S_OK; }
  ResultCode setPenWidth(double) override { return S_OK; }
  ResultCode setLineStyle(const LineStyle&) override { return S_OK; }
  ResultCode setBrushColor(ColorARGB) override { return S_OK; }
  ResultCode concatTransformMatrix(const Geometry::VTransform<double>&) override { return S_OK; }
  ResultCode setClip(const Geometry::VRect<double>&) override { return S_OK; }
  ResultCode saveGlobalState() override { return S_OK; }
  ResultCode restoreGlobalState() override { return S_OK; }
  IFastLines* createFastLines(uint32) override { return nullptr; }
  ResultCode drawFastLines(IFastLines*) override { return S_OK; }
  IFastRects* createFastRects(uint32) override { return nullptr; }
  ResultCode drawFastRects(IFastRects*, uint8) override { return S_OK; }
  ResultCode getFontMetrics(IFontFace*, FontMetrics*) override { return E_NOTIMPL; }
  ResultCode getStringWidth(IFontFace*, const char16*, double*) override { return E_NOTIMPL; }
  ResultCode getStringExtent(IFontFace*, const char16*, Geometry::VRect<double>*) override { return E_NOTIMPL; }
};

class ObjectList : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IObjectList>> {
 public:
  int32 getCount() override { return int32(objects.size()); }
  FUnknown* getAt(int32 index) override {
    return index >= 0 && index < getCount() ? objects[size_t(index)].get() : nullptr;
  }
  ResultCode add(FUnknown* object) override {
    objects.push_back(IPtr<FUnknown>::share(object));
    return S_OK;
  }
  std::vector<IPtr<FUnknown>> objects;
};

class Resources : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IResourceFactory>> {
 public:
  ResultCode createInstance(const uint8 iid[16], void** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (!fuidBytesEqual(iid, fuidData(IObjectList::iid))) return E_NOINTERFACE;
    *out = static_cast<IObjectList*>(new ObjectList());
    return S_OK;
  }
};

// A path that holds nothing: what the recorder does with many distinct
// paths is interning them.
class EmptyPath : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IGraphicsPath>> {
 public:
  IGraphicsPathAccessor* beginEdit() override { return nullptr; }
  ResultCode getBounds(Geometry::VRect<double>&) override { return E_NOTIMPL; }
  IGraphicsPath* clone(const Geometry::VTransform<double>&) override { return nullptr; }
};

// What the scene draws with, made on one factory.
struct SceneResources {
  explicit SceneResources(IFactory* factory) {
    if (IBitmapFactory* bitmaps = factory->getBitmapFactory()) bitmap = IPtr<IBitmap>(bitmaps->createBitmap({16, 16}));
    path = IPtr<IGraphicsPath>(factory->createGraphicsPath());
    if (path)
      if (IPtr<IGraphicsPathAccessor> sink = IPtr<IGraphicsPathAccessor>(path->beginEdit())) {
        sink->beginFigure({0, 0}, true);
        sink->addLine({20, 0});
        sink->addBezier({30, 10}, {10, 30}, {0, 20});
        sink->closeFigure(true);
      }
    if (IFontCollection* fonts = factory->getFontCollection()) {
      IFontDescription* family = fonts->findFamily(L"Segoe UI");
      if (!family && fonts->getCount() > 0) family = fonts->getFamily(0);
      if (family) font = IPtr<IFontFace>(family->createFontFace(12, 0));
    }
  }
  IPtr<IBitmap> bitmap;
  IPtr<IGraphicsPath> path;
  IPtr<IFontFace> font;
};

// count calls (and a tenth as many restores) of a typical mix: state changes, lines, rectangles,
// ellipses, paths, bitmaps, a little text and balanced saves with clips.
void drawCalls(IDrawDevice* device, const SceneResources& resources, int count = kCommands) {
  for (int i = 0; i < count; ++i) {
    const double x = (i * 13) % kWidth, y = (i * 7) % kHeight;
    switch (i % 10) {
      case 0: device->setPenColor(0xFF000000u | uint32(i * 2654435761u) >> 8); break;
      case 1: device->drawLine({x, y}, {x + 20, y + 5}); break;
      case 2: device->setBrushColor(0xFF000000u | uint32(i * 40503u)); break;
      case 3: device->drawRect({x, y, 24, 12}, kDrawFill); break;
      case 4: device->drawEllipse({x, y, 10, 10}, kDrawFrame); break;
      case 5:
        if (resources.path) device->drawPath(resources.path.get(), kDrawFill, nullptr);
        break;
      case 6:
        if (resources.bitmap) device->drawBitmap(resources.bitmap.get(), {0, 0, 16, 16}, {x, y}, 1.0);
        break;
      case 7: device->saveGlobalState(); break;
      case 8: device->setClip({x, y, 100, 100}); break;
      default:
        if (i % 100 == 9 && resources.font)
          device->drawString(L"Item", {x, y, 60, 16}, resources.font.get(), 0xFF202020u, kAlignLeft | kAlignTop);
        else
          device->drawLine({x, 0}, {x, y});
        device->restoreGlobalState();
        break;
    }
  }
}

// The best of kRuns runs of work; prepare runs untimed before each (it
// drops what the previous run made, so that no run pays for freeing it).
double millisecondsOf(auto&& work, auto&& prepare) {
  double best = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    prepare();
    auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}
double millisecondsOf(auto&& work) {
  return millisecondsOf(work, [] {});
}

// The median of kMedianRuns runs of work, prepared as above: the recorder's
// numbers swing with the state of the heap it fills (whether the pages it
// touches are fresh), so the best of a few runs alone says little.
constexpr int kMedianRuns = 7;
double medianMillisecondsOf(auto&& work, auto&& prepare) {
  std::vector<double> runs;
  for (int run = 0; run < kMedianRuns; ++run) {
    prepare();
    auto start = std::chrono::steady_clock::now();
    work();
    runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

// Draws through a device-context device of the factory onto a DIB section;
// the device's release ends the drawing and is timed with it.
template <class Draw>
bool onDibDevice(IFactory2* factory, Draw&& draw) {
  QueryPtr<IFactoryWin> windows(factory);
  if (!windows) return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(dc, dib);
  bool drawn = false;
  if (IDrawDevice* device = windows->createDrawDeviceHDC(dc, {0, 0, kWidth, kHeight}, 0)) {
    draw(device);
    device->release();
    drawn = true;
  }
  SelectObject(dc, previous);
  DeleteObject(dib);
  DeleteDC(dc);
  return drawn;
}

}  // namespace

int main() {
  IPtr<IFactory2> factory(static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), "D2D")));
  if (!factory) {
    std::printf("no Direct2D factory\n");
    return 1;
  }
  IDrawRecorderFactory* recorders = factory->getDrawRecorderFactory();
  IPtr<Resources> context(new Resources());
  const SceneResources resources(factory.get());
  IPtr<NullDevice> nothing(new NullDevice());
  const Geometry::VSize<double> size{kWidth, kHeight};

  // The recording, saved once.
  IPtr<Core::MemoryStreamBase<>> saved(new Core::MemoryStreamBase<>());
  {
    IPtr<IDrawRecorder> recorder(recorders->createRecorder(nothing.get(), factory.get(), &size, true));
    if (recorder) drawCalls(recorder.get(), resources);
    if (!recorder || recorder->writeRecording(saved.get(), context.get()) != S_OK) {
      std::printf("the recording could not be written\n");
      return 1;
    }
  }
  std::printf("recording: %.1f MB of XML\n", double(saved->size()) / (1 << 20));

  IPtr<Recorder::Document> document;
  const double documentOnly = millisecondsOf([&] { document = Recorder::loadDocument(saved.get()); },
                                             [&] {
                                               document.reset();
                                               saved->seek(0, IBStream::kSeekSet, nullptr);
                                             });
  document.reset();
  IPtr<IDrawData> data;
  const double load = millisecondsOf(
      [&] { data = IPtr<IDrawData>(recorders->loadDrawData(saved.get(), factory.get(), context.get())); },
      [&] {
        data.reset();
        saved->seek(0, IBStream::kSeekSet, nullptr);
      });
  if (!data || data->getItemCount() < uint32(kCommands)) {
    std::printf("the recording did not load\n");
    return 1;
  }
  std::printf("%u commands\n", data->getItemCount());
  std::printf("loadDocument alone:          %8.1f ms\n", documentOnly);
  std::printf("loadDrawData:                %8.1f ms  (ratio to the document alone: %.2f)\n", load,
              load / documentOnly);

  IPtr<IDrawPlayer> player(recorders->createPlayer());
  const double straightOnNothing = millisecondsOf([&] { drawCalls(nothing.get(), resources); });
  const double replayOnNothing =
      millisecondsOf([&] { player->play(nothing.get(), data.get(), 0xFFFFFFFFu, 0); });
  std::printf("calls straight, null device: %8.1f ms\n", straightOnNothing);
  std::printf("replay, null device:         %8.1f ms  (ratio to the calls straight: %.2f)\n", replayOnNothing,
              replayOnNothing / straightOnNothing);

  IPtr<IDrawRecorder> recorder;
  const double recordOnNothing = millisecondsOf([&] { drawCalls(recorder.get(), resources); },
                                                [&] {
                                                  recorder.reset();
                                                  recorder = IPtr<IDrawRecorder>(recorders->createRecorder(
                                                      nothing.get(), factory.get(), &size, false));
                                                });
  recorder.reset();
  std::printf("recorder over a null device: %8.1f ms  (ratio to the calls straight: %.2f)\n", recordOnNothing,
              recordOnNothing / straightOnNothing);
  const auto recordAll = [&] { drawCalls(recorder.get(), resources); };
  const auto freshRecorder = [&] {
    recorder.reset();
    recorder = IPtr<IDrawRecorder>(recorders->createRecorder(nothing.get(), factory.get(), &size, true));
  };
  const double recordOnly = millisecondsOf(recordAll, freshRecorder);
  const double recordOnlyMedian = medianMillisecondsOf(recordAll, freshRecorder);
  recorder.reset();
  std::printf("recorder, record only:       %8.1f ms  (%.1f M commands per second; median of %d runs %.1f ms, %.1f M)\n",
              recordOnly, kCommands * 1.1 / recordOnly / 1e3, kMedianRuns, recordOnlyMedian,
              kCommands * 1.1 / recordOnlyMedian / 1e3);

  // Interning: every call draws a path not seen before.
  std::printf("record only, each path drawn once:\n");
  double previous = 0, previousMedian = 0;
  for (int paths : {10000, 40000, 80000}) {
    std::vector<IPtr<IGraphicsPath>> distinct;
    for (int i = 0; i < paths; ++i) distinct.push_back(IPtr<IGraphicsPath>(new EmptyPath()));
    const auto drawEach = [&] {
      for (const IPtr<IGraphicsPath>& p : distinct) recorder->drawPath(p.get(), kDrawFill, nullptr);
    };
    const double ms = millisecondsOf(drawEach, freshRecorder);
    const double median = medianMillisecondsOf(drawEach, freshRecorder);
    recorder.reset();
    std::printf("  %6d paths: %8.1f ms, %6.1f ns per path; median %6.1f ms", paths, ms, ms * 1e6 / paths, median);
    if (paths == 80000)
      std::printf("  (%.2f x the time of 40000, medians %.2f; linear gives 2)", ms / previous, median / previousMedian);
    std::printf("\n");
    previous = ms;
    previousMedian = median;
  }

  bool drawn = true;
  const double straight = millisecondsOf([&] {
    drawn = onDibDevice(factory.get(), [&](IDrawDevice* device) { drawCalls(device, resources, kDeviceCommands); }) &&
            drawn;
  });
  const double recorded = millisecondsOf([&] {
    drawn = onDibDevice(factory.get(), [&](IDrawDevice* device) {
              IPtr<IDrawRecorder> forwarding(recorders->createRecorder(device, factory.get(), &size, false));
              drawCalls(forwarding.get(), resources, kDeviceCommands);
            }) && drawn;
  });
  if (!drawn) {
    std::printf("no Direct2D device-context device\n");
    return 1;
  }
  std::printf("%d calls on a Direct2D device-context device:\n", kDeviceCommands);
  std::printf("  straight:                  %8.1f ms\n", straight);
  std::printf("  through a recorder:        %8.1f ms  (ratio to straight: %.2f)\n", recorded, recorded / straight);
  data.reset();
  player.reset();
  return 0;
}
