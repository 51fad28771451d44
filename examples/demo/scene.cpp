#include "examples/demo/scene.h"

using namespace Malvor::Graphics;

namespace DemoHost {

void drawScene(IDrawDevice* device) {
  device->setBrushColor(0xFFF0F4FF);
  device->drawRect({0, 0, kSceneWidth, kSceneHeight}, kDrawFill);
  device->setBrushColor(0xFFFFC020);
  device->drawEllipse({170, 20, 50, 50}, kDrawFill);
  device->setBrushColor(0xFF3C9040);
  device->setPenColor(0xFF205020);
  device->setPenWidth(3);
  device->drawEllipse({-60, 100, 380, 160}, kDrawFill | kDrawFrame);
  device->setPenColor(0xFF203060);
  device->drawRect({1.5, 1.5, kSceneWidth - 3, kSceneHeight - 3}, kDrawFrame);
}

}  // namespace DemoHost
