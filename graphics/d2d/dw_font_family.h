// A DirectWrite font family as the library's font description.
#pragma once

#include "foundation/fstring.h"
#include "graphics/interfaces/font.h"

#include <dwrite.h>
#include <wrl/client.h>

namespace Malvor {
namespace Graphics {

class DWFontFamiliy : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFontDescription>> {
 public:
  // collection is null for a family of the system collection.
  DWFontFamiliy(IDWriteFactory* factory, IDWriteFontFamily* family, IDWriteFontCollection* collection,
                const String& name);

  const char16* getName() override;
  // A face over a new text format of this family; null when DirectWrite
  // refuses the format (a size that is not positive, for one).
  IFontFace* createFontFace(double size, uint32 style) override;

  IDWriteFontFamily* fontFamily() const { return family.Get(); }
  // The family's first localized name, whatever its locale; false when the
  // family has none or it cannot be read.
  static bool firstLocalizedName(IDWriteFontFamily* family, String& name);

 private:
  Microsoft::WRL::ComPtr<IDWriteFactory> factory;
  Microsoft::WRL::ComPtr<IDWriteFontFamily> family;
  Microsoft::WRL::ComPtr<IDWriteFontCollection> collection;
  String name;
};

}  // namespace Graphics
}  // namespace Malvor
