/*
 * Lists the installed font families, creates GDI font faces from them and measures text with those
 * faces. The collection fills its list through a GDI enumeration callback that keeps one
 * description per family name; a description then makes faces, each of which owns an HFONT and a
 * reference to its description. Font files added later go to the GDI+ collection as well, so that
 * both know the same families, and are followed by another enumeration that adds the new names.
 */
#include "graphics/gdi/gdi_fonts.h"

#include "foundation/fstring.h"
#include "graphics/common/font_file_entries.h"

#include <climits>
#include <cmath>
#include <cwchar>
#include <new>

namespace Malvor {
namespace Graphics {

namespace {

// Code-unit order; a prefix sorts first.
bool sortsBefore(const char16* a, const char16* b) {
  // The end of b needs no test of its own: its 0 differs from any non-zero unit in a and stops the
  // loop. Equal names give false.
  for (; *a && *a == *b; ++a, ++b) {
  }
  return uint16(*a) < uint16(*b);
}

}  // namespace

FontMetrics fontMetricsFromTextMetric(const TEXTMETRICW& metric) {
  FontMetrics out;
  out.ascent = metric.tmAscent;
  out.descent = metric.tmDescent;
  out.leading = metric.tmExternalLeading;
  // TEXTMETRIC has no field for the height of capitals, so the ascent stands in for it.
  out.capHeight = metric.tmAscent;
  out.maxCharWidth = metric.tmMaxCharWidth;
  return out;
}

ResultCode GdiFontDescription::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  const bool asked = fuidBytesEqual(iid, fuidData(IFontDescription::iid));
  return answerPart(asked ? static_cast<IFontDescription*>(this) : nullptr, iid, obj);
}

IFontFace* GdiFontDescription::createFontFace(double size, uint32 style) {
  // Written as a negated comparison so that NaN is refused too, along with sizes whose height
  // would not fit a LONG.
  if (!(std::fabs(size) < 2147483647.0)) return nullptr;
  LOGFONTW made = logFont;
  // A negative height asks GDI for the height of the characters rather than of the whole cell. A
  // size of 12.7 becomes -12.
  made.lfHeight = LONG(std::trunc(-size));
  made.lfWidth = 0;
  // Style bit 1 is bold, 2 italic and 16 underline, so a style of 3 gives a bold italic font.
  // GdiFontFace::create maps a LOGFONT back to the same bits.
  made.lfWeight = (style & 1) ? FW_BOLD : FW_NORMAL;
  made.lfItalic = (style & 2) ? 1 : 0;
  made.lfUnderline = (style & 16) ? 1 : 0;
  made.lfStrikeOut = 0;
  // A symbol font keeps its character set, since another one could make GDI choose a different
  // font in its place.
  if (made.lfCharSet != SYMBOL_CHARSET) {
    made.lfCharSet = DEFAULT_CHARSET;
    made.lfQuality = PROOF_QUALITY;
  }
  return new (std::nothrow) GdiFontFace(this, made, size, style);
}

// The face takes a reference of its own to the description, so it can outlive the pointer its
// maker held. hfont may be null when GDI cannot create the font; the measuring methods then answer
// E_UNEXPECTED.
GdiFontFace::GdiFontFace(IFontDescription* description, const LOGFONTW& font, double size, uint32 style)
    : ImplementsImpl(IPtr<IFontDescription>::share(description).detach()),
      size(size),
      style(style),
      logFont(font),
      hfont(CreateFontIndirectW(&font)) {}

GdiFontFace::~GdiFontFace() {
  if (hfont) DeleteObject(hfont);
}

IFontFace* GdiFontFace::create(const LOGFONTW* logFont) {
  // LONG_MIN is refused because a LONG cannot hold its positive counterpart.
  if (!logFont || logFont->lfHeight == LONG_MIN) return nullptr;
  TEXTMETRICW noMetric = {};
  IPtr<GdiFontDescription> description(new (std::nothrow) GdiFontDescription(*logFont, noMetric));
  if (!description) return nullptr;
  // Weights above 500 count as bold. A height of -16 with weight 700 and italic set gives size 16
  // and style 3.
  uint32 style = (logFont->lfWeight > 500 ? 1u : 0u) | (logFont->lfItalic ? 2u : 0u) | (logFont->lfUnderline ? 16u : 0u);
  return new (std::nothrow) GdiFontFace(description, *logFont, std::abs(double(logFont->lfHeight)), style);
}

IFontDescription* GdiFontFace::getDescription() { return static_cast<IFontDescription*>(font()); }

ResultCode GdiFontFace::getMetrics(FontMetrics* out) {
  if (!hfont) return E_UNEXPECTED;
  if (!out) return E_INVALIDARG;
  HDC screen = GetDC(nullptr);
  if (!screen) return 1;
  HGDIOBJ previous = SelectObject(screen, hfont);
  TEXTMETRICW metric = {};
  bool measured = GetTextMetricsW(screen, &metric) != FALSE;
  // The font is taken out again before the screen DC goes back, so that hfont can be deleted
  // later.
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  if (!measured) return 1;
  *out = fontMetricsFromTextMetric(metric);
  return 0;
}

ResultCode GdiFontFace::getStringWidth(const char16* text, double* width) {
  if (!hfont) return E_UNEXPECTED;
  if (!text || !width) return E_INVALIDARG;
  size_t length = std::wcslen(text);
  // A text too long for an int is refused here, while GdiDrawDevice::getStringWidth measures a
  // shortened length. Both add 1 to the extent.
  if (length > size_t(INT_MAX)) return 1;
  HDC screen = GetDC(nullptr);
  if (!screen) return 1;
  HGDIOBJ previous = SelectObject(screen, hfont);
  SIZE extent = {};
  bool measured = GetTextExtentPoint32W(screen, text, int(length), &extent) != FALSE;
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  if (!measured) return 1;
  *width = extent.cx + 1.0;
  return 0;
}

ResultCode GdiFontFace::getLogFont(LOGFONTW* out) {
  if (!out) return E_INVALIDARG;
  *out = logFont;
  return 0;
}

void GdiFontFace::setAttachment(FUnknown* object) {
  // Takes over the caller's reference and releases the former attachment; null just clears it.
  // GdiDrawDevice keeps the matching GDI+ face here.
  if (object != attachment.get()) attachment = IPtr<FUnknown>(object);
}

GdiFontCollection::GdiFontCollection(IFactory2* gdiPlus) : gdiPlusFactory(IPtr<IFactory2>::share(gdiPlus)) {}

IFontCollection* GdiFontCollection::create(IFactory2* gdiPlus) {
  auto* collection = new (std::nothrow) GdiFontCollection(gdiPlus);
  if (!collection) return nullptr;
  // Only lack of memory counts as failure. Without a screen DC the collection is returned empty.
  if (!collection->enumerateFonts()) {
    collection->release();
    return nullptr;
  }
  return collection;
}

ResultCode GdiFontCollection::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  const bool asked = fuidBytesEqual(iid, fuidData(IFontCollection::iid));
  return answerPart(asked ? static_cast<IFontCollection*>(this) : nullptr, iid, obj);
}

