/*
 * Opens a bare pop-up window for composition tests, supplies paint callbacks that record what they
 * are asked to paint, and works out and compares expected pixel words. FillPaint hands its fill
 * lambda to PaintWith, whose onPaint updates the counters before it runs the function. blendOver
 * and nearColor keep no state.
 */
#include "tests/graphics/dcomp/composition_tree_fixture.h"

#include <cmath>
#include <cstdlib>

namespace Malvor {
namespace TestSupport {

namespace {

const wchar_t kWindowClass[] = L"drawlith composition swap chain test";

void registerWindowClass() {
  // The static initialiser runs once per process, because a second RegisterClassExW with the same
  // name would fail.
  static bool registered = [] {
    WNDCLASSEXW windowClass = {sizeof(windowClass)};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
}

}  // namespace

CompositionTestWindow::CompositionTestWindow(int width, int height) {
  registerWindowClass();
  window_ = CreateWindowExW(WS_EX_NOREDIRECTIONBITMAP, kWindowClass, L"", WS_POPUP | WS_VISIBLE, 30, 30, width,
                            height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  pumpMessages(30);
}

CompositionTestWindow::~CompositionTestWindow() {
  if (window_) DestroyWindow(window_);
}

void PaintWith::onPaint(Graphics::IDrawDevice* device, Geometry::VRect<int32> rect) {
  ++calls;
  lastRect = rect;
  if (function_) function_(device, rect);
}

FillPaint::FillPaint(Graphics::ColorARGB color)
    : PaintWith([color](Graphics::IDrawDevice* device, Geometry::VRect<int32> rect) {
        // Forces full alpha, so 0x336699 is painted as 0xff336699.
        device->setBrushColor(0xff000000u | color);
        device->drawRect({double(rect.x), double(rect.y), double(rect.width), double(rect.height)},
                         Graphics::kDrawFill);
      }) {}

uint32 blendOver(uint32 below, uint32 color, double opacity) {
  uint32 result = 0xff000000u;
  // Stops below bit 24, so alpha stays 0xff. Red 0xff0000 at 0.5 over black gives 127.5, rounded
  // to 0x80: 0xff800000.
  for (int shift = 0; shift < 24; shift += 8) {
    double b = (below >> shift) & 0xff, c = (color >> shift) & 0xff;
    result |= uint32(std::lround(c * opacity + b * (1 - opacity))) << shift;
  }
  return result;
}

bool nearColor(uint32 a, uint32 b, int tolerance) {
  // Goes up to bit 32, so alpha must match within the tolerance too.
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance) return false;
  return true;
}

}  // namespace TestSupport
}  // namespace Malvor
