// The bitmap factory of the GDI+ back end (also lent by the GDI back end
// for decoding and codecs).
#pragma once

#include "graphics/interfaces/bitmapfactory.h"

namespace Malvor {
namespace Graphics {

class GdiPlusBitmapFactoryImpl
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBitmapFactoryWin, IBitmapFactory2>,
                                          Indirectly<IBitmapFactory>> {
 public:
  IBitmap* createBitmapFromFile(FUnknown* path) override;
  // Loads the image and redraws it into a new bitmap: bitmaps read from
  // streams hold straight alpha.
  IBitmap* createBitmapFromStream(IBStream* stream) override;
  IBitmap* createBitmap(const Geometry::VSize<double>& size) override;
  ResultCode getCodecs(IObjectList* list) override;

  IBitmap* createBitmapFromResource(HINSTANCE module, const char16* name) override;
  IBitmap* createBitmapFromHICON(HICON icon) override;
  IBitmap* createBitmapFromHBITMAP(HBITMAP bitmap) override;
  IBitmap* createBitmapFromScreen(const Geometry::VRect<double>&) override { return nullptr; }
  HBITMAP createHBITMAP(IBitmap* bitmap, bool* callerOwns) override;

  IBitmap* createBitmapFromRect(IBitmap* source, const Geometry::VRect<double>& rect) override;
};

}  // namespace Graphics
}  // namespace Malvor
