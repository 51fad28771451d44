// The shared DirectWrite factory and the library's font collection over it,
// for the DirectWrite font tests.
#pragma once

#include "graphics/d2d/dw_font_collection.h"
#include "graphics/d2d/dw_font_face.h"

#include <gtest/gtest.h>

#include <string>

namespace Malvor {
namespace TestSupport {

class DWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                  reinterpret_cast<IUnknown**>(factory.GetAddressOf())),
              S_OK);
    collection = IPtr<Graphics::DWFontCollection>(Graphics::DWFontCollection::create(factory.Get()));
    ASSERT_TRUE(collection);
  }

  // The family of that name; the test fails when it is missing.
  Graphics::IFontDescription* family(const char16* name) {
    Graphics::IFontDescription* found = collection->findFamily(name);
    EXPECT_NE(found, nullptr) << "a family the test needs is missing";
    return found;
  }
  IPtr<Graphics::IFontFace> face(const char16* name, double size, uint32 style = 0) {
    Graphics::IFontDescription* description = family(name);
    return IPtr<Graphics::IFontFace>(description ? description->createFontFace(size, style) : nullptr);
  }
  static IPtr<Graphics::ID2DFontFace> native(Graphics::IFontFace* face) {
    return QueryPtr<Graphics::ID2DFontFace>(face);
  }

  Microsoft::WRL::ComPtr<IDWriteFactory> factory;
  IPtr<Graphics::DWFontCollection> collection;
};

}  // namespace TestSupport
}  // namespace Malvor
