// The factory of the back-end name "D2D": Direct2D drawing on the GPU
// context it owns.
#pragma once

#include "foundation/funknown.h"
#include "graphics/d2d/gpu_context.h"
#include "graphics/common/lazy_member.h"
#include "graphics/interfaces/colorspace.h"
#include "graphics/interfaces/factory.h"

#include <memory>

namespace Malvor {
namespace Graphics {

// Owns its GpuContext (null when the Direct2D, DirectWrite or WIC factory
// could not be made: the object then still exists and every operation that
// needs the context returns null) and four members made on first request.
// The getters may be called from several threads at once.
class D2DFactory
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>,
                                          Directly<IFactory2, IFactoryWin, IFactoryDirect2D, IFactoryDirect2DExt,
                                                   IFactoryDirectComposition, IFactoryDirect2DTextures,
                                                   IColorManagement>,
                                          Indirectly<IFactory>> {
 public:
  // Builds the GPU context on the calling thread.
  D2DFactory();
  ~D2DFactory() override;

  // The context, or null when it could not be set up. Borrowed.
  GpuContext* gpuContext() const { return context.get(); }

  // IFactory
  IBitmapFactory* getBitmapFactory() override;
  IBitmapFilterFactory* getBitmapFilterFactory() override;
  IFontCollection* getFontCollection() override;
  IGraphicsPath* createGraphicsPath() override;
  IDrawDevice* createBitmapDrawDevice(IBitmap* target) override;
  IGradient* createGradient(uint32 count, const ColorARGB* colors, const double* positions) override;
  IGraphicsPath* createTextPath(const char16* text, IFontFace* face) override;
  // IFactory2
  IDrawRecorderFactory* getDrawRecorderFactory() override;

  // IFactoryWin
  IDrawDevice* createDrawDeviceHWND(HWND window, const Geometry::VRect<double>& updateRect) override;
  IDrawDevice* createDrawDeviceHDC(HDC dc, const Geometry::VRect<double>& rect, uint32 flags) override;
  IPermanentDrawDevice* createPermanentDrawDeviceHWND(HWND window) override;
  IFontFace* createFontFromLogFont(const LOGFONTW* logFont) override;

  // IFactoryDirect2D
  IDrawDevice* createGDIInterOpDrawDevice(IBitmap* target) override;
  IWindowSwapChain* createWindowSwapChain(HWND window) override;
  ID2DPrintControl* createPrintControl(IPrintDocumentPackageTarget* target, const Geometry::VSize<double>& pageSize,
                                       const Geometry::VSize<double>& dotsPerInch) override;

  // IFactoryDirect2DExt
  IDrawDevice* createBitmapDrawDeviceExt(IBitmap* target, bool softwareOnly) override;

  // IFactoryDirectComposition
  IDirectCompositionSurface* createDirectCompositionSurface(HWND window) override;

  // IFactoryDirect2DTextures
  ID2DTextureDrawDevice* createTextureDrawDevice(const Geometry::VSize<int32>* size, uint32 textureFormat,
                                                 bool flag) override;
  ResultCode checkTextureFormatSupport(uint32 textureFormat, uint32 query) override;

  // IColorManagement
  IColorspace* createColorspace(const ColorSpaceDescriptor* descriptor) override;
  ResultCode convertColor(IColorspace* from, IColorspace* to, const float in[4], float out[4]) override;
  ResultCode convertColorARGB(IColorspace* from, IColorspace* to, const uint32* in, uint32* out) override;

 private:
  std::unique_ptr<GpuContext> context;
  LazyMember<IBitmapFactory> bitmapFactory;
  LazyMember<IFontCollection> fontCollection;
  LazyMember<IBitmapFilterFactory> bitmapFilterFactory;
  LazyMember<IDrawRecorderFactory> drawRecorderFactory;
};

// A new "D2D" factory, its IFactory2 part with one reference; null when its
// memory is not available.
IFactory2* createD2DFactory();

}  // namespace Graphics
}  // namespace Malvor
