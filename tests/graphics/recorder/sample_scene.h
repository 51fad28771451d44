// A scene of every kind of drawing call with resources made on the factory
// it is drawn for, the recording of it as saved XML, and bitmaps to draw it
// into and read back.
#pragma once

#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/factory.h"

#include <string>
#include <type_traits>
#include <vector>

namespace Malvor {
namespace TestSupport {

// Draws the 96 x 64 scene onto device: shapes, a path, bitmaps, a clip and
// a transform; complete adds text, batches, a dashed line and every
// extension call the device answers. Resources are made on factory; what the
// factory cannot make is left out. Opaque areas of one colour each, away from
// the edges, are listed by sampleScenePoints (complete draws over some).
void drawSampleScene(Graphics::IFactory* factory, Graphics::IDrawDevice* device, bool complete);

struct ScenePoint {
  int x;
  int y;
  uint32 color;  // 0xAARRGGBB
};
const std::vector<ScenePoint>& sampleScenePoints();

// pixelsDrawnWith for a callable taking the device: row by row, as
// 0xAARRGGBB.
template <class Draw>
std::vector<uint32> drawnPixels(Graphics::IFactory* factory, Draw&& draw);

// The scene recorded with the resources of the back end of that name and
// saved as XML; empty on failure. The plain scene is recorded onto one of the
// back end's device-context devices; the complete one onto a logging device
// that answers every extension.
std::string recordSampleScene(const char* backEnd, bool complete);

// The factory of that back end (one reference), or null.
IPtr<Graphics::IFactory2> factoryNamed(const char* backEnd);

// The pixels of a 96 x 64 DIB section drawn on by draw through a
// device-context device of the factory, read after the device ended; empty
// when the factory makes no such device.
std::vector<uint32> pixelsDrawnWith(Graphics::IFactory* factory, void (*draw)(Graphics::IDrawDevice*, void*),
                                    void* context);

template <class Draw>
std::vector<uint32> drawnPixels(Graphics::IFactory* factory, Draw&& draw) {
  using Callable = std::remove_reference_t<Draw>;
  return pixelsDrawnWith(
      factory, [](Graphics::IDrawDevice* device, void* context) { (*static_cast<Callable*>(context))(device); },
      &draw);
}

constexpr int kSceneWidth = 96;
constexpr int kSceneHeight = 64;

}  // namespace TestSupport
}  // namespace Malvor
