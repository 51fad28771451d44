// The factory of the legacy interface set over a factory of any back end.
#pragma once

#include "graphics/entry/compat_font_collection.h"

namespace Malvor {
namespace Graphics {
namespace OldCompat {

class CompatibleFactory : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFactory>> {
 public:
  // Keeps its own references to `wrapped` and to its font collection (which
  // may be null).
  explicit CompatibleFactory(Graphics::IFactory* wrapped);

  // Its own identifiers answer itself; any other is the wrapped factory's.
  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  IBitmapFactory* getBitmapFactory() override;
  IBitmapFilterFactory* getBitmapFilterFactory() override;
  IFontCollectionCompat* getFontCollection() override;
  IGraphicsPath* createGraphicsPath() override;
  IDrawDevice* createBitmapDrawDevice(IBitmap* target) override;
  IGradient* createGradient(uint32 count, const ColorARGB* colors, const double* positions) override;
  IGraphicsPath* createTextPath(const char16* text, IFontFaceCompat* face) override;

 private:
  // Destroyed in reverse order: the fonts before the wrapped factory.
  IPtr<Graphics::IFactory> wrapped;
  CompatFontCollection fonts;
};

}  // namespace OldCompat
}  // namespace Graphics
}  // namespace Malvor
