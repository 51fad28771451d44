#include "graphics/gdiplus/gdiplus_factory.h"

#include "graphics/gdiplus/gdiplus_bitmap_factory.h"
#include "graphics/gdiplus/gdiplus_runtime.h"

namespace Malvor {
namespace Graphics {

IFactory2* GdiPlusFactoryImpl::create() {
  if (!acquireGdiPlus()) return nullptr;
  return new GdiPlusFactoryImpl;
}

GdiPlusFactoryImpl::~GdiPlusFactoryImpl() {
  // GDI+ objects of the members go while GDI+ still runs.
  fontCollection.reset();
  bitmapFactory.reset();
  releaseGdiPlus();
  recorderFactory.reset();
  filterFactory.reset();
}

ResultCode GdiPlusFactoryImpl::queryInterface(const uint8 iid[16], void** obj) {
  if (!obj) return E_INVALIDARG;
  FUnknown* part = nullptr;
  if (fuidBytesEqual(iid, fuidData(IFactory::iid)) || fuidBytesEqual(iid, fuidData(IFactory2::iid)))
    part = static_cast<IFactory2*>(this);
  else if (fuidBytesEqual(iid, fuidData(IFactoryWin::iid)))
    part = static_cast<IFactoryWin*>(this);
  if (!part) return FObject::queryInterface(iid, obj);
  addRef();
  *obj = part;
  return S_OK;
}

IBitmapFactory* GdiPlusFactoryImpl::getBitmapFactory() {
  return bitmapFactory.get([] { return static_cast<IBitmapFactory*>(new GdiPlusBitmapFactoryImpl); });
}

// The filter factory, fonts, paths, draw devices and recorder of this back
// end are not offered yet.
IBitmapFilterFactory* GdiPlusFactoryImpl::getBitmapFilterFactory() { return nullptr; }
IFontCollection* GdiPlusFactoryImpl::getFontCollection() { return nullptr; }
IGraphicsPath* GdiPlusFactoryImpl::createGraphicsPath() { return nullptr; }
IDrawDevice* GdiPlusFactoryImpl::createBitmapDrawDevice(IBitmap*) { return nullptr; }
IDrawRecorderFactory* GdiPlusFactoryImpl::getDrawRecorderFactory() { return nullptr; }
IDrawDevice* GdiPlusFactoryImpl::createDrawDeviceHWND(HWND, const Geometry::VRect<double>&) { return nullptr; }
IDrawDevice* GdiPlusFactoryImpl::createDrawDeviceHDC(HDC, const Geometry::VRect<double>&, uint32) { return nullptr; }
IFontFace* GdiPlusFactoryImpl::createFontFromLogFont(const LOGFONTW*) { return nullptr; }

}  // namespace Graphics
}  // namespace Malvor
