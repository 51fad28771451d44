// The common part of the font faces of the Direct2D and GDI back ends: the
// three IFontFace slots that measure on a draw device, with the face's
// metrics computed once and the extents of up to 100 texts remembered.
// Free of DirectWrite: the GDI back end builds on it too.
#pragma once

#include "graphics/d2d/text_measurement_cache.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/font.h"

namespace Malvor {
namespace Graphics {

// Derived faces supply slots 3 to 7. Measurements are never reported as
// failures (every measuring slot answers S_OK for valid pointers). One cache
// serves every device the face is measured on: the first device's extent of
// a text is the one remembered, and the metrics are the first ones found.
class FontFaceBase : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFontFace>> {
 public:
  static constexpr uint32 kCacheCapacity = 100;

  // Takes over font (the derived face's own font object; may be null).
  explicit FontFaceBase(FUnknown* font);

  // The device's metrics for this face when it answers 0, else the face's
  // own getMetrics; computed once. E_INVALIDARG for a null out.
  ResultCode getFontMetricsOnDevice(IDrawDevice* device, FontMetrics* out) override;
  // The cached extent of the text; on a miss the device's getStringExtent,
  // or else the face's own width with ascent + descent as height (x = y = 0).
  // E_INVALIDARG for a null text or out.
  ResultCode getStringExtentOnDevice(IDrawDevice* device, const char16* text, Geometry::VRect<double>* out) override;
  // The width of getStringExtentOnDevice. E_INVALIDARG for a null text or
  // width.
  ResultCode getStringWidthOnDevice(IDrawDevice* device, const char16* text, double* width) override;

 protected:
  FUnknown* font() const { return ownFont.get(); }

 private:
  const FontMetrics& knownMetrics(IDrawDevice* device);

  IPtr<FUnknown> ownFont;
  TextMeasurementCache cache{kCacheCapacity};
  bool metricsCached = false;
  FontMetrics metrics{0, 0, 0, 0, -1.0};
};

}  // namespace Graphics
}  // namespace Malvor
