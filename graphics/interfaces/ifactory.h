// The factory interfaces every back end implements.
#pragma once

#include "foundation/funknown.h"

namespace Malvor {
namespace Graphics {

class IBitmap;
class IBitmapFactory;
class IBitmapFilterFactory;
class IDrawDevice;
class IDrawRecorderFactory;
class IFontCollection;
class IFontFace;
class IGradient;
class IGraphicsPath;
using ColorARGB = uint32;

// The common factory of every back end. Every factory answers a query for it
// with its IFactory2 part.
class IFactory : public FUnknown {
 public:
  // The factory's bitmap factory (borrowed), made on the first call.
  virtual IBitmapFactory* getBitmapFactory() = 0;
  // The factory's bitmap-filter factory (borrowed), made on the first call.
  virtual IBitmapFilterFactory* getBitmapFilterFactory() = 0;
  // The factory's font collection (borrowed), made on the first call.
  virtual IFontCollection* getFontCollection() = 0;
  // A new empty path, or null.
  virtual IGraphicsPath* createGraphicsPath() = 0;
  // A new device drawing into a bitmap of this back end, or null.
  virtual IDrawDevice* createBitmapDrawDevice(IBitmap* target) = 0;
  // A new gradient of `count` colours at positions 0..1, or null.
  virtual IGradient* createGradient(uint32 count, const ColorARGB* colors, const double* positions) = 0;
  // A new path with the outline of the text laid out in the face, or null.
  virtual IGraphicsPath* createTextPath(const char16* text, IFontFace* face) = 0;

  MALVOR_DECLARE_IID("{48C1CA36-DAB4-4F6D-B005-DCB4AF2543B2}");
};

class IFactory2 : public IFactory {
 public:
  // The factory's draw-recorder factory (borrowed), made on the first call.
  virtual IDrawRecorderFactory* getDrawRecorderFactory() = 0;

  MALVOR_DECLARE_IID("{08944F1B-8BB9-49CF-8C06-7F7479CBB6A7}");
};

}  // namespace Graphics
}  // namespace Malvor
