// The part of a window device's update rectangle that its window can show.
// GDI and GDI+ window devices size their back buffer from it, so it is held
// to the client area: a host's rectangle reaching far beyond the window
// would otherwise become a back buffer of gigabytes.
#pragma once

#include "foundation/ftypes.h"
#include "graphics/interfaces/geometry.h"

#include <windows.h>

namespace Malvor {
namespace Graphics {

// The update rectangle in whole pixels, as the back buffer is copied to the
// window: origin and size each truncated toward zero.
Geometry::VRect<int32> updatePixels(const Geometry::VRect<double>& update);

// Cuts `area` to the window's client area. An area inside it is left as it
// is (true, even when it is empty); false when an area reaching outside has
// nothing in the client area, or the client area cannot be read.
bool clipToClientArea(HWND window, Geometry::VRect<int32>& area);

}  // namespace Graphics
}  // namespace Malvor
