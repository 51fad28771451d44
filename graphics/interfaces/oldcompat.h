// The legacy interface set, served by createGraphicsFactory (drawlith.h) for
// hosts built against it. It differs from the current set only in the
// factory's identifier and in its font interfaces; everything else the
// factory creates is the current interface of the wrapped factory.
//
// Slot 3 of the three font interfaces is the legacy virtual destructor. It
// is reserved: end objects with FUnknown::release, never through that slot.
#pragma once

#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/font.h"

namespace Malvor {
namespace Graphics {
namespace OldCompat {

class IFontFaceCompat;

// A font family of the legacy set.
class IFontDescriptionCompat : public FUnknown {
 public:
  // Slot 3: the legacy destructor (reserved).
  virtual void destructorSlot() = 0;
  // Slot 4: the family name (borrowed), as IFontDescription::getName.
  virtual const char16* getName() = 0;
  // Slot 5: a new face of the size and FontStyleFlags bits, or null, as
  // IFontDescription::createFontFace.
  virtual IFontFaceCompat* createFontFace(double size, uint32 style) = 0;

  MALVOR_DECLARE_IID("{488E03BA-5632-4AC8-BA43-1EE0721D2632}");
};

// A font face of the legacy set. A query for Graphics::IFontFace answers the
// current face it wraps.
class IFontFaceCompat : public FUnknown {
 public:
  // Slot 3: the legacy destructor (reserved).
  virtual void destructorSlot() = 0;
  // Slot 4: the family the face was made from (borrowed).
  virtual IFontDescriptionCompat* getDescription() = 0;
  // Slots 5 to 11: as slots 4 to 10 of Graphics::IFontFace.
  virtual ResultCode getMetrics(FontMetrics* out) = 0;
  virtual double getSize() = 0;
  virtual uint32 getStyle() = 0;
  virtual ResultCode getStringWidth(const char16* text, double* width) = 0;
  virtual ResultCode getFontMetricsOnDevice(IDrawDevice* device, FontMetrics* out) = 0;
  virtual ResultCode getStringExtentOnDevice(IDrawDevice* device, const char16* text,
                                             Geometry::VRect<double>* out) = 0;
  virtual ResultCode getStringWidthOnDevice(IDrawDevice* device, const char16* text, double* width) = 0;

  MALVOR_DECLARE_IID("{C018DEC2-EE86-4889-8FFC-C32021156B68}");
};

// The factory's font collection in the legacy set. It lives inside its
// factory: addRef and release answer 1000 and never end it. Families are
// looked up by index and by name; both answer the same object for a family
// found before (borrowed: it lives as long as the factory).
class IFontCollectionCompat : public FUnknown {
 public:
  // Slot 3: the legacy destructor (reserved).
  virtual void destructorSlot() = 0;
  // Slot 4: the number of families; 0 when the factory has no collection.
  virtual int32 getCount() = 0;
  // Slot 5: family `id` (borrowed), or null. -1 answers the first family
  // found by name, if any.
  virtual IFontDescriptionCompat* getFontById(int32 id) = 0;
  // Slot 6: the family of that name (borrowed), or null. A name other than
  // the family's own (case, alias) answers a new object each time.
  virtual IFontDescriptionCompat* getFontByName(const char16* name) = 0;
  // Slot 7: as IFontCollection::addFontFiles; E_FAIL when the factory has
  // no collection.
  virtual ResultCode addFontFiles(FUnknown* fileList) = 0;

  MALVOR_DECLARE_IID("{498712FC-30B3-4272-A381-45BC34991F83}");
};

// The factory of the legacy set. Slots 3 to 9 are those of Graphics::IFactory
// with the legacy font interfaces in slots 5 and 9. A query for any other
// identifier (IFactory2, IFactoryWin, ...) answers the wrapped factory's
// interface.
class IFactory : public FUnknown {
 public:
  // Slot 3: the bitmap factory (borrowed).
  virtual IBitmapFactory* getBitmapFactory() = 0;
  // Slot 4: the bitmap-filter factory (borrowed).
  virtual IBitmapFilterFactory* getBitmapFilterFactory() = 0;
  // Slot 5: the font collection (borrowed, lives inside the factory).
  virtual IFontCollectionCompat* getFontCollection() = 0;
  // Slot 6: a new empty path, or null.
  virtual IGraphicsPath* createGraphicsPath() = 0;
  // Slot 7: a new device drawing into the bitmap, or null.
  virtual IDrawDevice* createBitmapDrawDevice(IBitmap* target) = 0;
  // Slot 8: a new gradient, or null.
  virtual IGradient* createGradient(uint32 count, const ColorARGB* colors, const double* positions) = 0;
  // Slot 9: a new path with the outline of the text in the face, or null
  // (also for a null face or one that is not of this library).
  virtual IGraphicsPath* createTextPath(const char16* text, IFontFaceCompat* face) = 0;

  MALVOR_DECLARE_IID("{8F42CCBF-88AC-43E5-A075-D3786D8ED9F9}");
};

}  // namespace OldCompat
}  // namespace Graphics
}  // namespace Malvor
