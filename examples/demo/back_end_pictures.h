// The scene drawn straight on each of the four back ends, each into its own
// PNG file.
#pragma once

#include "examples/demo/scene.h"
#include "graphics/interfaces/drawlith.h"

#include <string>
#include <vector>

namespace DemoHost {

struct BackEndPicture {
  const char* name;     // the back-end name given to createGraphicsFactory2
  std::wstring suffix;  // its part of the file names: "DComp", "D2D", "GDI", "GDIplus"
  Malvor::IPtr<Malvor::Graphics::IFactory2> factory;
  SceneResources resources;
  Malvor::IPtr<Malvor::Graphics::IBitmap> straight;  // the scene drawn straight
};

// Draws the scene on every back end into drawlith_demo_<suffix>.png and
// prints what each back end drew and what it could not draw. Back ends
// whose factory or picture could not be made keep a null factory or picture.
std::vector<BackEndPicture> drawOnEveryBackEnd(CreateGraphicsFactory2Function create2);

}  // namespace DemoHost