IFontDescription* GdiFontCollection::getFamily(int32 index) {
  if (index < 0 || index >= getCount()) return nullptr;
  return families[size_t(index)].get();
}

IFontDescription* GdiFontCollection::findFamily(const char16* name) {
  if (!name) return nullptr;
  ConstString wanted(name);
  // The names are compared one by one without regard to case, so the search works whether or not
  // the list is sorted. The result is borrowed from the collection.
  for (auto& family : families)
    if (ConstString(family->getName()).compare(wanted, kCaseInsensitive) == 0) return family.get();
  return nullptr;
}

bool GdiFontCollection::enumerateFonts() {
  HDC screen = GetDC(nullptr);
  if (!screen) return true;
  LOGFONTW every = {};
  // DEFAULT_CHARSET covers all character sets, so a family can be reported several times; the
  // callback drops the repeats. The list is not cleared first, so a second run only adds names and
  // earlier descriptions stay valid.
  every.lfCharSet = DEFAULT_CHARSET;
  outOfMemory = false;
  EnumFontFamiliesExW(screen, &every, reinterpret_cast<FONTENUMPROCW>(&enumFontFamilyProc), LPARAM(this), 0);
  ReleaseDC(nullptr, screen);
  return !outOfMemory;
}

int CALLBACK GdiFontCollection::enumFontFamilyProc(const LOGFONTW* logFont, const TEXTMETRICW* metric, DWORD,
                                                   LPARAM self) {
  auto* collection = reinterpret_cast<GdiFontCollection*>(self);
  // Returning 1 continues the enumeration and 0 ends it. Names starting with @ are the variants
  // for vertical text and are left out.
  if (!logFont || logFont->lfFaceName[0] == L'@') return 1;
  LOGFONTW copy = *logFont;
  // The name is terminated in the copy before findFamily reads it as a string.
  copy.lfFaceName[LF_FACESIZE - 1] = 0;
  if (!collection->families.empty() && collection->findFamily(copy.lfFaceName)) return 1;
  TEXTMETRICW noMetric = {};
  // Out of memory the enumeration stops: nothing may leave through GDI.
  IPtr<GdiFontDescription> family(new (std::nothrow) GdiFontDescription(copy, metric ? *metric : noMetric));
  try {
    if (family) collection->families.push_back(family);
  } catch (const std::bad_alloc&) {
    family.reset();
  }
  if (family) return 1;
  collection->outOfMemory = true;
  return 0;
}

// Swaps the held pointers, so descriptions stay where they are but their indexes for getFamily can
// change. Only addFontFiles sorts; before that the families stand in the order GDI reported them.
void GdiFontCollection::sortByName() {
  for (size_t i = 0; i < families.size(); ++i)
    for (size_t j = i + 1; j < families.size(); ++j)
      if (sortsBefore(families[j]->getName(), families[i]->getName())) std::swap(families[i], families[j]);
}

ResultCode GdiFontCollection::addFontFiles(FUnknown* fileList) {
  if (!fileList) return E_INVALIDARG;
  IPtr<FUnknown> heldList = IPtr<FUnknown>::share(fileList);
  // The cast is not checked, so the caller must pass an object that really is an IFontFileList.
  auto* list = reinterpret_cast<IFontFileList*>(fileList);
  if (gdiPlusFactory) {
    if (IFontCollection* gdiPlusFonts = gdiPlusFactory->getFontCollection()) {
      gdiPlusFonts->addFontFiles(fileList);
      // The GDI+ collection may have read the list to its end, so it is rewound before the loop
      // below reads it again.
      list->restart();
    }
  }
  int added = 0;
  for (IFontFileEntry* entry = list->nextEntry(); entry; entry = list->nextEntry()) {
    char16 path[IFontFileEntry::kPathCapacity];
    if (!readFontFilePath(*entry, path) || path[IFontFileEntry::kPathCapacity - 1] != 0) continue;
    // FR_PRIVATE makes the font usable in this process only, and Windows removes it when the
    // process ends.
    if (AddFontResourceExW(path, FR_PRIVATE, nullptr) > 0) ++added;
  }
  // With no font added the list cannot have grown, so the enumeration and the sort are skipped.
  if (added == 0) return S_FALSE;
  const bool listed = enumerateFonts();
  sortByName();
  return listed ? S_OK : E_OUTOFMEMORY;
}

}  // namespace Graphics
}  // namespace Malvor
