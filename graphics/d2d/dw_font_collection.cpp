/*
 * Keeps a flat list of font families that can be searched by name, and makes font faces from GDI
 * font descriptions. The system's families enter the list at creation; addFontFiles later appends
 * those of a custom collection through the same addFamilies. Faces made from a LOGFONTW bypass the
 * list and get a family description of their own.
 */
#include "graphics/d2d/dw_font_collection.h"

#include "graphics/d2d/dw_font_face.h"
#include "graphics/d2d/dw_font_file_loading.h"
#include "graphics/d2d/dw_text_format.h"
#include "platform/com_adopt.h"

#include <climits>
#include <cstdlib>
#include <new>

namespace Malvor {
namespace Graphics {

using Microsoft::WRL::ComPtr;

DWFontCollection::DWFontCollection(IDWriteFactory* factory) : factory(factory) {}

DWFontCollection* DWFontCollection::create(IDWriteFactory* factory) {
  DWFontCollection* collection = new (std::nothrow) DWFontCollection(factory);
  if (!collection) return nullptr;
  ComPtr<IDWriteFontCollection> system;
  // Without a factory or a system collection the result is an empty collection, not null.
  if (factory && SUCCEEDED(factory->GetSystemFontCollection(&system, FALSE)) && system)
    collection->addFamilies(system.Get(), false);
  return collection;
}

void DWFontCollection::addFamilies(IDWriteFontCollection* collection, bool custom) {
  UINT32 count = collection->GetFontFamilyCount();
  for (UINT32 i = 0; i < count; ++i) {
    ComPtr<IDWriteFontFamily> family;
    // A family that cannot be read or has no name is skipped, so list indices may differ from
    // DirectWrite's own.
    if (FAILED(collection->GetFontFamily(i, &family)) || !family) continue;
    String name;
    if (!DWFontFamiliy::firstLocalizedName(family.Get(), name)) continue;
    // Only custom families are given their collection; those of the system get null.
    IPtr<DWFontFamiliy> entry(
        new (std::nothrow) DWFontFamiliy(factory.Get(), family.Get(), custom ? collection : nullptr, name));
    if (entry) families.add(entry);  // without memory the family is left out
  }
}

int32 DWFontCollection::getCount() { return int32(families.count()); }

IFontDescription* DWFontCollection::getFamily(int32 index) { return families.at(index).get(); }

IFontDescription* DWFontCollection::findFamily(const char16* name) {
  if (!name) return nullptr;
  // Only the exact spelling "System" is replaced; "system" is looked up as it stands. The
  // comparison with the family names below then ignores case.
  ConstString wanted(ConstString(name).compare(ConstString(L"System"), kCaseSensitive) == 0 ? L"Segoe UI" : name);
  for (int32 i = 0; i < int32(families.count()); ++i) {
    DWFontFamiliy* family = families.at(i).get();
    // The first match wins. System families were added first, so a custom family of the same name
    // is not found by name.
    if (wanted.compare(ConstString(family->getName()), kCaseInsensitive) == 0) return family;
  }
  return nullptr;
}

ResultCode DWFontCollection::addFontFiles(FUnknown* fileList) {
  if (!fileList) return E_INVALIDARG;
  if (!factory) return S_OK;
  ComPtr<IDWriteFontCollectionLoader> loader =
      adoptCom<IDWriteFontCollectionLoader>(new (std::nothrow) DWFontCollectionLoader(factory.Get(), fileList));
  if (!loader) return E_OUTOFMEMORY;
  // From here on a failure adds no families but still returns S_OK; errors are reported only for a
  // null list or lack of memory.
  if (FAILED(factory->RegisterFontCollectionLoader(loader.Get()))) return S_OK;
  // DirectWrite tells collections apart by their key; the list's address
  // is the key, and the enumerator never reads it.
  FUnknown* key = fileList;
  ComPtr<IDWriteFontCollection> collection;
  if (SUCCEEDED(factory->CreateCustomFontCollection(loader.Get(), &key, sizeof(key), &collection)) && collection)
    addFamilies(collection.Get(), true);
  // The loader must be registered while the collection is created, and is unregistered whether or
  // not that worked.
  factory->UnregisterFontCollectionLoader(loader.Get());
  return S_OK;
}

IFontFace* DWFontCollection::createFontFromLogFont(const LOGFONTW* logFont) {
  // INT_MIN is refused because its absolute value does not fit a 32-bit long, which labs below
  // would overflow.
  if (!logFont || !factory || logFont->lfHeight == INT_MIN) return nullptr;
  ComPtr<IDWriteGdiInterop> interop;
  ComPtr<IDWriteFont> font;
  ComPtr<IDWriteFontFamily> family;
  ComPtr<IDWriteFontCollection> familyCollection;
  String name;
  // The order matters, as each step uses what an earlier one filled in: interop, font, family,
  // then name and collection.
  if (FAILED(factory->GetGdiInterop(&interop)) || FAILED(interop->CreateFontFromLOGFONT(logFont, &font)) || !font ||
      FAILED(font->GetFontFamily(&family)) || !DWFontFamiliy::firstLocalizedName(family.Get(), name) ||
      FAILED(family->GetFontCollection(&familyCollection)))
    return nullptr;
  IPtr<DWFontFamiliy> description(
      new (std::nothrow) DWFontFamiliy(factory.Get(), family.Get(), familyCollection.Get(), name));
  if (!description) return nullptr;
  ComPtr<IDWriteTextFormat> format;
  // The sign of the height is dropped: -16 and 16 both give a size of 16. The null collection
  // makes DirectWrite look the name up among the system's fonts.
  if (FAILED(factory->CreateTextFormat(name.wideText(), nullptr, font->GetWeight(), font->GetStyle(),
                                       DWRITE_FONT_STRETCH_NORMAL, float(std::labs(logFont->lfHeight)),
                                       DWTextFormat::kLocale, &format)))
    return nullptr;
  uint32 style = 0;
  if (font->GetStyle() == DWRITE_FONT_STYLE_ITALIC) style |= kFontItalic;
  // Weights from 700 up count as bold, so semi-bold at 600 does not. Oblique is a style of its own
  // and sets no italic bit.
  if (font->GetWeight() >= DWRITE_FONT_WEIGHT_BOLD) style |= kFontBold;
  return new (std::nothrow) DWFontFace(factory.Get(), description.get(), format.Get(), style);
}

}  // namespace Graphics
}  // namespace Malvor
