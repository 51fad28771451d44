/*
 * Makes the objects of the GDI+ back end and keeps GDI+ started while the factory lives: create
 * acquires it, the destructor gives it back. The bitmap, font, filter and recorder helpers come
 * from lazy members, while paths, devices and fonts are made per call. A device creator asks GDI+
 * for a graphics and passes it to GdiPlusDrawDevice, which owns it from then on, even when no
 * device can be made.
 */
#include "graphics/gdiplus/gdiplus_factory.h"

#include "graphics/common/window_update_area.h"
#include "graphics/filters/bitmap_filter_factory.h"
#include "graphics/gdiplus/gdiplus_back_buffer.h"
#include "graphics/gdiplus/gdiplus_bitmap_factory.h"
#include "graphics/gdiplus/gdiplus_draw_device.h"
#include "graphics/gdiplus/gdiplus_fonts.h"
#include "graphics/gdiplus/gdiplus_graphics_path.h"
#include "graphics/gdiplus/gdiplus_runtime.h"
#include "graphics/gdiplus/gdiplus_snapping.h"
#include "graphics/gdiplus/igdiplus_bitmap.h"
#include "graphics/recorder/draw_recorder_factory.h"

#include <climits>
#include <new>

namespace Malvor {
namespace Graphics {

IFactory2* GdiPlusFactoryImpl::create() {
  if (!acquireGdiPlus()) return nullptr;
  IFactory2* made = new (std::nothrow) GdiPlusFactoryImpl;
  // Without an object no destructor will run, so the acquisition is given back here.
  if (!made) releaseGdiPlus();
  return made;
}

GdiPlusFactoryImpl::~GdiPlusFactoryImpl() {
  // Released first, while the acquisition made in create still keeps GDI+ running.
  releaseSharedGdiPlusBackBuffer();
  // GDI+ objects of the members go while GDI+ still runs.
  fontCollection.reset();
  bitmapFactory.reset();
  releaseGdiPlus();
  recorderFactory.reset();
  filterFactory.reset();
}

ResultCode GdiPlusFactoryImpl::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  // IFactory2 and IFactoryWin are separate bases, so the cast has to pick the part that belongs to
  // the id asked for. For other ids part stays null, and FObject's own query is not consulted.
  FUnknown* part = nullptr;
  if (fuidBytesEqual(iid, fuidData(IFactory::iid)) || fuidBytesEqual(iid, fuidData(IFactory2::iid)))
    part = static_cast<IFactory2*>(this);
  else if (fuidBytesEqual(iid, fuidData(IFactoryWin::iid)))
    part = static_cast<IFactoryWin*>(this);
  return answerPart(part, iid, obj);
}

IBitmapFactory* GdiPlusFactoryImpl::getBitmapFactory() {
  return bitmapFactory.get([] { return static_cast<IBitmapFactory*>(new (std::nothrow) GdiPlusBitmapFactoryImpl); });
}

IFontCollection* GdiPlusFactoryImpl::getFontCollection() {
  return fontCollection.get([] { return GdiPlusFontCollectionImpl::create(); });
}

IGraphicsPath* GdiPlusFactoryImpl::createGraphicsPath() { return GdiPlusGraphicsPath::create(); }

IDrawDevice* GdiPlusFactoryImpl::createBitmapDrawDevice(IBitmap* target) {
  if (!target) return nullptr;
  QueryPtr<IGdiPlusBitmap> bitmap(target);
  GdiPlusNativeBitmap* native = bitmap ? bitmap->getGdiplusBitmap() : nullptr;
  // Null for a bitmap of another back end, which has no IGdiPlusBitmap part, and for one without a
  // native image.
  if (!native || !native->get()) return nullptr;
  Gdiplus::GpGraphics* graphics = nullptr;
  if (native->track(Gdiplus::DllExports::GdipGetImageGraphicsContext(native->image(), &graphics)) != Gdiplus::Ok ||
      !graphics)
    return nullptr;
  IDrawDevice* device = GdiPlusDrawDevice::create(graphics, nullptr, nullptr);
  // Nothing to clean up here: create has already deleted the graphics when it answers null.
  if (!device) return nullptr;
  // The graphics draws on the bitmap's pixels: the bitmap stays while it does.
  static_cast<GdiPlusDrawDevice*>(device)->holdUntilEnd(bitmap.get());
  return device;
}

// A null window would give a device on the screen, as GDI+ reads it; the GDI
// factory refuses it too.
IDrawDevice* GdiPlusFactoryImpl::createDrawDeviceHWND(HWND window, const Geometry::VRect<double>& updateRect) {
  if (!window) return nullptr;
  Gdiplus::GpGraphics* graphics = nullptr;
  if (Gdiplus::DllExports::GdipCreateFromHWND(window, &graphics) != Gdiplus::Ok || !graphics) return nullptr;
  Geometry::VRect<int32> shown = updatePixels(updateRect);
  // An empty area, say 0 by 50 pixels, or a false answer from clipToClientArea makes the device
  // draw straight on the window instead of through a back buffer.
  const bool buffered = shown.width > 0 && shown.height > 0 && clipToClientArea(window, shown);
  const int32 rect[4] = {shown.x, shown.y, shown.width, shown.height};
  return GdiPlusDrawDevice::create(graphics, buffered ? rect : nullptr, nullptr);
}

IDrawDevice* GdiPlusFactoryImpl::createDrawDeviceHDC(HDC dc, const Geometry::VRect<double>& rect, uint32 flags) {
  if (!dc) return nullptr;
  Gdiplus::GpGraphics* graphics = nullptr;
  if (Gdiplus::DllExports::GdipCreateFromHDC(dc, &graphics) != Gdiplus::Ok || !graphics) return nullptr;
  // The default unit of a graphics is 1/100 inch on a printer; with pixels, bounds and coordinates
  // mean device pixels there too.
  Gdiplus::DllExports::GdipSetPageUnit(graphics, Gdiplus::UnitPixel);
  // Only the lowest bit hands dc over: flags 1 or 3 let the device delete it at its end, 0 or 2
  // leave it to the caller. When this method answers null, dc stays the caller's whatever the
  // flags.
  HDC owned = (flags & 1) ? dc : nullptr;
  const Gdiplus::Rect bounds = toRect(rect);
  // Without an area, the whole device context at its own origin.
  if (bounds.Width <= 0 || bounds.Height <= 0) return GdiPlusDrawDevice::create(graphics, nullptr, owned);
  // With bounds at (10, 20), the user point (0, 0) lands on pixel (10, 20) of dc.
  return GdiPlusDrawDevice::createInBounds(graphics, bounds, owned);
}

IFontFace* GdiPlusFactoryImpl::createFontFromLogFont(const LOGFONTW* logFont) {
  using namespace Gdiplus::DllExports;
  // A height of INT_MIN has no magnitude: no font can be made for it.
  if (logFont && logFont->lfHeight == INT_MIN) return nullptr;
  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  GdiPlusNativeFont font;
  // A null logFont asks for the font selected in the screen's device context; if GDI+ can make
  // none from it, the answer is null.
  Gdiplus::GpStatus made = logFont ? GdipCreateFontFromLogfontW(screen, logFont, font.out())
                                   : GdipCreateFontFromDC(screen, font.out());
  ReleaseDC(nullptr, screen);
  if (made != Gdiplus::Ok || !font) return nullptr;
  GdiPlusNativeFontFamily family;
  if (GdipGetFamily(font.get(), family.out()) != Gdiplus::Ok || !family) return nullptr;
  // The face gets clones of both, so the local wrappers keep their own objects.
  return GdiPlusFontFace::createFromFont(family.get(), font.get());
}

IBitmapFilterFactory* GdiPlusFactoryImpl::getBitmapFilterFactory() {
  return filterFactory.get([this] { return BitmapFilterFactory::create(static_cast<IFactory2*>(this)); });
}

IDrawRecorderFactory* GdiPlusFactoryImpl::getDrawRecorderFactory() {
  return recorderFactory.get([] { return DrawRecorderFactory::create(); });
}

}  // namespace Graphics
}  // namespace Malvor
