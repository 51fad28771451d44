// A plain white window on the shared screen for tests that draw into windows.
#pragma once

#include <windows.h>

namespace Malvor {
namespace TestSupport {

// A visible popup window at the screen's origin with a white background of
// its class `className` (registered on first use), its first messages already
// dispatched; null when it could not be made.
HWND openWhiteWindow(const wchar_t* className, int width, int height);

// The colour GDI reads back at (x, y) of the window's client area.
COLORREF windowColorRef(HWND window, int x, int y);

}  // namespace TestSupport
}  // namespace Malvor
