// The legacy font collection: lives inside its factory adapter and caches
// one family adapter per family looked up, so that a family always answers
// the same object.
#pragma once

#include "graphics/entry/compat_font.h"

#include <string>
#include <vector>

namespace Malvor {
namespace Graphics {
namespace OldCompat {

class CompatFontCollection
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<NonDestroyable>, Directly<IFontCollectionCompat>> {
 public:
  // `wrapped` may be null (a factory without fonts): then every lookup
  // answers null, the count 0 and adding files E_FAIL.
  explicit CompatFontCollection(Graphics::IFontCollection* wrapped);

  void destructorSlot() override {}
  int32 getCount() override;
  IFontDescriptionCompat* getFontById(int32 id) override;
  IFontDescriptionCompat* getFontByName(const char16* name) override;
  ResultCode addFontFiles(FUnknown* fileList) override;

 private:
  struct Entry {
    int32 id;  // -1 for entries made by name
    std::wstring name;  // the family's own name
    IPtr<CompatFontDescription> description;
  };

  IFontDescriptionCompat* append(int32 id, Graphics::IFontDescription* family);

  // Destroyed in reverse order: the cache before the wrapped collection.
  IPtr<Graphics::IFontCollection> wrapped;
  std::vector<Entry> cache;
};

}  // namespace OldCompat
}  // namespace Graphics
}  // namespace Malvor
