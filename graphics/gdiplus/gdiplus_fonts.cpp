/*
 * Lists font families and makes, describes and measures GDI+ fonts. A collection fills its list
 * through addFamilies, from the installed fonts when constructed and from private files in
 * addFontFiles; a family makes faces, and a face shares its family because the metrics are read
 * from it. Native families and fonts are cloned before a wrapper takes them over, so the source
 * keeps its own. Measuring and LOGFONTW conversion use a screen graphics made for the one call.
 */
#include "graphics/gdiplus/gdiplus_fonts.h"

#include "graphics/common/font_file_entries.h"
#include "graphics/gdiplus/gdiplus_limits.h"
#include "graphics/gdiplus/gdiplus_screen_graphics.h"

#include <cwchar>
#include <new>

namespace Malvor {
namespace Graphics {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// GDI+'s generic sans-serif family, fetched by the first collection that
// needs it and forgotten when a collection goes (GDI+ may be restarted
// before the next one is made). GDI+ owns it: it is never deleted here.
GpFontFamily* genericSansSerifFamily = nullptr;

// The caller owns the clone and has to delete it or give it to a GdiPlusFontFamiliy. Null for a
// null family or a failed clone.
GpFontFamily* cloneFamily(GpFontFamily* family) {
  GpFontFamily* clone = nullptr;
  if (!family || GdipCloneFontFamily(family, &clone) != Ok) return nullptr;
  return clone;
}

}  // namespace

ResultCode GdiPlusFontFamiliy::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  if (fuidBytesEqual(iid, fuidData(IFontDescription::iid)))
    return answerPart(static_cast<IFontDescription*>(this), iid, obj);
  return FObject::queryInterface(iid, obj);
}

IFontFace* GdiPlusFontFamiliy::createFontFace(double size, uint32 style) {
  // Tested while still a double, before it is narrowed to REAL.
  if (!isGdiPlusNumber(size)) return nullptr;
  INT gdiStyle = 0;
  // Translated bit by bit, other bits being dropped: bold with underline becomes 1 | 4 = 5 for
  // GDI+.
  if (style & kFontBold) gdiStyle |= FontStyleBold;
  if (style & kFontItalic) gdiStyle |= FontStyleItalic;
  if (style & kFontUnderline) gdiStyle |= FontStyleUnderline;
  GpFont* font = nullptr;
  // The size is in pixels, not points. GDI+ also refuses a style the family does not have, and the
  // answer is then null.
  if (family.track(GdipCreateFont(family.get(), REAL(size), gdiStyle, UnitPixel, &font)) != Ok || !font) return nullptr;
  auto* face = new (std::nothrow) GdiPlusFontFace(this, font);
  // The face would have taken over the font; without one it has to be deleted here.
  if (!face) GdipDeleteFont(font);
  return static_cast<IFontFace*>(face);
}

GdiPlusFontFace::GdiPlusFontFace(GdiPlusFontFamiliy* family, GpFont* font)
    : family(IPtr<GdiPlusFontFamiliy>::share(family)), font(font) {}

IFontFace* GdiPlusFontFace::createFromFont(GpFontFamily* family, GpFont* font) {
  WCHAR name[LF_FACESIZE] = {};
  if (!family || !font || GdipGetFamilyName(family, name, LANG_NEUTRAL) != Ok) return nullptr;
  GpFontFamily* familyClone = cloneFamily(family);
  if (!familyClone) return nullptr;
  IPtr<GdiPlusFontFamiliy> description(new (std::nothrow) GdiPlusFontFamiliy(familyClone, name));
  // familyClone has an owner only once description exists.
  if (!description) {
    GdipDeleteFontFamily(familyClone);
    return nullptr;
  }
  // From here description owns the family clone, so a failed font clone leaves nothing to delete
  // by hand.
  GpFont* fontClone = nullptr;
  if (GdipCloneFont(font, &fontClone) != Ok || !fontClone) return nullptr;
  auto* face = new (std::nothrow) GdiPlusFontFace(description.get(), fontClone);
  if (!face) GdipDeleteFont(fontClone);
  return static_cast<IFontFace*>(face);
}

ResultCode GdiPlusFontFace::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  if (fuidBytesEqual(iid, fuidData(IFontFace::iid))) return answerPart(static_cast<IFontFace*>(this), iid, obj);
  // Both ids are answered with the same part.
  if (fuidBytesEqual(iid, fuidData(IFontFaceWin::iid)) || fuidBytesEqual(iid, fuidData(IGdiPlusFontFace::iid)))
    return answerPart(static_cast<IGdiPlusFontFace*>(this), iid, obj);
  return FObject::queryInterface(iid, obj);
}

