/*
 * Draws one scene through four back ends in turn and saves each result as a PNG. For each name it
 * makes a factory, then the scene's resources from that factory, then the picture, and it prints
 * what was missing on the way. The returned entries keep factory, resources and picture together,
 * so later steps can draw on the same back end again and compare.
 */
#include "examples/demo/back_end_pictures.h"

#include "examples/demo/platform_notes.h"
#include "examples/demo/scene_png.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/factory.h"

#include <cstdio>
#include <cstring>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace DemoHost {

namespace {

// Whether the factory's bitmap devices draw gradients, asked of a device on
// a scratch bitmap.
bool drawsGradients(IFactory2* factory) {
  // One pixel is enough, because nothing is drawn: the device is only asked whether it has the
  // gradient interface.
  IPtr<IBitmap> scratch(factory->getBitmapFactory()->createBitmap({1, 1}));
  IPtr<IDrawDevice> device(scratch ? factory->createBitmapDrawDevice(scratch) : nullptr);
  return bool(QueryPtr<IDrawDeviceGradient>(device.get()));
}

}  // namespace

std::vector<BackEndPicture> drawOnEveryBackEnd(CreateGraphicsFactory2Function create2) {
  std::vector<BackEndPicture> pictures;
  const bool wine = runsUnderWine();
  for (const char* name : {"DComp", "D2D", "GDI", "GDI+"}) {
    // Only "GDI+" has a plus as its fourth character, and its file name spells it out. For the
    // three-letter names, name[3] is the terminating zero, so the index stays inside the string.
    BackEndPicture picture{name, name[3] == '+' ? L"GDIplus" : std::wstring(name, name + std::strlen(name)), {}, {},
                           {}};
    picture.factory = IPtr<IFactory2>(static_cast<IFactory2*>(create2(fuidData(IFactory2::iid), name)));
    if (!picture.factory) {
      std::printf("  %-5s no factory\n", name);
      // The entry is kept although its factory is null, so the list has one entry per back end and
      // callers must test the factory before using it.
      pictures.push_back(std::move(picture));
      continue;
    }
    picture.resources = makeSceneResources(picture.factory);
    picture.straight = drawPicture(picture.factory, [&](IDrawDevice* device) { drawScene(device, picture.resources); });
    const std::wstring file = L"drawlith_demo_" + picture.suffix + L".png";
    const bool saved = savePng(picture.factory, picture.straight, file.c_str());
    std::printf("  %-5s scene %s %ls\n", name, saved ? "saved as" : "could not be saved as", file.c_str());
    if (!picture.resources.badge) std::printf("        the filtered bitmap could not be made\n");
    if (!picture.resources.font) std::printf("        no font \"Arial\": the caption is left out\n");
    if (!drawsGradients(picture.factory))
      std::printf("        no gradients on this back end: the sky is a plain fill\n");
    if (const char* limits = wine ? wineLimitations(name) : nullptr) std::printf("        under Wine: %s\n", limits);
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

}  // namespace DemoHost
