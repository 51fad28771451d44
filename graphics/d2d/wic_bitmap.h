// The bitmap of the Direct2D back ends: pixels in a WIC bitmap in system
// memory, one Direct2D copy per Direct2D device that draws it.
#pragma once

#include "foundation/funknown.h"
#include "foundation/ireference.h"
#include "foundation/tarray.h"
#include "graphics/d2d/d2d_native_interfaces.h"

#include <d2d1_1.h>
#include <wincodec.h>
#include <wrl/client.h>

namespace Malvor {
namespace Graphics {

// One Direct2D copy of a bitmap, made for one Direct2D device. The device is
// a key only: the link holds no reference to it.
struct D2D1BitmapLink : Core::ReferenceImpl<> {
  D2D1BitmapLink(ID2D1Bitmap* copy, ID2D1Device* device) : bitmap(copy), device(device) {}

  Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
  ID2D1Device* device;
};

// The release function a caller hands over with its pixel memory.
using BitmapMemoryRelease = void (*)(uint8* pixels, int64 size, void* context);

class WICBitmap : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<ID2DBitmap, ID2DBitmap2>,
                                                      Indirectly<IBitmap, IWinBitmap>> {
 public:
  // A new bitmap over wicBitmap, with one reference for the caller; null for
  // a null WIC bitmap. The bitmap takes references of its own on both: it
  // may outlive the factory that made it.
  static WICBitmap* create(IWICImagingFactory* factory, IWICBitmap* wicBitmap);

  // Hands the caller's pixel memory to the bitmap: when the bitmap is
  // destroyed and size is not 0, release(pixels, size, context) runs, or
  // free(pixels) when release is null.
  void adoptMemory(uint8* pixels, int64 size, BitmapMemoryRelease release, void* context);

  // IBitmap
  Geometry::VSize<double>* getSize(Geometry::VSize<double>* result) override;
  IBitmapPixelAccessor* lockPixels(uint32 mode) override;
  // IWinBitmap
  HBITMAP getHBITMAP() override;
  // ID2DBitmap
  IWICBitmap* getWICBitmap() override;
  ID2D1Bitmap* getD2DBitmap(ID2D1RenderTarget* target, ID2D1Device* device) override;
  int32 forgetDevice(ID2D1Device* device) override;
  int32 unregisterAll() override;
  bool convertPixelFormat(const GUID* wicPixelFormat) override;
  // ID2DBitmap2
  ResultCode drawToRenderTarget(ID2D1RenderTarget* target, ID2DDrawDevice* device,
                                const Geometry::VRect<double>& sourceRect, const Geometry::VRect<double>& destRect,
                                double alpha) override;

 private:
  WICBitmap(IWICImagingFactory* factory, IWICBitmap* wicBitmap);
  ~WICBitmap() override;

  ResultCode drawThroughScaledCopies(ID2D1RenderTarget* target, ID2DDrawDevice* device, uint32 maxSize,
                                     const Geometry::VRect<double>& sourceRect, const Geometry::VRect<double>& destRect,
                                     double alpha);
  void deleteHBITMAP();

  Microsoft::WRL::ComPtr<IWICImagingFactory> factory;
  Microsoft::WRL::ComPtr<IWICBitmap> wicBitmap;
  HBITMAP hbitmap = nullptr;
  void* memoryContext = nullptr;
  uint8* memoryData = nullptr;
  int64 memorySize = 0;
  BitmapMemoryRelease memoryRelease = nullptr;
  TArray<IPtr<D2D1BitmapLink>> links;
  double width = 0;
  double height = 0;
};

}  // namespace Graphics
}  // namespace Malvor
