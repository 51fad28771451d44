/*
 * Builds the paths, gradient, font and tinted bitmap from a factory, then paints with them from
 * back to front, later shapes covering earlier ones. makeSceneResources runs first, on the factory
 * whose device will do the drawing; a resource that could not be made stays null and drawScene
 * skips its part. The device keeps its colours and pen width between calls, so drawScene sets them
 * anew before a group of shapes that needs others.
 */
#include "examples/demo/scene.h"

#include "foundation/fvariant.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/filter.h"

using namespace Malvor;
using namespace Malvor::Graphics;

namespace DemoHost {

namespace {

IPtr<IGraphicsPath> makeCloud(IFactory2* factory) {
  IPtr<IGraphicsPath> path(factory->createGraphicsPath());
  // A missing path gives a null accessor too, so the one test below covers both failures.
  IPtr<IGraphicsPathAccessor> edit(path ? path->beginEdit() : nullptr);
  if (!edit) return nullptr;
  edit->beginFigure({30, 60}, true);
  edit->addBezier({30, 40}, {50, 34}, {62, 44});
  edit->addBezier({70, 26}, {100, 26}, {106, 46});
  edit->addQuadBezier({124, 46}, {122, 60});
  edit->addLine({30, 60});
  edit->closeFigure(true);
  return path;  // releasing the accessor first ends the edit on Direct2D
}

IPtr<IGraphicsPath> makeSky(IFactory2* factory) {
  IPtr<IGraphicsPath> path(factory->createGraphicsPath());
  IPtr<IGraphicsPathAccessor> edit(path ? path->beginEdit() : nullptr);
  if (!edit) return nullptr;
  // The figure covers the same 256 by 110 area as the plain sky rectangle in drawScene, so the
  // gradient hides that fill exactly.
  edit->beginFigure({0, 0}, true);
  edit->addLine({kSceneWidth, 0});
  edit->addLine({kSceneWidth, 110});
  edit->addLine({0, 110});
  edit->closeFigure(true);
  return path;
}

// A 16 x 16 checkerboard drawn by the factory's own bitmap device, tinted
// blue by the "Tint" filter.
void makeBadge(IFactory2* factory, SceneResources& resources) {
  IPtr<IBitmap> checker(factory->getBitmapFactory()->createBitmap({16, 16}));
  if (!checker) return;
  // The device is confined to this block so that the filter below reads a finished bitmap.
  if (IPtr<IDrawDevice> device{factory->createBitmapDrawDevice(checker)}) {
    device->setBrushColor(0xFFFFFFFF);
    device->drawRect({0, 0, 16, 16}, kDrawFill);
    // The dark squares go to the top left and bottom right of the white fill. Rectangles are x, y,
    // width and height, so {8, 8, 8, 8} spans 8 to 16 both ways.
    device->setBrushColor(0xFF404040);
    device->drawRect({0, 0, 8, 8}, kDrawFill);
    device->drawRect({8, 8, 8, 8}, kDrawFill);
  }  // the device's release finishes the drawing
  IPtr<IBitmapFilter> tint(factory->getBitmapFilterFactory()->createFilter("Tint"));
  // The first parameter refused ends the function with badge and tint both still null.
  if (!tint || tint->setParameter("Bitmap", FVariant(static_cast<FUnknown*>(checker.get()))) != S_OK ||
      tint->setParameter("color", FVariant(uint32(0xFF2060E0))) != S_OK ||
      tint->setParameter("factor", FVariant(0.7)) != S_OK)
    return;
  FVariant output;
  // The name that took the source bitmap gives the tinted one when read with 1 as the last
  // argument.
  if (tint->getParameter("Bitmap", output, 1) != S_OK) return;
  QueryPtr<IBitmap> tinted(output.getObject());
  resources.badge = tinted;
  resources.tint = tint;
}

}  // namespace

SceneResources makeSceneResources(IFactory2* factory) {
  SceneResources resources;
  resources.cloud = makeCloud(factory);
  resources.sky = makeSky(factory);
  const ColorARGB colors[] = {0xFF6080E0, 0xFFF0C0A0};
  // Position 0 falls on the gradient's start point and 1 on its end point. drawScene passes {0, 0}
  // and {0, 110}, so the blue lies at the top and the pale orange at the horizon.
  const double positions[] = {0.0, 1.0};
  resources.dusk = IPtr<IGradient>(factory->createGradient(2, colors, positions));
  if (IFontCollection* fonts = factory->getFontCollection())
    if (IFontDescription* family = fonts->findFamily(L"Arial"))
      resources.font = IPtr<IFontFace>(family->createFontFace(16, kFontBold));
  makeBadge(factory, resources);
  return resources;
}

void drawScene(IDrawDevice* device, const SceneResources& resources) {
  // Sky: a gradient where the device offers one, a plain fill under it.
  device->setBrushColor(0xFFC8D8F0);
  device->drawRect({0, 0, kSceneWidth, 110}, kDrawFill);
  QueryPtr<IDrawDeviceGradient> gradients(device);
  if (gradients && resources.sky && resources.dusk)
    gradients->drawLinearGradient(resources.sky, resources.dusk, {0, 0}, {0, 110}, 1.0, nullptr, kDrawFill);

  // Ground, sun and a house.
  device->setBrushColor(0xFF3C9040);
  device->drawRect({0, 110, kSceneWidth, kSceneHeight - 110}, kDrawFill);
  device->setBrushColor(0xFFFFC020);
  device->drawEllipse({190, 18, 40, 40}, kDrawFill);
  device->setPenColor(0xFF503020);
  device->setPenWidth(2);
  device->setBrushColor(0xFFE0B080);
  device->drawRect({150, 80, 50, 40}, kDrawFill | kDrawFrame);
  // The two roof lines meet at x = 175, the middle of the wall from 150 to 200, and overhang it by
  // 4 on either side (146 and 204).
  device->drawLine({146, 82}, {175, 62});
  device->drawLine({175, 62}, {204, 82});

  // A cloud path with an outline.
  if (resources.cloud) {
    device->setBrushColor(0xFFFFFFFF);
    device->setPenColor(0xFF8090A0);
    device->setPenWidth(1);
    device->drawPath(resources.cloud, kDrawFill | kDrawFrame, nullptr);
  }

  // The filtered bitmap, and a caption.
  if (resources.badge) device->drawBitmap(resources.badge, {0, 0, 16, 16}, {162, 92}, 1.0);
  if (resources.font)
    device->drawString(L"drawlith", {8, 120, 130, 30}, resources.font, 0xFF102010, kAlignLeft | kAlignTop);

  device->setPenColor(0xFF203060);
  device->setPenWidth(3);
  // A stroke of width 3 centred on the outline reaches 1.5 to either side. The inset of 1.5 and
  // the size cut by 3 keep it inside the picture: the right edge lies at 254.5 and its stroke ends
  // at 256.
  device->drawRect({1.5, 1.5, kSceneWidth - 3, kSceneHeight - 3}, kDrawFrame);
}

}  // namespace DemoHost
