// Pictures of the demo: drawn by a factory's own bitmap device into a bitmap
// of that factory, compared pixel by pixel, and saved as PNG files through
// the factory's own encoder.
#pragma once

#include "examples/demo/scene.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/factory.h"

#include <functional>

namespace DemoHost {

// A new kSceneWidth x kSceneHeight bitmap of the factory painted by draw,
// or null when the factory cannot make one.
Malvor::IPtr<Malvor::Graphics::IBitmap> drawPicture(
    Malvor::Graphics::IFactory2* factory, const std::function<void(Malvor::Graphics::IDrawDevice*)>& draw);

// The number of pixels whose colour differs between the two pictures, or -1
// when either cannot be read or their sizes differ.
long countDifferentPixels(Malvor::Graphics::IBitmap* a, Malvor::Graphics::IBitmap* b);

// Writes the picture to path as PNG through the factory's own encoder.
bool savePng(Malvor::Graphics::IFactory2* factory, Malvor::Graphics::IBitmap* picture, const wchar_t* path);

}  // namespace DemoHost
