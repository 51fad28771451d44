// The fonts of the GDI+ back end: the collection of the GDI+ factory, its
// families and the faces made from them.
#pragma once

#include "foundation/fobject.h"
#include "foundation/fstring.h"
#include "graphics/gdiplus/gdiplus_native.h"
#include "graphics/interfaces/font.h"

#include <memory>
#include <vector>

namespace Malvor {
namespace Graphics {

// How the GDI+ draw device (and the GDI one) recognise a face of this back
// end and reach its GDI+ font.
class IGdiPlusFontFace : public IFontFaceWin {
 public:
  // Slot 4: the GDI+ font (lent; lives as long as the face).
  virtual GdiPlusNativeFont* getGdiplusFont() = 0;

  MALVOR_DECLARE_IID("{37412F79-101B-EB41-8512-346E09059599}");
};

// A private font collection shared by the families cloned from it: GDI+
// lets those families refer to it, so it lives as long as the last of them.
using GdiPlusSharedFontCollection = std::shared_ptr<Gdiplus::GpFontCollection>;

// One font family (the class name is spelled so).
class GdiPlusFontFamiliy : public FObject, public IFontDescription {
 public:
  MALVOR_FOBJECT_CLASS("GdiPlusFontFamiliy")
  MALVOR_FOBJECT_REFCOUNT

  // Adopts family; source keeps the collection it was cloned from alive.
  GdiPlusFontFamiliy(Gdiplus::GpFontFamily* family, const char16* name, GdiPlusSharedFontCollection source = {})
      : name(name), source(std::move(source)), family(family) {}

  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  const char16* getName() override { return name.wideText(); }
  IFontFace* createFontFace(double size, uint32 style) override;

  GdiPlusNativeFontFamily& native() { return family; }

 private:
  GdiPlusHold gdiPlus;
  String name;
  // Declared before family so that it goes after it.
  GdiPlusSharedFontCollection source;
  GdiPlusNativeFontFamily family;
};

// One GDI+ font of a family. It measures without a device only.
class GdiPlusFontFace : public FObject, public IGdiPlusFontFace, public IFontFace {
 public:
  MALVOR_FOBJECT_CLASS("GdiPlusFontFace")
  MALVOR_FOBJECT_REFCOUNT

  // Holds a reference to family; adopts font.
  GdiPlusFontFace(GdiPlusFontFamiliy* family, Gdiplus::GpFont* font);

  // A face with its own clones of family and font (both borrowed), or null
  // when GDI+ cannot clone them or name the family.
  static IFontFace* createFromFont(Gdiplus::GpFontFamily* family, Gdiplus::GpFont* font);

  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  ResultCode getLogFont(LOGFONTW* out) override;
  GdiPlusNativeFont* getGdiplusFont() override { return &font; }

  IFontDescription* getDescription() override { return family.get(); }
  // E_UNEXPECTED without a GDI+ family, E_INVALIDARG for a null out.
  ResultCode getMetrics(FontMetrics* out) override;
  double getSize() override;
  uint32 getStyle() override;
  ResultCode getStringWidth(const char16* text, double* width) override;
  ResultCode getFontMetricsOnDevice(IDrawDevice*, FontMetrics*) override { return E_NOTIMPL; }
  ResultCode getStringExtentOnDevice(IDrawDevice*, const char16*, Geometry::VRect<double>*) override {
    return E_NOTIMPL;
  }
  ResultCode getStringWidthOnDevice(IDrawDevice*, const char16*, double*) override { return E_NOTIMPL; }

 private:
  GdiPlusHold gdiPlus;
  IPtr<GdiPlusFontFamiliy> family;
  GdiPlusNativeFont font;
};

// The installed families, private ones added later, and a family "default"
// that answers every name no family has.
class GdiPlusFontCollectionImpl : public FObject, public IFontCollection {
 public:
  MALVOR_FOBJECT_CLASS("GdiPlusFontCollectionImpl")
  MALVOR_FOBJECT_REFCOUNT

  static IFontCollection* create();

  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  int32 getCount() override { return int32(families.size()); }
  IFontDescription* getFamily(int32 index) override;
  IFontDescription* findFamily(const char16* name) override;
  // S_OK when at least one file was added, S_FALSE when none could be,
  // E_INVALIDARG for a null list.
  ResultCode addFontFiles(FUnknown* fileList) override;

 private:
  GdiPlusFontCollectionImpl();
  ~GdiPlusFontCollectionImpl() override;

  // Appends a family for every family of collection whose name GDI+ gives.
  void addFamilies(Gdiplus::GpFontCollection* collection, const GdiPlusSharedFontCollection& source);

  GdiPlusHold gdiPlus;
  std::vector<IPtr<GdiPlusFontFamiliy>> families;
  IPtr<GdiPlusFontFamiliy> defaultFamily;
};

}  // namespace Graphics
}  // namespace Malvor
