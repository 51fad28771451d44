// The legacy font family and face: thin adapters over the current ones.
#pragma once

#include "graphics/interfaces/oldcompat.h"

namespace Malvor {
namespace Graphics {
namespace OldCompat {

// A family of the legacy set over a current family.
class CompatFontDescription
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFontDescriptionCompat>> {
 public:
  explicit CompatFontDescription(Graphics::IFontDescription* wrapped);

  // Its own identifiers answer itself; any other is the wrapped family's.
  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  void destructorSlot() override {}
  const char16* getName() override;
  IFontFaceCompat* createFontFace(double size, uint32 style) override;

 private:
  IPtr<Graphics::IFontDescription> wrapped;
};

// A face of the legacy set over a current face; keeps the family it came
// from alive.
class CompatFontFace : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFontFaceCompat>> {
 public:
  CompatFontFace(IFontDescriptionCompat* description, Graphics::IFontFace* wrapped);

  // Its own identifiers answer itself; any other is the wrapped face's.
  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  void destructorSlot() override {}
  IFontDescriptionCompat* getDescription() override;
  ResultCode getMetrics(FontMetrics* out) override;
  double getSize() override;
  uint32 getStyle() override;
  ResultCode getStringWidth(const char16* text, double* width) override;
  ResultCode getFontMetricsOnDevice(IDrawDevice* device, FontMetrics* out) override;
  ResultCode getStringExtentOnDevice(IDrawDevice* device, const char16* text, Geometry::VRect<double>* out) override;
  ResultCode getStringWidthOnDevice(IDrawDevice* device, const char16* text, double* width) override;

 private:
  // Released in reverse order: the wrapped face before the family.
  IPtr<IFontDescriptionCompat> description;
  IPtr<Graphics::IFontFace> wrapped;
};

// Whether iid is FUnknown's or I's own: the queries an adapter answers itself.
template <class I>
bool isOwnIdentifier(const uint8* iid) {
  return fuidBytesEqual(iid, fuidData(I::iid)) || fuidBytesEqual(iid, fuidData(FUnknown::iid));
}

// A query without an identifier.
inline ResultCode refuseQuery(void** obj) {
  if (obj) *obj = nullptr;
  return E_INVALIDARG;
}

// Passes a query the adapter does not answer itself on to `wrapped`.
inline ResultCode passQueryOn(FUnknown* wrapped, const uint8* iid, void** obj) {
  if (obj) *obj = nullptr;
  return wrapped->queryInterface(iid, obj);
}

}  // namespace OldCompat
}  // namespace Graphics
}  // namespace Malvor
