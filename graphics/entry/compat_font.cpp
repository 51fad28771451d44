/*
 * Lets callers of the legacy font interfaces use current font families and faces. Each adapter
 * holds a reference to the object it wraps, answers queries for its own identifiers and forwards
 * the rest. A face also holds the family adapter that made it, so the family lives at least as
 * long as its faces.
 */
#include "graphics/entry/compat_font.h"

#include <new>

namespace Malvor {
namespace Graphics {
namespace OldCompat {

CompatFontDescription::CompatFontDescription(Graphics::IFontDescription* wrapped)
    : wrapped(IPtr<Graphics::IFontDescription>::share(wrapped)) {}

ResultCode CompatFontDescription::queryInterface(const uint8 iid[16], void** obj) {
  if (!iid) return refuseQuery(obj);
  if (isOwnIdentifier<IFontDescriptionCompat>(iid)) return ImplementsImpl::queryInterface(iid, obj);
  // The answer comes from the wrapped family, so a caller can get from the legacy adapter to the
  // current interface.
  return passQueryOn(wrapped.get(), iid, obj);
}

const char16* CompatFontDescription::getName() { return wrapped->getName(); }

IFontFaceCompat* CompatFontDescription::createFontFace(double size, uint32 style) {
  // The local pointer owns the new face and releases it on return. The adapter takes its own
  // reference, so a failed allocation leaks nothing.
  IPtr<Graphics::IFontFace> face(wrapped->createFontFace(size, style));
  if (!face) return nullptr;
  return new (std::nothrow) CompatFontFace(this, face.get());
}

CompatFontFace::CompatFontFace(IFontDescriptionCompat* description, Graphics::IFontFace* wrapped)
    : description(IPtr<IFontDescriptionCompat>::share(description)),
      wrapped(IPtr<Graphics::IFontFace>::share(wrapped)) {}

ResultCode CompatFontFace::queryInterface(const uint8 iid[16], void** obj) {
  if (!iid) return refuseQuery(obj);
  if (isOwnIdentifier<IFontFaceCompat>(iid)) return ImplementsImpl::queryInterface(iid, obj);
  // CompatibleFactory::createTextPath relies on this forwarding to find the current face behind a
  // legacy one.
  return passQueryOn(wrapped.get(), iid, obj);
}

// A borrowed pointer: no reference is added, and it is good only while this face holds the family.
IFontDescriptionCompat* CompatFontFace::getDescription() { return description.get(); }
ResultCode CompatFontFace::getMetrics(FontMetrics* out) { return wrapped->getMetrics(out); }
double CompatFontFace::getSize() { return wrapped->getSize(); }
uint32 CompatFontFace::getStyle() { return wrapped->getStyle(); }
ResultCode CompatFontFace::getStringWidth(const char16* text, double* width) {
  return wrapped->getStringWidth(text, width);
}
ResultCode CompatFontFace::getFontMetricsOnDevice(IDrawDevice* device, FontMetrics* out) {
  return wrapped->getFontMetricsOnDevice(device, out);
}
ResultCode CompatFontFace::getStringExtentOnDevice(IDrawDevice* device, const char16* text,
                                                   Geometry::VRect<double>* out) {
  return wrapped->getStringExtentOnDevice(device, text, out);
}
ResultCode CompatFontFace::getStringWidthOnDevice(IDrawDevice* device, const char16* text, double* width) {
  return wrapped->getStringWidthOnDevice(device, text, width);
}

}  // namespace OldCompat
}  // namespace Graphics
}  // namespace Malvor
