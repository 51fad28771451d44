// What the Direct2D draw device adds to drawing: 100000 lines and 100000
// filled rectangles drawn through Graphics::IDrawDevice against the same
// calls made straight on the ID2D1DeviceContext it wraps, in one pass each
// (EndDraw included). Prints the best of several runs and their ratio.
#include "graphics/d2d/d2d_draw_device.h"

#include <d2d1_1.h>
#include <objbase.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace Malvor;
using namespace Malvor::Graphics;
using Microsoft::WRL::ComPtr;

namespace {

constexpr int kRuns = 3;
constexpr int kShapes = 100000;
constexpr UINT kSize = 512;

struct Shape {
  float x, y;
};

// Positions repeat every 500 shapes: shape 1 is at (1, 7), shape 499 at (499, 493), and shape 500
// is back at (0, 0). Both coordinates stay below 500, so a line reaching 10 right and 5 down, or
// an 8 by 6 rectangle, still ends inside the 512 by 512 bitmap and nothing is clipped away.
Shape shapeAt(int i) { return Shape{float(i % 500), float((i * 7) % 500)}; }

// BeginDraw and EndDraw lie inside the timed span because Direct2D may batch calls and carry them
// out only at EndDraw; stopping the clock earlier would leave part of the work uncounted.
template <class Draw>
double millisecondsOf(ID2D1RenderTarget* target, Draw draw) {
  auto start = std::chrono::steady_clock::now();
  target->BeginDraw();
  draw();
  target->EndDraw();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A ratio above 1 is the wrapper's cost: 12 ms on the device against 10 ms direct prints 1.200.
void report(const char* what, double device, double direct) {
  std::printf("%-18s device %9.2f ms   direct %9.2f ms   ratio %.3f\n", what, device, direct, device / direct);
}

}  // namespace

int main() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  ComPtr<IWICImagingFactory> wic;
  ComPtr<ID2D1Factory1> factory;
  ComPtr<IWICBitmap> pixels;
  ComPtr<ID2D1RenderTarget> target;
  ComPtr<ID2D1DeviceContext> context;
  D2D1_RENDER_TARGET_PROPERTIES properties{};
  // Format and alpha mode have to match the 32bppPBGRA bitmap created below. The fields left at
  // zero ask Direct2D for its defaults.
  properties.pixelFormat.format = DXGI_FORMAT_B8G8R8A8_UNORM;
  properties.pixelFormat.alphaMode = D2D1_ALPHA_MODE_PREMULTIPLIED;
  // Each step uses what an earlier one made, and the || chain stops at the first failure, so no
  // later call sees an empty pointer.
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic))) ||
      FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1), nullptr,
                               reinterpret_cast<void**>(factory.GetAddressOf()))) ||
      FAILED(wic->CreateBitmap(kSize, kSize, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &pixels)) ||
      FAILED(factory->CreateWicBitmapRenderTarget(pixels.Get(), &properties, &target)) ||
      FAILED(target.As(&context))) {
    std::printf("no Direct2D device context to draw on\n");
    return 1;
  }

  // The device wraps the same context that the direct passes draw on, so both ways share one
  // target and its state.
  IPermanentDrawDevice* device =
      static_cast<IPermanentDrawDevice*>(D2DDrawDevice::createForRenderTarget(context.Get()));
  if (!device) return 1;
  // The same opaque red as 0xffff0000 below, so both ways paint alike. The brush is made once,
  // outside the timed passes.
  const D2D1_COLOR_F red{1.0f, 0.0f, 0.0f, 1.0f};
  ComPtr<ID2D1SolidColorBrush> brush;
  context->CreateSolidColorBrush(&red, nullptr, &brush);

  auto deviceLines = [&] {
    device->setPenColor(0xffff0000);
    for (int i = 0; i < kShapes; ++i) {
      Shape s = shapeAt(i);
      device->drawLine(Geometry::VPoint<double>{s.x, s.y}, Geometry::VPoint<double>{s.x + 10.0, s.y + 5.0});
    }
  };
  auto directLines = [&] {
    for (int i = 0; i < kShapes; ++i) {
      Shape s = shapeAt(i);
      context->DrawLine(D2D1::Point2F(s.x, s.y), D2D1::Point2F(s.x + 10.0f, s.y + 5.0f), brush.Get(), 1.0f, nullptr);
    }
  };
  auto deviceRects = [&] {
    device->setBrushColor(0xffff0000);
    for (int i = 0; i < kShapes; ++i) {
      Shape s = shapeAt(i);
      // VRect takes a position and a size, D2D1_RECT_F in directRects takes edges: shape 1 is {1,
      // 7, 8, 6} here and {1, 7, 9, 13} there.
      device->drawRect(Geometry::VRect<double>{s.x, s.y, 8.0, 6.0}, kDrawFill);
    }
  };
  auto directRects = [&] {
    for (int i = 0; i < kShapes; ++i) {
      Shape s = shapeAt(i);
      const D2D1_RECT_F r{s.x, s.y, s.x + 8.0f, s.y + 6.0f};
      context->FillRectangle(&r, brush.Get());
    }
  };

  double best[4] = {1e300, 1e300, 1e300, 1e300};
  for (int run = 0; run < kRuns; ++run) {
    // Alternate the two ways so that neither gets the warmer caches.
    best[0] = std::min(best[0], millisecondsOf(context.Get(), deviceLines));
    best[1] = std::min(best[1], millisecondsOf(context.Get(), directLines));
    best[2] = std::min(best[2], millisecondsOf(context.Get(), deviceRects));
    best[3] = std::min(best[3], millisecondsOf(context.Get(), directRects));
  }
  std::printf("%d shapes per pass, best of %d runs\n", kShapes, kRuns);
  report("lines", best[0], best[1]);
  report("filled rectangles", best[2], best[3]);

  // Everything is let go by hand before CoUninitialize; left to their destructors, the smart
  // pointers would release their objects after COM had been shut down.
  device->release();
  brush.Reset();
  context.Reset();
  target.Reset();
  pixels.Reset();
  factory.Reset();
  wic.Reset();
  CoUninitialize();
  return 0;
}
