// The Direct2D factories' font collection: the system's DirectWrite
// families in DirectWrite's order, then the families of every font-file list
// added, in their order.
#pragma once

#include "foundation/tarray.h"
#include "graphics/d2d/dw_font_family.h"

namespace Malvor {
namespace Graphics {

class DWFontCollection
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<ID2DFontCollection>,
                                          Indirectly<IFontCollection>> {
 public:
  // A new collection of the system families; empty when DirectWrite has no
  // system collection (or factory is null).
  static DWFontCollection* create(IDWriteFactory* factory);

  int32 getCount() override;
  IFontDescription* getFamily(int32 index) override;
  // "System" (exactly) stands for "Segoe UI"; names compare ignoring case.
  IFontDescription* findFamily(const char16* name) override;
  ResultCode addFontFiles(FUnknown* fileList) override;
  // Null for a null record, an lfHeight of INT_MIN (no size to take) or a
  // font DirectWrite does not know.
  IFontFace* createFontFromLogFont(const LOGFONTW* logFont) override;

 private:
  explicit DWFontCollection(IDWriteFactory* factory);
  // collection is kept by each family only when custom.
  void addFamilies(IDWriteFontCollection* collection, bool custom);

  Microsoft::WRL::ComPtr<IDWriteFactory> factory;
  TArray<IPtr<DWFontFamiliy>> families;  // grows by 10
};

}  // namespace Graphics
}  // namespace Malvor
