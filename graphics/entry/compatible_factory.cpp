/*
 * Offers the legacy factory interface over a current factory: most calls are forwarded unchanged,
 * while fonts go through adapters.
 */
#include "graphics/entry/compatible_factory.h"

namespace Malvor {
namespace Graphics {
namespace OldCompat {

// `wrapped` must not be null, since its font collection is read here.
CompatibleFactory::CompatibleFactory(Graphics::IFactory* wrapped)
    : wrapped(IPtr<Graphics::IFactory>::share(wrapped)), fonts(wrapped->getFontCollection()) {}

ResultCode CompatibleFactory::queryInterface(const uint8 iid[16], void** obj) {
  if (!iid) return refuseQuery(obj);
  if (isOwnIdentifier<IFactory>(iid)) return ImplementsImpl::queryInterface(iid, obj);
  return passQueryOn(wrapped.get(), iid, obj);
}

IBitmapFactory* CompatibleFactory::getBitmapFactory() { return wrapped->getBitmapFactory(); }
IBitmapFilterFactory* CompatibleFactory::getBitmapFilterFactory() { return wrapped->getBitmapFilterFactory(); }
// The collection is a member, so the pointer is valid only as long as this factory.
IFontCollectionCompat* CompatibleFactory::getFontCollection() { return &fonts; }
IGraphicsPath* CompatibleFactory::createGraphicsPath() { return wrapped->createGraphicsPath(); }
IDrawDevice* CompatibleFactory::createBitmapDrawDevice(IBitmap* target) {
  return wrapped->createBitmapDrawDevice(target);
}
IGradient* CompatibleFactory::createGradient(uint32 count, const ColorARGB* colors, const double* positions) {
  return wrapped->createGradient(count, colors, positions);
}

IGraphicsPath* CompatibleFactory::createTextPath(const char16* text, IFontFaceCompat* face) {
  if (!face) return nullptr;
  // The wrapped factory needs a current face. A CompatFontFace passes this query on to the face it
  // wraps; a face that can't answer it yields null.
  QueryPtr<Graphics::IFontFace> current(face);
  if (!current) return nullptr;
  return wrapped->createTextPath(text, current.get());
}

}  // namespace OldCompat
}  // namespace Graphics
}  // namespace Malvor
