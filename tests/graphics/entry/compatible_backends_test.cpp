// createGraphicsFactory over every back end: hosts of the legacy interface
// set draw and find fonts through it.
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/oldcompat.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

const char* const kBackends[] = {"DComp", "D2D", "GDI", "GDI+"};

uint32 pixelAt(IBitmap* bitmap, uint32 x, uint32 y) {
  IPtr<IBitmapPixelAccessor> access(bitmap->lockPixels(0));
  if (!access) return 0;
  uint32 p = 0;
  std::memcpy(&p, access->getRow(y) + x * 4, 4);
  return p;
}

// An 8 by 8 top-down 32-bit DIB selected into a memory DC.
class DibSurface {
 public:
  DibSurface() : dc(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 8;
    info.bmiHeader.biHeight = -8;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~DibSurface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  uint32 pixel(int x, int y) const { return bits[y * 8 + x] | 0xFF000000u; }
  HDC dc;

 private:
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint32* bits = nullptr;
};

// Fills the device red; false when it refuses.
bool fillRed(IDrawDevice* device) {
  return device->setBrushColor(0xFFFF0000u) == S_OK && device->drawRect({0, 0, 8, 8}, kDrawFill) == S_OK;
}

// Draws through the legacy factory: into one of its bitmaps where the back
// end makes bitmap devices, else into a DC through the IFactoryWin the
// legacy factory answers for its wrapped factory. The pixel drawn, or 0
// when the back end made no device.
uint32 drawThroughLegacyFactory(OldCompat::IFactory* factory) {
  IBitmapFactory* bitmaps = factory->getBitmapFactory();
  IPtr<IBitmap> bitmap(bitmaps ? bitmaps->createBitmap({8, 8}) : nullptr);
  if (bitmap) {
    IPtr<IDrawDevice> device(factory->createBitmapDrawDevice(bitmap.get()));
    if (device) {
      if (!fillRed(device.get())) return 0;
      device.reset();
      return pixelAt(bitmap.get(), 4, 4);
    }
  }
  QueryPtr<IFactoryWin> win(factory);
  if (!win) return 0;
  DibSurface surface;
  IPtr<IDrawDevice> device(win->createDrawDeviceHDC(surface.dc, {0, 0, 8, 8}, 0));
  if (!device || !fillRed(device.get())) return 0;
  device.reset();
  return surface.pixel(4, 4);
}

}  // namespace

TEST(CompatibleBackends, BackEndsDrawThroughTheLegacyFactory) {
  for (const char* name : kBackends) {
    OldCompat::IFactory* factory = createGraphicsFactory(name);
    ASSERT_NE(nullptr, factory) << name;
    const uint32 drawn = drawThroughLegacyFactory(factory);
    EXPECT_EQ(0u, factory->release()) << name;
    EXPECT_EQ(0xFFFF0000u, drawn) << name;
  }
}

TEST(CompatibleBackends, FontLookupsAnswerTheSameFamilyTwice) {
  for (const char* name : kBackends) {
    OldCompat::IFactory* factory = createGraphicsFactory(name);
    ASSERT_NE(nullptr, factory) << name;
    OldCompat::IFontCollectionCompat* fonts = factory->getFontCollection();
    ASSERT_NE(nullptr, fonts) << name;
    // Every machine the tests run on has fonts (the set-up installs them).
    ASSERT_GT(fonts->getCount(), 0) << name;
    OldCompat::IFontDescriptionCompat* family = fonts->getFontById(0);
    ASSERT_NE(nullptr, family) << name;
    EXPECT_EQ(family, fonts->getFontById(0)) << name;
    EXPECT_EQ(family, fonts->getFontByName(family->getName())) << name;
    EXPECT_EQ(nullptr, fonts->getFontById(fonts->getCount())) << name;
    IPtr<OldCompat::IFontFaceCompat> face(family->createFontFace(12, 0));
    ASSERT_TRUE(face) << name;
    EXPECT_EQ(family, face->getDescription()) << name;
    EXPECT_TRUE(QueryPtr<Graphics::IFontFace>(face.get())) << name;
    EXPECT_EQ(0u, factory->release()) << name;
  }
}
