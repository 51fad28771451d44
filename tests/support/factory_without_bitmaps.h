// A host-made graphics factory that makes nothing: in particular it has no
// bitmap factory, so whatever needs bitmaps of its back end must fail.
#pragma once

#include "graphics/interfaces/factory.h"

namespace Malvor {
namespace TestSupport {

class FactoryWithoutBitmaps
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<Graphics::IFactory>> {
 public:
  Graphics::IBitmapFactory* getBitmapFactory() override { return nullptr; }
  Graphics::IBitmapFilterFactory* getBitmapFilterFactory() override { return nullptr; }
  Graphics::IFontCollection* getFontCollection() override { return nullptr; }
  Graphics::IGraphicsPath* createGraphicsPath() override { return nullptr; }
  Graphics::IDrawDevice* createBitmapDrawDevice(Graphics::IBitmap*) override { return nullptr; }
  Graphics::IGradient* createGradient(uint32, const Graphics::ColorARGB*, const double*) override { return nullptr; }
  Graphics::IGraphicsPath* createTextPath(const char16*, Graphics::IFontFace*) override { return nullptr; }
};

}  // namespace TestSupport
}  // namespace Malvor
