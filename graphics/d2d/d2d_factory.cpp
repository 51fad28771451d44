/*
 * Hands out drawing objects that are built on one GPU context, which is created together with the
 * factory. The bitmap, filter, font and recorder factories or collections are made on first
 * request and kept until the factory ends, while the create functions pass their arguments on to
 * the class concerned. The context can be null, and calls that need one of its devices or
 * factories to go on then answer null or a failure code. Colour conversion, gradients and
 * recording do not use it. The shared objects and the context are released in a set order at the
 * end.
 */
#include "graphics/d2d/d2d_factory.h"

#include "graphics/color/color_space_management.h"

#include "graphics/d2d/d2d_device_bitmap_registry.h"
#include "graphics/d2d/d2d_draw_device.h"
#include "graphics/d2d/d2d_gradient.h"
#include "graphics/d2d/d2d_path_geometry.h"
#include "graphics/d2d/d2d_texture_draw_device.h"
#include "graphics/dcomp/direct_composition_surface.h"
#include "graphics/d2d/dw_font_collection.h"
#include "graphics/d2d/print_control.h"
#include "graphics/dcomp/window_swap_chain.h"
#include "graphics/d2d/wic_bitmap_factory.h"
#include "graphics/filters/bitmap_filter_factory.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/filter.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/recorder.h"
#include "graphics/recorder/draw_recorder_factory.h"

#include <new>

