/*
 * Converts a caller's colours and positions into Direct2D gradient stops once, at creation, and
 * turns them back into packed colours when iterated. One position outside the float range refuses
 * the whole gradient.
 */
#include "graphics/d2d/d2d_gradient.h"

#include "graphics/d2d/d2d_conversions.h"
#include "graphics/d2d/d2d_limits.h"

#include <exception>
#include <new>

namespace Malvor {
namespace Graphics {

IGradient* D2DGradientImpl::create(uint32 count, const ColorARGB* colors, const double* positions) {
  if (count < 2 || !colors || !positions) return nullptr;
  for (uint32 i = 0; i < count; ++i)
    if (!isD2DNumber(positions[i])) return nullptr;
  IPtr<D2DGradientImpl> gradient(new (std::nothrow) D2DGradientImpl);
  if (!gradient) return nullptr;
  // The vector is sized before any stop is written. On failure the smart pointer releases the
  // half-made gradient; on success detach hands its reference to the caller.
  try {
    gradient->stops.resize(count);
  } catch (const std::exception&) {
    return nullptr;
  }
  for (uint32 i = 0; i < count; ++i) {
    gradient->stops[i].position = float(positions[i]);
    gradient->stops[i].color = toD2DColor(colors[i]);
  }
  return gradient.detach();
}

ResultCode D2DGradientImpl::iterate(IGradientAccessor* sink) {
  if (!sink) return E_INVALIDARG;
  // Channels are truncated, not rounded: 1.0 gives 255, and 0.5 gives 127 from 127.5.
  auto byte = [](float channel) { return uint32(int64(channel * 255.0)) & 0xff; };
  for (const D2D1_GRADIENT_STOP& stop : stops) {
    const ColorARGB color =
        byte(stop.color.a) << 24 | byte(stop.color.r) << 16 | byte(stop.color.g) << 8 | byte(stop.color.b);
    sink->addColorStop(color, double(stop.position));
  }
  return S_OK;
}

}  // namespace Graphics
}  // namespace Malvor
