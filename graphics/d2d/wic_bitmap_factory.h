// The bitmap factory of the Direct2D back ends: WIC bitmaps from files,
// streams, resources, GDI handles, packed DIBs, caller memory and parts of
// other bitmaps, and the WIC codecs.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/recorder.h"

#include <wincodec.h>
#include <wrl/client.h>

namespace Malvor {
namespace Graphics {

class WICBitmapFactory : public FUnknownImpl::ImplementsImpl<
                             QueryInterfaceEnd<RefCounted>,
                             Directly<IBitmapFactoryWin2, IBitmapFactory2, IBitmapFactory3, IBitmapFactory4>,
                             Indirectly<IBitmapFactory, IBitmapFactoryWin>> {
 public:
  // A new factory over a WIC imaging factory (the GPU context's), one
  // reference for the caller; null without a WIC factory. The factory and
  // its bitmaps hold references of their own on the WIC factory, so they
  // may outlive the GPU context.
  static IBitmapFactory* create(IWICImagingFactory* factory);

  // IBitmapFactory
  IBitmap* createBitmapFromFile(FUnknown* path) override;
  IBitmap* createBitmapFromStream(IBStream* stream) override;
  IBitmap* createBitmap(const Geometry::VSize<double>& size) override;
  ResultCode getCodecs(IObjectList* list) override;
  // IBitmapFactoryWin
  IBitmap* createBitmapFromResource(HINSTANCE module, const char16* name) override;
  IBitmap* createBitmapFromHICON(HICON icon) override;
  IBitmap* createBitmapFromHBITMAP(HBITMAP bitmap) override;
  IBitmap* createBitmapFromScreen(const Geometry::VRect<double>& rect) override;
  HBITMAP createHBITMAP(IBitmap* bitmap, bool* callerOwns) override;
  // IBitmapFactoryWin2
  IBitmap* createBitmapFromDIB(const BITMAPINFOHEADER* packedDib) override;
  // IBitmapFactory2
  IBitmap* createBitmapFromRect(IBitmap* source, const Geometry::VRect<double>& rect) override;
  // IBitmapFactory3
  IBitmap* createBitmapFromMemory(const PixelDescription* desc, uint8* pixels, int64 size,
                                  void (*release)(uint8* pixels, int64 size, void* context), void* context) override;
  int32 getPreferredPixelFormat() override;
  // IBitmapFactory4
  ResultCode convertBitmap(IBitmap* source, IBitmap* destination) override;
  ResultCode getImageSize(IBStream* stream, uint32 size[2]) override;

  // A bitmap of the first frame of the image in stream, converted to
  // premultiplied BGRA; null when it cannot be decoded.
  IBitmap* loadFromStream(IStream* stream);

 private:
  explicit WICBitmapFactory(IWICImagingFactory* factory) : factory(factory) {}

  IBitmap* wrap(const Microsoft::WRL::ComPtr<IWICBitmap>& bitmap);

  Microsoft::WRL::ComPtr<IWICImagingFactory> factory;
};

}  // namespace Graphics
}  // namespace Malvor
