// The demo's picture, drawn the same way on every target the demo uses.
#pragma once

#include "graphics/interfaces/drawdevice.h"

namespace DemoHost {

constexpr int kSceneWidth = 256;
constexpr int kSceneHeight = 160;

// A pale sky, a sun, a hill and a frame over kSceneWidth by kSceneHeight.
void drawScene(Malvor::Graphics::IDrawDevice* device);

}  // namespace DemoHost
