// Shared pieces of the composition tests: the Direct3D/Direct2D devices the
// library would hand to DirectComposition, a window to compose into, and
// drawing into surfaces.
#pragma once

#include "tests/support/message_pump.h"

#include "platform/dcomp/composition_platform.h"
#include "platform/dcomp/dcomp_declarations.h"
#include "platform/dcomp/standin_object.h"

#include <d2d1_1.h>
#include <d3d11.h>
#include <dxgi1_2.h>

#include "foundation/ftypes.h"

namespace Malvor {
namespace TestSupport {

using Platform::ComPtr;

struct GraphicsDevices {
  ComPtr<ID3D11Device> direct3D;
  ComPtr<ID3D11DeviceContext> context;
  ComPtr<IDXGIDevice> dxgi;
  ComPtr<IDXGIFactory2> dxgiFactory;
  ComPtr<ID2D1Factory1> direct2DFactory;
  ComPtr<ID2D1Device> direct2D;
  ComPtr<IDCompositionDesktopDevice> desktop;  // made over direct2D

  // All of the above, or false with a message for the test to report.
  bool create();
};

// A visible pop-up window whose client area is width by height, destroyed
// with the object.
class TestWindow {
 public:
  TestWindow(int x, int y, int width, int height);
  ~TestWindow();
  HWND handle() const { return window_; }

 private:
  HWND window_;
};

// Opens `area` of `surface` (null: all of it) for Direct2D drawing, fills the
// update rectangle with `color` at the offset BeginDraw gave, and ends the
// drawing. Returns the first failure.
HRESULT fillSurface(IDCompositionSurface* surface, const RECT* area, const D2D1_COLOR_F& color);

// The premultiplied BGRA pixel of a stand-in surface (0 for anything else).
uint32 surfacePixel(IDCompositionSurface* surface, uint32 x, uint32 y);

// The pixel the window shows at (x, y) of its client area, read from the
// screen after presentation, as 0x00RRGGBB.
uint32 windowPixel(HWND window, int x, int y);

// Premultiplied BGRA word of a colour with alpha.
constexpr uint32 premultiplied(uint32 alpha, uint32 red, uint32 green, uint32 blue) {
  return (alpha << 24) | (((red * alpha + 127) / 255) << 16) | (((green * alpha + 127) / 255) << 8) |
         ((blue * alpha + 127) / 255);
}

// True when every channel of the two words differs by at most `tolerance`.
bool nearPixel(uint32 a, uint32 b, int tolerance = 2);

}  // namespace TestSupport
}  // namespace Malvor