ResultCode GdiPlusFontFace::getLogFont(LOGFONTW* out) {
  if (!font || !out) return S_FALSE;
  // The height in a LOGFONTW depends on the resolution, which GDI+ takes from a graphics.
  GdiPlusScreenGraphics screen;
  if (!screen.get()) return S_FALSE;
  return font.track(GdipGetLogFontW(font.get(), screen.get(), out)) == Ok ? S_OK : S_FALSE;
}

ResultCode GdiPlusFontFace::getMetrics(FontMetrics* out) {
  if (!family || !family->native()) return E_UNEXPECTED;
  if (!out) return E_INVALIDARG;
  GdiPlusNativeFontFamily& native = family->native();
  // The design metrics are read for the font's own style, since they can differ between the styles
  // of a family.
  INT style = 0;
  font.track(GdipGetFontStyle(font.get(), &style));
  UINT16 em = 0, cellAscent = 0, cellDescent = 0, lineSpacing = 0;
  native.track(GdipGetEmHeight(native.get(), style, &em));
  native.track(GdipGetCellAscent(native.get(), style, &cellAscent));
  native.track(GdipGetCellDescent(native.get(), style, &cellDescent));
  native.track(GdipGetLineSpacing(native.get(), style, &lineSpacing));
  // em stays 0 when its query fails; leaving here avoids a division by zero and keeps out
  // untouched.
  if (em == 0) return E_UNEXPECTED;
  // Turns design units into the font's size units. With size 16 and an em of 2048 the scale is
  // 1/128: ascent 1792 gives 14, descent 512 gives 4, line spacing 2432 gives 19, which leaves a
  // leading of 1.
  const double scale = getSize() / double(em);
  out->ascent = cellAscent * scale;
  out->descent = cellDescent * scale;
  out->leading = lineSpacing * scale - (out->ascent + out->descent);
  // No cap height is among the values read, so the ascent is given for it too.
  out->capHeight = out->ascent;
  return S_OK;
}

double GdiPlusFontFace::getSize() {
  REAL size = 0;
  if (!font || font.track(GdipGetFontSize(font.get(), &size)) != Ok) return 0;
  return double(size);
}

// The reverse of the mapping in createFontFace. 0 means a regular font as well as a missing font
// or a failed query.
uint32 GdiPlusFontFace::getStyle() {
  INT style = 0;
  if (!font || font.track(GdipGetFontStyle(font.get(), &style)) != Ok) return 0;
  uint32 flags = 0;
  if (style & FontStyleBold) flags |= kFontBold;
  if (style & FontStyleItalic) flags |= kFontItalic;
  if (style & FontStyleUnderline) flags |= kFontUnderline;
  return flags;
}

// Answers the measured box width plus one: a box 40.5 wide gives 41.5.
ResultCode GdiPlusFontFace::getStringWidth(const char16* text, double* width) {
  if (!text || !width) return E_INVALIDARG;
  if (!font) return S_FALSE;
  GdiPlusScreenGraphics screen;
  if (!screen.get()) return S_FALSE;
  // The hint influences the measured widths, so it has to be set before measuring.
  GdipSetTextRenderingHint(screen.get(), TextRenderingHintClearTypeGridFit);
  GpStringFormat* format = nullptr;
  // This format leaves out the extra space that the default format adds beside the text.
  if (GdipStringFormatGetGenericTypographic(&format) != Ok) return S_FALSE;
  // A layout of zero size sets no limit, so the text is not wrapped.
  RectF layout(0, 0, 0, 0), box;
  GpStatus status = font.track(
      GdipMeasureString(screen.get(), text, INT(std::wcslen(text)), font.get(), &layout, format, &box, nullptr, nullptr));
  GdipDeleteStringFormat(format);
  if (status != Ok) return S_FALSE;
  *width = double(box.Width) + 1.0;
  return S_OK;
}

