// A graphics factory for the loading tests: logs what loading asks of it
// (the bytes of each bitmap stream, the font families looked up and the faces
// made, the figures written into paths, the gradients) and makes small fake
// resources, or none where a test says so.
#pragma once

#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/gradient.h"
#include "graphics/interfaces/path.h"

#include <set>
#include <string>
#include <vector>

namespace Malvor {
namespace TestSupport {

class FakeTargetFactory : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>,
                                                              Directly<Graphics::IFactory>> {
 public:
  FakeTargetFactory();
  ~FakeTargetFactory() override;

  Graphics::IBitmapFactory* getBitmapFactory() override;
  Graphics::IBitmapFilterFactory* getBitmapFilterFactory() override { return nullptr; }
  Graphics::IFontCollection* getFontCollection() override;
  Graphics::IGraphicsPath* createGraphicsPath() override;
  Graphics::IDrawDevice* createBitmapDrawDevice(Graphics::IBitmap*) override { return nullptr; }
  Graphics::IGradient* createGradient(uint32 count, const Graphics::ColorARGB* colors,
                                      const double* positions) override;
  Graphics::IGraphicsPath* createTextPath(const char16*, Graphics::IFontFace*) override { return nullptr; }

  std::vector<std::string> log;
  // The bytes of every stream given to the bitmap factory, in order.
  std::vector<std::string> bitmapStreams;
  // The families the collection holds (UTF-8 names).
  std::set<std::string> families = {"Segoe UI"};
  bool withBitmapFactory = true;
  bool withFontCollection = true;
  bool makesGradients = true;

 private:
  IPtr<Graphics::IBitmapFactory> bitmaps;
  IPtr<Graphics::IFontCollection> fonts;
};

}  // namespace TestSupport
}  // namespace Malvor
