// What every DirectWrite text format of the library shares: the locale, the
// stretch, and how the style bits become weight and style.
#pragma once

#include "graphics/interfaces/graphicstypes.h"

#include <dwrite.h>

namespace Malvor {
namespace Graphics {
namespace DWTextFormat {

inline constexpr const char16* kLocale = L"en-us";

inline DWRITE_FONT_WEIGHT weightOf(uint32 style) {
  return (style & kFontBold) ? DWRITE_FONT_WEIGHT_BOLD : DWRITE_FONT_WEIGHT_NORMAL;
}
inline DWRITE_FONT_STYLE styleOf(uint32 style) {
  return (style & kFontItalic) ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL;
}

}  // namespace DWTextFormat
}  // namespace Graphics
}  // namespace Malvor
