// The fonts of the GDI back end: the installed and private families found by
// GDI enumeration, and faces that each own an HFONT.
#pragma once

#include "foundation/fobject.h"
#include "graphics/d2d/font_face_base.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/font.h"

#include <vector>

namespace Malvor {
namespace Graphics {

// How the GDI draw device recognises a face of this back end.
class IGdiFontFace : public IFontFaceWin {
 public:
  // Slot 4: the HFONT (the face keeps ownership; null when it could not be made).
  virtual HFONT getHFONT() = 0;
  // Slot 5: keeps object with the face, taking over the caller's reference;
  // the previous attachment is released. Passing the current attachment
  // again changes nothing (no reference is taken over or released).
  virtual void setAttachment(FUnknown* object) = 0;
  // Slot 6: the attachment (lent), or null.
  virtual FUnknown* getAttachment() = 0;

  MALVOR_DECLARE_IID("{CCEDE048-0D2E-1B4E-08D4-33DDE652D8B1}");
};

// One family as GDI enumerated it.
class GdiFontDescription : public FObject, public IFontDescription {
 public:
  MALVOR_FOBJECT_CLASS("GdiFontDescription")
  MALVOR_FOBJECT_REFCOUNT

  GdiFontDescription(const LOGFONTW& logFont, const TEXTMETRICW& textMetric)
      : logFont(logFont), textMetric(textMetric) {}

  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  const char16* getName() override { return logFont.lfFaceName; }
  // A face of size pixels (bit0 bold, bit1 italic, bit4 underline).
  IFontFace* createFontFace(double size, uint32 style) override;

 private:
  LOGFONTW logFont;
  TEXTMETRICW textMetric;
};

class GdiFontFace
    : public FUnknownImpl::ImplementsImpl<FontFaceBase, Directly<IGdiFontFace>, Indirectly<IFontFaceWin>> {
 public:
  // A face of the font the record describes, with a description of its own;
  // null for a null record or an lfHeight of INT_MIN.
  static IFontFace* create(const LOGFONTW* logFont);

  // Holds a reference to description.
  GdiFontFace(IFontDescription* description, const LOGFONTW& logFont, double size, uint32 style);
  ~GdiFontFace() override;

  IFontDescription* getDescription() override;
  // E_UNEXPECTED without HFONT, E_INVALIDARG for a null out, 1 when GDI
  // cannot measure.
  ResultCode getMetrics(FontMetrics* out) override;
  double getSize() override { return size; }
  uint32 getStyle() override { return style; }
  // The text's GDI extent plus one pixel.
  ResultCode getStringWidth(const char16* text, double* width) override;

  ResultCode getLogFont(LOGFONTW* out) override;
  HFONT getHFONT() override { return hfont; }
  void setAttachment(FUnknown* object) override;
  FUnknown* getAttachment() override { return attachment.get(); }

 private:
  double size;
  uint32 style;
  LOGFONTW logFont;
  HFONT hfont;
  IPtr<FUnknown> attachment;
};

// The installed families without vertical ("@") names or repeats; private
// fonts added later are added for GDI and for the embedded GDI+ factory.
class GdiFontCollection : public FObject, public IFontCollection {
 public:
  MALVOR_FOBJECT_CLASS("GdiFontCollection")
  MALVOR_FOBJECT_REFCOUNT

  // A collection filled with the installed families. gdiPlus (a reference is
  // kept; may be null) also receives the private font files. Null when out
  // of memory.
  static IFontCollection* create(IFactory2* gdiPlus);

  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  int32 getCount() override { return int32(families.size()); }
  IFontDescription* getFamily(int32 index) override;
  IFontDescription* findFamily(const char16* name) override;
  // S_OK when GDI took at least one file (the families are then sorted by
  // name), else S_FALSE; E_INVALIDARG for a null list; E_OUTOFMEMORY when
  // the families could not all be read anew.
  ResultCode addFontFiles(FUnknown* fileList) override;

 private:
  explicit GdiFontCollection(IFactory2* gdiPlus);

  // Adds the families not listed yet; false when memory ran out (those
  // listed so far stay).
  bool enumerateFonts();
  static int CALLBACK enumFontFamilyProc(const LOGFONTW* logFont, const TEXTMETRICW* metric, DWORD type, LPARAM self);
  void sortByName();

  IPtr<IFactory2> gdiPlusFactory;
  std::vector<IPtr<GdiFontDescription>> families;
  bool outOfMemory = false;
};

// Font metrics of GDI text metrics (the ascent serves as cap height).
FontMetrics fontMetricsFromTextMetric(const TEXTMETRICW& metric);

}  // namespace Graphics
}  // namespace Malvor
