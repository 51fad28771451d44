// A window swap chain's paint callback for tests: fills every rectangle it
// is asked for (or nothing) with one colour and reports what it painted.
#pragma once

#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/graphicstypes.h"
#include "graphics/interfaces/presentation.h"

#include <vector>

namespace Malvor {
namespace TestSupport {

class FillingCallback : public Graphics::IWindowSwapChainPaintCallback {
 public:
  ResultCode queryInterface(const uint8*, void** obj) override {
    *obj = nullptr;
    return E_NOINTERFACE;
  }
  uint32 addRef() override { return 1; }
  uint32 release() override { return 1; }

  ResultCode onPaint(Graphics::IDrawDevice* device, Graphics::IDirtyRectList* requested,
                     Graphics::IDirtyRectList* painted) override {
    ++calls;
    requestedRects.clear();
    for (int32 i = 0; i < requested->getCount(); ++i) requestedRects.push_back(requested->getRect(uint32(i)));
    if (!paints) return S_OK;
    device->setBrushColor(color);
    for (const Geometry::VRect<double>& r : requestedRects) {
      device->drawRect(r, Graphics::kDrawFill);
      painted->addRect(r);
    }
    return S_OK;
  }

  bool paints = true;
  Graphics::ColorARGB color = 0xffff0000;
  int calls = 0;
  std::vector<Geometry::VRect<double>> requestedRects;
};

}  // namespace TestSupport
}  // namespace Malvor