namespace Malvor {
namespace Graphics {

// The members and creators whose classes are not part of the library yet
// answer null (or a failure code); each joins here with its class.

D2DFactory::D2DFactory() : context(GpuContext::create()) {}

// The bitmap factory and font collection were made from the context's WIC and DirectWrite
// factories, so they go while it still stands. The context goes last, because the registry call
// needs its Direct2D device.
D2DFactory::~D2DFactory() {
  bitmapFactory.reset();
  fontCollection.reset();
  // Bitmaps drawn with this factory's device drop their copies for it.
  if (context && context->d2dDevice()) {
    // Holds a reference of its own, so the device stays valid for the whole registry call.
    Microsoft::WRL::ComPtr<ID2D1Device> device(context->d2dDevice());
    D2DDeviceBitmapRegistry::deviceDestroyed(device.Get());
  }
  drawRecorderFactory.reset();
  bitmapFilterFactory.reset();
  context.reset();
}

IBitmapFactory* D2DFactory::getBitmapFactory() {
  // Tested before the lookup, since the WIC factory is read from the context even when the bitmap
  // factory already exists.
  if (!context) return nullptr;
  IWICImagingFactory* wic = context->wicFactory();
  return bitmapFactory.get([wic] { return WICBitmapFactory::create(wic); });
}

IBitmapFilterFactory* D2DFactory::getBitmapFilterFactory() {
  // The filter factory receives this object as its IFactory2, so the destructor resets it while
  // the factory is still there.
  return bitmapFilterFactory.get([this] { return BitmapFilterFactory::create(static_cast<IFactory2*>(this)); });
}

IFontCollection* D2DFactory::getFontCollection() {
  if (!context) return nullptr;
  IDWriteFactory* dwrite = context->dwriteFactory();
  // The lambda names its result type so that the new collection is converted to the interface
  // pointer inside it.
  return fontCollection.get([dwrite]() -> IFontCollection* { return DWFontCollection::create(dwrite); });
}

IDrawRecorderFactory* D2DFactory::getDrawRecorderFactory() {
  return drawRecorderFactory.get([] { return DrawRecorderFactory::create(); });
}

IGraphicsPath* D2DFactory::createGraphicsPath() {
  if (!context || !context->d2dFactory()) return nullptr;
  ID2D1PathGeometry* geometry = nullptr;
  // The new geometry has no figures yet; the path object made around it also gets the Direct2D
  // factory.
  if (FAILED(context->d2dFactory()->CreatePathGeometry(&geometry))) return nullptr;
  return D2DPathGeometryImpl::create(geometry, context->d2dFactory());
}

IDrawDevice* D2DFactory::createBitmapDrawDevice(IBitmap* target) {
  if (!context) return nullptr;
  // Gives the same device as createBitmapDrawDeviceExt with softwareOnly false.
  return D2DDrawDevice::createForBitmap(context->d2dFactory(), context->d2dDevice(), target,
                                        D2DDrawDevice::kBitmapGpu);
}

IGradient* D2DFactory::createGradient(uint32 count, const ColorARGB* colors, const double* positions) {
  return D2DGradientImpl::create(count, colors, positions);
}

IGraphicsPath* D2DFactory::createTextPath(const char16* text, IFontFace* face) {
  // All arguments are tested before the geometry is created, so a refused call leaves none behind.
  if (!text || !face || !context || !context->d2dFactory()) return nullptr;
  ID2D1PathGeometry* geometry = nullptr;
  if (FAILED(context->d2dFactory()->CreatePathGeometry(&geometry))) return nullptr;
  return D2DPathGeometryImpl::createFromText(geometry, text, face, context->d2dFactory());
}

IDrawDevice* D2DFactory::createDrawDeviceHWND(HWND window, const Geometry::VRect<double>& updateRect) {
  return nullptr;
}

IDrawDevice* D2DFactory::createDrawDeviceHDC(HDC dc, const Geometry::VRect<double>& rect, uint32 flags) {
  // Written as a negated comparison so that a height that is not a number is refused too; height
  // <= 0 would let it through.
  if (!dc || !(rect.height > 0) || !context) return nullptr;
  // Both targets have a Direct2D device of their own, of which the device
  // tells the bitmap registry at its end.
  const int32 mode = (flags & 2) ? int32(D2DDrawDevice::kOffscreen) : int32(flags & 1);
  // Bit 2 takes precedence over bit 1: flags 3 give kOffscreen, flags 1 give mode 1 and flags 4
  // give mode 0.
  return D2DDrawDevice::createForHDC(context->d2dFactory(), context->wicFactory(), dc, rect, mode, nullptr);
}

IPermanentDrawDevice* D2DFactory::createPermanentDrawDeviceHWND(HWND window) {
  if (!context || !context->d2dFactory()) return nullptr;
  return static_cast<IPermanentDrawDevice*>(D2DDrawDevice::createForHWND(context->d2dFactory(), window));
}

IFontFace* D2DFactory::createFontFromLogFont(const LOGFONTW* logFont) {
  // Goes through getFontCollection, so the first call may also build the collection. A missing
  // collection, or one without this interface, gives a null font.
  QueryPtr<ID2DFontCollection> fonts(getFontCollection());
  return fonts ? fonts->createFontFromLogFont(logFont) : nullptr;
}

IDrawDevice* D2DFactory::createGDIInterOpDrawDevice(IBitmap* target) {
  if (!context) return nullptr;
  return D2DDrawDevice::createForBitmap(context->d2dFactory(), context->d2dDevice(), target,
                                        D2DDrawDevice::kBitmapGdiCompatible);
}

IWindowSwapChain* D2DFactory::createWindowSwapChain(HWND window) {
  // The namespace must be written out: inside the class the plain name finds this one-argument
  // member and the call would not compile. The same holds for checkTextureFormatSupport.
  return Graphics::createWindowSwapChain(context.get(), window, static_cast<IFactory2*>(this));
}

ID2DPrintControl* D2DFactory::createPrintControl(IPrintDocumentPackageTarget* target,
                                                 const Geometry::VSize<double>& pageSize,
                                                 const Geometry::VSize<double>& dotsPerInch) {
  if (!target) return nullptr;
  return PrintControl::create(context.get(), target, pageSize, dotsPerInch);
}

IDrawDevice* D2DFactory::createBitmapDrawDeviceExt(IBitmap* target, bool softwareOnly) {
  if (!context) return nullptr;
  return D2DDrawDevice::createForBitmap(context->d2dFactory(), context->d2dDevice(), target,
                                        softwareOnly ? D2DDrawDevice::kBitmapSoftware : D2DDrawDevice::kBitmapGpu);
}

IDirectCompositionSurface* D2DFactory::createDirectCompositionSurface(HWND window) {
  return DirectCompositionSurface::create(context.get(), window, static_cast<IFactory2*>(this));
}

ID2DTextureDrawDevice* D2DFactory::createTextureDrawDevice(const Geometry::VSize<int32>* size, uint32 textureFormat,
                                                           bool flag) {
  if (!context) return nullptr;
  return D2DTextureDrawDevice::create(context->d2dDevice(), context->dxgiDevice(), size, textureFormat, flag);
}

ResultCode D2DFactory::checkTextureFormatSupport(uint32 textureFormat, uint32 query) {
  if (!context) return E_FAIL;  // no device to ask
  return Graphics::checkTextureFormatSupport(context->d2dDevice(), context->dxgiDevice(), textureFormat, query);
}

IColorspace* D2DFactory::createColorspace(const ColorSpaceDescriptor* descriptor) {
  // Needs no context, so colour spaces work even where the GPU context could not be created.
  return ColorSpaceManagement::createColorSpace(descriptor);
}

ResultCode D2DFactory::convertColor(IColorspace* from, IColorspace* to, const float in[4], float out[4]) {
  return ColorSpaceManagement::convertColor(from, to, in, out);
}

ResultCode D2DFactory::convertColorARGB(IColorspace* from, IColorspace* to, const uint32* in, uint32* out) {
  return ColorSpaceManagement::convertColor8(from, to, in, out);
}

// Answers null when memory runs out instead of throwing. A factory that is not null may still lack
// its context, so callers must test what the create functions return as well.
IFactory2* createD2DFactory() { return new (std::nothrow) D2DFactory; }

}  // namespace Graphics
}  // namespace Malvor
