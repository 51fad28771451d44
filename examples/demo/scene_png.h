// The demo's picture: a small scene drawn with a factory's draw device into
// a bitmap and saved as a PNG file through the factory's own encoder.
#pragma once

#include "graphics/interfaces/factory.h"

namespace DemoHost {

// Draws the scene with factory and writes it to path. Prints what happened;
// returns whether the file was written.
bool saveScenePng(Malvor::Graphics::IFactory2* factory, const wchar_t* path);

}  // namespace DemoHost
