// The demo's picture: a small scene drawn with a factory's draw device into
// a bitmap and saved as a PNG file through the factory's own encoder.
#pragma once

#include "examples/demo/scene.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/factory.h"

#include <functional>

namespace DemoHost {

// Lets draw paint a kSceneWidth x kSceneHeight picture through a
// device-context device of factory and writes it to path as PNG through the
// factory's own encoder. Prints what happened, naming it `what`; returns
// whether the file was written.
bool saveDrawingPng(Malvor::Graphics::IFactory2* factory,
                    const std::function<void(Malvor::Graphics::IDrawDevice*)>& draw, const wchar_t* path,
                    const char* what);

// Draws the scene with factory and writes it to path. Prints what happened;
// returns whether the file was written.
bool saveScenePng(Malvor::Graphics::IFactory2* factory, const wchar_t* path);

}  // namespace DemoHost
