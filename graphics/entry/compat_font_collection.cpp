/*
 * Looks up legacy font families in a cache first and asks the wrapped collection only on a miss,
 * wrapping and caching what it finds.
 */
#include "graphics/entry/compat_font_collection.h"

#include <new>

namespace Malvor {
namespace Graphics {
namespace OldCompat {

CompatFontCollection::CompatFontCollection(Graphics::IFontCollection* wrapped)
    : wrapped(IPtr<Graphics::IFontCollection>::share(wrapped)) {}

int32 CompatFontCollection::getCount() { return wrapped ? wrapped->getCount() : 0; }

IFontDescriptionCompat* CompatFontCollection::getFontById(int32 id) {
  // The pointer handed out is borrowed from the cache. Growing the vector moves the entries but
  // not the adapters they point to, so earlier results stay valid while the collection lives.
  for (const Entry& entry : cache)
    if (entry.id == id) return entry.description.get();
  if (!wrapped) return nullptr;
  Graphics::IFontDescription* family = wrapped->getFamily(id);
  return family ? append(id, family) : nullptr;
}

IFontDescriptionCompat* CompatFontCollection::getFontByName(const char16* name) {
  if (!name) return nullptr;
  for (const Entry& entry : cache)
    if (entry.name == name) return entry.description.get();
  if (!wrapped) return nullptr;
  Graphics::IFontDescription* family = wrapped->findFamily(name);
  return family ? append(-1, family) : nullptr;
}

ResultCode CompatFontCollection::addFontFiles(FUnknown* fileList) {
  return wrapped ? wrapped->addFontFiles(fileList) : E_FAIL;
}

IFontDescriptionCompat* CompatFontCollection::append(int32 id, Graphics::IFontDescription* family) {
  const char16* name = family->getName();
  IPtr<CompatFontDescription> description(new (std::nothrow) CompatFontDescription(family));
  if (!description) return nullptr;
  try {
    // The entry takes a second reference, which keeps the adapter alive once the local one is
    // released. A family without a name is stored under an empty string.
    cache.push_back(Entry{id, name ? std::wstring(name) : std::wstring(), description});
  } catch (const std::bad_alloc&) {
    return nullptr;  // the cache holds the only long-lived reference
  }
  return description.get();
}

}  // namespace OldCompat
}  // namespace Graphics
}  // namespace Malvor
