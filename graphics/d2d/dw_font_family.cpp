/*
 * Wraps a DirectWrite family under a name fixed at construction and makes faces from it.
 * firstLocalizedName reads such a name from a family, and createFontFace later passes the stored
 * name and collection to DirectWrite to find the same family again.
 */
#include "graphics/d2d/dw_font_family.h"

#include "graphics/d2d/d2d_limits.h"
#include "graphics/d2d/dw_font_face.h"
#include "graphics/d2d/dw_text_format.h"

#include <new>
#include <vector>

namespace Malvor {
namespace Graphics {

using Microsoft::WRL::ComPtr;

DWFontFamiliy::DWFontFamiliy(IDWriteFactory* factory, IDWriteFontFamily* family, IDWriteFontCollection* collection,
                             const String& name)
    : factory(factory), family(family), collection(collection), name(name) {}

const char16* DWFontFamiliy::getName() { return name.wideText(); }

IFontFace* DWFontFamiliy::createFontFace(double size, uint32 style) {
  // A face of a size no float holds would measure as NaN.
  if (!factory || !isD2DNumber(size)) return nullptr;
  ComPtr<IDWriteTextFormat> format;
  // A null collection makes DirectWrite search the system fonts; a custom family must pass its own
  // collection or its name would not be found there.
  if (FAILED(factory->CreateTextFormat(name.wideText(), collection.Get(), DWTextFormat::weightOf(style),
                                       DWTextFormat::styleOf(style), DWRITE_FONT_STRETCH_NORMAL, float(size),
                                       DWTextFormat::kLocale, &format)))
    return nullptr;
  // The face keeps its own references to the format and to this family, so both outlive this call.
  return new (std::nothrow) DWFontFace(factory.Get(), this, format.Get(), style);
}

bool DWFontFamiliy::firstLocalizedName(IDWriteFontFamily* family, String& name) {
  ComPtr<IDWriteLocalizedStrings> names;
  if (!family || FAILED(family->GetFamilyNames(&names)) || !names || names->GetCount() == 0) return false;
  UINT32 length = 0;
  // The reported length leaves out the terminator, while GetString needs room for it: a name of 8
  // characters takes a buffer of 9. The upper limit also keeps length + 1 from wrapping.
  if (FAILED(names->GetStringLength(0, &length)) || length >= ConstString::kMaxLength) return false;
  std::vector<char16> buffer;
  try {
    buffer.resize(size_t(length) + 1);
  } catch (...) {
    return false;
  }
  if (FAILED(names->GetString(0, buffer.data(), length + 1))) return false;
  buffer[length] = 0;
  return name.assign(buffer.data(), int32(length));
}

}  // namespace Graphics
}  // namespace Malvor
