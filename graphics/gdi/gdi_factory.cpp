/*
 * Creates and owns the objects of the GDI back end: bitmap and font services, draw devices for
 * bitmaps, windows and DCs, and an embedded GDI+ factory. The shared services sit in lazy members,
 * and the bitmap factory and font collection are built on the GDI+ factory, which must therefore
 * be released after them. Window devices are made from a DC obtained here, which passes to the
 * device if creation succeeds. A switch common to all factories holds the repaint-debug mode, and
 * each factory tells its own listeners when it changes the mode.
 */
#include "graphics/gdi/gdi_factory.h"

#include "graphics/common/window_update_area.h"
#include "graphics/filters/bitmap_filter_factory.h"
#include "graphics/gdi/gdi_back_buffer.h"
#include "graphics/gdi/gdi_bitmap_factory.h"
#include "graphics/gdi/gdi_draw_device.h"
#include "graphics/gdi/gdi_fonts.h"
#include "graphics/gdiplus/gdiplus_factory.h"
#include "graphics/recorder/draw_recorder_factory.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace Malvor {
namespace Graphics {

namespace {
// One switch for the whole process, atomic so that it can be read while another thread sets it.
std::atomic<bool> repaintDebugSwitch{false};
}

bool repaintDebugMode() { return repaintDebugSwitch.load(); }

// The GDI+ factory comes first, because nothing here works without it. Its reference passes to the
// new object, so it is released here only when that object could not be allocated.
IFactory2* GdiFactoryImpl::create() {
  IFactory2* gdiPlus = GdiPlusFactoryImpl::create();
  if (!gdiPlus) return nullptr;
  IFactory2* made = new (std::nothrow) GdiFactoryImpl(gdiPlus);
  if (!made) gdiPlus->release();
  return made;
}

GdiFactoryImpl::~GdiFactoryImpl() {
  // The resets set the order explicitly. Left to the members' own destruction, which runs against
  // their declaration order, gdiPlusFactory would go before fontCollection and bitmapFactory,
  // which were made from it.
  releaseSharedGdiBackBuffer();
  debugListeners.clear();
  recorderFactory.reset();
  filterFactory.reset();
  fontCollection.reset();
  bitmapFactory.reset();
  gdiPlusFactory.reset();
}

ResultCode GdiFactoryImpl::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  FUnknown* part = nullptr;
  // IFactory and IFactory2 share one pointer. The casts matter: each interface base has its own
  // address within the object, and the caller needs the one it asked for.
  if (fuidBytesEqual(iid, fuidData(IFactory::iid)) || fuidBytesEqual(iid, fuidData(IFactory2::iid)))
    part = static_cast<IFactory2*>(this);
  else if (fuidBytesEqual(iid, fuidData(IFactoryWin::iid)))
    part = static_cast<IFactoryWin*>(this);
  else if (fuidBytesEqual(iid, fuidData(IDebugFactory::iid)))
    part = static_cast<IDebugFactory*>(this);
  return answerPart(part, iid, obj);
}

IGraphicsPath* GdiFactoryImpl::createGraphicsPath() { return gdiPlusFactory->createGraphicsPath(); }

IBitmapFilterFactory* GdiFactoryImpl::getBitmapFilterFactory() {
  return filterFactory.get([this] { return BitmapFilterFactory::create(static_cast<IFactory2*>(this)); });
}

IBitmapFactory* GdiFactoryImpl::getBitmapFactory() {
  return bitmapFactory.get(
      [this]() -> IBitmapFactory* { return new (std::nothrow) GdiBitmapFactoryImpl(gdiPlusFactory->getBitmapFactory()); });
}

IFontCollection* GdiFactoryImpl::getFontCollection() {
  return fontCollection.get([this] { return GdiFontCollection::create(gdiPlusFactory); });
}

IFontFace* GdiFactoryImpl::createFontFromLogFont(const LOGFONTW* logFont) { return GdiFontFace::create(logFont); }

IDrawRecorderFactory* GdiFactoryImpl::getDrawRecorderFactory() {
  return recorderFactory.get([] { return DrawRecorderFactory::create(); });
}

IDrawDevice* GdiFactoryImpl::createBitmapDrawDevice(IBitmap* target) {
  // Only a GDI bitmap with an HBITMAP can be drawn on, so other bitmaps give null.
  QueryPtr<IGdiBitmap> own(target);
  if (!own || !own->getHBITMAP()) return nullptr;
  return GdiDrawDevice::createForBitmap(own, gdiPlusFactory);
}

// A null window would give the screen's DC, which a window device never
// hands back.
IDrawDevice* GdiFactoryImpl::createDrawDeviceHWND(HWND window, const Geometry::VRect<double>& updateRect) {
  if (!window) return nullptr;
  HDC dc = GetDC(window);
  if (!dc) return nullptr;
  Geometry::VRect<double> visible = updateRect;
  // An empty update rectangle, or one with no part inside the client area, leads to a device
  // without a rectangle: create then gets null in its place.
  bool buffered = updateRect.width > 0 && updateRect.height > 0;
  if (buffered) {
    const Geometry::VRect<int32> pixels = updatePixels(updateRect);
    Geometry::VRect<int32> shown = pixels;
    buffered = clipToClientArea(window, shown);
    // A rectangle inside the window is kept as given, fractions and all.
    if (shown != pixels) visible = {double(shown.x), double(shown.y), double(shown.width), double(shown.height)};
  }
  IDrawDevice* device = GdiDrawDevice::create(dc, window, buffered ? &visible : nullptr, nullptr, gdiPlusFactory);
  // A DC from GetDC must be given back with the same window. The device takes on that duty once it
  // exists, so it falls to this method only on failure.
  if (!device) ReleaseDC(window, dc);
  return device;
}

IDrawDevice* GdiFactoryImpl::createDrawDeviceHDC(HDC dc, const Geometry::VRect<double>& rect, uint32 flags) {
  return GdiDrawDeviceWithDeviceRect::create(dc, rect, (flags & 1) ? dc : nullptr, gdiPlusFactory);
}

void GdiFactoryImpl::setDebugMode(bool on) {
  // The switch changes before the listeners are told, so a listener that reads repaintDebugMode
  // sees the new value. Listeners must not be added or removed during the loop, which walks the
  // vector itself.
  repaintDebugSwitch = on;
  for (IDebugFactory* listener : debugListeners) listener->setDebugMode(on);
}

bool GdiFactoryImpl::getDebugMode() { return repaintDebugSwitch.load(); }

void GdiFactoryImpl::addListener(IDebugFactory* other) {
  if (!other) return;
  try {
    // No reference is taken, so a listener must be removed before it is destroyed. One that is
    // added twice is told twice, and removeListener takes out one entry per call.
    debugListeners.push_back(other);
  } catch (const std::bad_alloc&) {
    // Out of memory: the listener is not told.
  }
}

void GdiFactoryImpl::removeListener(IDebugFactory* other) {
  auto found = std::find(debugListeners.begin(), debugListeners.end(), other);
  if (found != debugListeners.end()) debugListeners.erase(found);
}

}  // namespace Graphics
}  // namespace Malvor
