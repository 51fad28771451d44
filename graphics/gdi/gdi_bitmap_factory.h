// The bitmap factory of the GDI back end. Images are decoded through GDI+
// and redrawn into DIB sections; codecs are those of the GDI+ back end.
#pragma once

#include "graphics/interfaces/bitmapfactory.h"

namespace Malvor {
namespace Graphics {

class GdiBitmapFactoryImpl
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>,
                                          Directly<IBitmapFactoryWin, IBitmapFactory2, IBitmapFactory3, IBitmapFactory4>> {
 public:
  // codecSource: the GDI+ bitmap factory that lists the codecs (lent; it
  // must outlive this factory; may be null).
  explicit GdiBitmapFactoryImpl(IBitmapFactory* codecSource) : gdiPlusBitmapFactory(codecSource) {}

  IBitmap* createBitmapFromFile(FUnknown* path) override;
  IBitmap* createBitmapFromStream(IBStream* stream) override;
  IBitmap* createBitmap(const Geometry::VSize<double>& size) override;
  ResultCode getCodecs(IObjectList* list) override;

  IBitmap* createBitmapFromResource(HINSTANCE module, const char16* name) override;
  IBitmap* createBitmapFromHICON(HICON icon) override;
  IBitmap* createBitmapFromHBITMAP(HBITMAP bitmap) override;
  IBitmap* createBitmapFromScreen(const Geometry::VRect<double>& rect) override;
  HBITMAP createHBITMAP(IBitmap* bitmap, bool* callerOwns) override;

  IBitmap* createBitmapFromRect(IBitmap* source, const Geometry::VRect<double>& rect) override;

  IBitmap* createBitmapFromMemory(const PixelDescription* desc, uint8* pixels, int64 size,
                                  ReleasePixelsFunction release, void* context) override;
  int32 getPreferredPixelFormat() override { return 3; }

  ResultCode convertBitmap(IBitmap*, IBitmap*) override { return E_NOTIMPL; }
  ResultCode getImageSize(IBStream* stream, uint32 size[2]) override;

 private:
  IBitmapFactory* gdiPlusBitmapFactory;
};

}  // namespace Graphics
}  // namespace Malvor