IFontCollection* GdiPlusFontCollectionImpl::create() {
  // The constructor lists the installed families.
  try {
    // Plain new here and in the constructor throws when memory runs out; the handler turns that
    // into null.
    return static_cast<IFontCollection*>(new GdiPlusFontCollectionImpl);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

GdiPlusFontCollectionImpl::GdiPlusFontCollectionImpl() {
  if (!genericSansSerifFamily) GdipGetGenericFontFamilySansSerif(&genericSansSerifFamily);
  // Made even without a generic family: it then wraps null, and its createFontFace answers null.
  defaultFamily = IPtr<GdiPlusFontFamiliy>(new GdiPlusFontFamiliy(cloneFamily(genericSansSerifFamily), L"default"));
  GpFontCollection* installed = nullptr;
  // The installed collection belongs to GDI+ and is not deleted here, so its families get an empty
  // source.
  if (GdipNewInstalledFontCollection(&installed) == Ok && installed) addFamilies(installed, {});
}

GdiPlusFontCollectionImpl::~GdiPlusFontCollectionImpl() { genericSansSerifFamily = nullptr; }

ResultCode GdiPlusFontCollectionImpl::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  if (fuidBytesEqual(iid, fuidData(IFontCollection::iid)))
    return answerPart(static_cast<IFontCollection*>(this), iid, obj);
  return FObject::queryInterface(iid, obj);
}

// The pointer is lent, without an added reference. Families from font files are appended, so
// earlier indices stay valid.
IFontDescription* GdiPlusFontCollectionImpl::getFamily(int32 index) {
  if (index < 0 || size_t(index) >= families.size()) return nullptr;
  return families[size_t(index)].get();
}

IFontDescription* GdiPlusFontCollectionImpl::findFamily(const char16* name) {
  if (name) {
    String wanted(name);
    // The first match wins, so an installed family goes before one of the same name added later
    // from a file. Null and unknown names get the default family.
    for (auto& family : families)
      if (wanted.compare(String(family->getName()), kCaseInsensitive) == 0) return family.get();
  }
  return defaultFamily.get();
}

// source goes to each family made, which lets a private collection outlast the call that loaded
// it.
void GdiPlusFontCollectionImpl::addFamilies(GpFontCollection* collection, const GdiPlusSharedFontCollection& source) {
  INT count = 0;
  if (GdipGetFontCollectionFamilyCount(collection, &count) != Ok || count <= 0) return;
  std::vector<GpFontFamily*> listed;
  try {
    listed.resize(size_t(count), nullptr);
  } catch (const std::bad_alloc&) {
    return;
  }
  INT found = 0;
  if (GdipGetFontCollectionFamilyList(collection, count, listed.data(), &found) != Ok) return;
  // Keeps the loop within listed.
  if (found > count) found = count;
  for (INT i = 0; i < found; ++i) {
    WCHAR name[LF_FACESIZE] = {};
    // A family without a readable name is skipped; the others are still added.
    if (!listed[size_t(i)] || GdipGetFamilyName(listed[size_t(i)], name, LANG_NEUTRAL) != Ok) continue;
    GpFontFamily* clone = cloneFamily(listed[size_t(i)]);
    if (!clone) continue;
    IPtr<GdiPlusFontFamiliy> family(new (std::nothrow) GdiPlusFontFamiliy(clone, name, source));
    if (!family) {
      GdipDeleteFontFamily(clone);
      return;
    }
    try {
      families.push_back(family);
    } catch (const std::bad_alloc&) {
      return;  // out of memory: the families listed so far stay
    }
  }
}

ResultCode GdiPlusFontCollectionImpl::addFontFiles(FUnknown* fileList) {
  if (!fileList) return E_INVALIDARG;
  GpFontCollection* made = nullptr;
  if (GdipNewPrivateFontCollection(&made) != Ok || !made) return S_FALSE;
  // Owns made from here on, so the returns below need no cleanup. The last owner may go after GDI+
  // has stopped, hence the test in the deleter.
  GdiPlusSharedFontCollection privateFonts(made, [](GpFontCollection* collection) {
    if (gdiPlusRunning()) GdipDeletePrivateFontCollection(&collection);
  });
  // Keeps the list alive while its entries are read.
  IPtr<FUnknown> heldList = IPtr<FUnknown>::share(fileList);
  // No query is made: the caller must pass the IFontFileList part itself, as a pointer to another
  // part would be called through the wrong table.
  auto* list = reinterpret_cast<IFontFileList*>(fileList);
  int added = 0;
  for (IFontFileEntry* entry = list->nextEntry(); entry; entry = list->nextEntry()) {
    char16 path[IFontFileEntry::kPathCapacity];
    if (!readFontFilePath(*entry, path)) continue;
    // Ensures an end within the array for GDI+, which reads up to the terminator.
    path[IFontFileEntry::kPathCapacity - 1] = 0;
    if (GdipPrivateAddFontFile(made, path) == Ok) ++added;
  }
  // One accepted file is enough: with one good file of three the answer is S_OK.
  if (added == 0) return S_FALSE;
  // Called once after the loop, because it lists the whole collection: a call per file would add
  // the earlier families again.
  addFamilies(made, privateFonts);
  return S_OK;
}

}  // namespace Graphics
}  // namespace Malvor
