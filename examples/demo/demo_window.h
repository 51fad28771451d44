// The demo's window: painted through a window swap chain of the factory.
#pragma once

#include "graphics/interfaces/factory.h"

namespace DemoHost {

// Opens a window showing the scene, painted through the factory's window
// swap chain, and runs its message loop. The window closes itself after
// `seconds` (0: stays until the user closes it). Prints what happened;
// returns whether the window was painted at least once.
bool showSceneWindow(Malvor::Graphics::IFactory2* factory, unsigned seconds);

}  // namespace DemoHost
