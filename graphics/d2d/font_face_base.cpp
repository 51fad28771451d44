/*
 * Measures text on a draw device and falls back on the face's own answers when the device is
 * missing or fails. Extents are looked up in the cache first and stored after a miss; widths are
 * taken from extents, so both share the same entries.
 */
#include "graphics/d2d/font_face_base.h"

namespace Malvor {
namespace Graphics {

FontFaceBase::FontFaceBase(FUnknown* font) : ownFont(font) {}

const FontMetrics& FontFaceBase::knownMetrics(IDrawDevice* device) {
  if (metricsCached) return metrics;
  FontMetrics measured = metrics;
  // The face's own answer is taken whatever it returns: a face that cannot
  // measure leaves the record as it found it.
  if (!device || device->getFontMetrics(this, &measured) != S_OK) {
    // A failed device call may have written part of the record, so the defaults are restored
    // before the face is asked.
    measured = metrics;
    getMetrics(&measured);
  }
  metrics = measured;
  metricsCached = true;
  return metrics;
}

ResultCode FontFaceBase::getFontMetricsOnDevice(IDrawDevice* device, FontMetrics* out) {
  if (!out) return E_INVALIDARG;
  *out = knownMetrics(device);
  return S_OK;
}

ResultCode FontFaceBase::getStringExtentOnDevice(IDrawDevice* device, const char16* text,
                                                 Geometry::VRect<double>* out) {
  if (!text || !out) return E_INVALIDARG;
  if (TextData* hit = cache.lookup(TextKey::viewOf(text))) {
    *out = hit->extent;
    return S_OK;
  }
  Geometry::VRect<double> extent;
  if (!device || device->getStringExtent(this, text, &extent) != S_OK) {
    double width = 0;
    if (getStringWidth(text, &width) != S_OK) width = 0;
    const FontMetrics& m = knownMetrics(device);
    extent = {0, 0, width, m.ascent + m.descent};
  }
  *out = extent;
  TextKey* key = TextKey::copyOf(text);
  // If memory runs out the measured extent is still returned, only not remembered. A key without a
  // value is deleted here; once inserted, neither is freed by this method.
  TextData* value = key ? new (std::nothrow) TextData{extent} : nullptr;
  if (value)
    cache.insert(key, value);
  else
    delete key;
  return S_OK;
}

ResultCode FontFaceBase::getStringWidthOnDevice(IDrawDevice* device, const char16* text, double* width) {
  if (!width) return E_INVALIDARG;
  Geometry::VRect<double> extent;
  ResultCode result = getStringExtentOnDevice(device, text, &extent);
  // On failure the caller's width stays untouched.
  if (result == S_OK) *width = extent.width;
  return result;
}

}  // namespace Graphics
}  // namespace Malvor
