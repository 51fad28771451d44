// Texture drawing of the Direct2D draw device. This build has no GPU
// textures: the device answers as one whose target offers no third-generation
// device context and no Direct3D device behind it.
#include "graphics/d2d/d2d_draw_device.h"

namespace Malvor {
namespace Graphics {

ResultCode D2DDrawDevice::drawTexture(ITexture*, const Geometry::VRect<double>&, const Geometry::VRect<double>&,
                                      double, TextureReleaseCallback, void*) {
  return E_FAIL;
}

ResultCode D2DDrawDevice::checkTextureFormat(uint32, uint32, uint32, uint32, TextureDescription*) {
  return E_INVALIDARG;
}

ResultCode D2DDrawDevice::createTexture(const TextureDescription*, ITexture** out) {
  if (out) *out = nullptr;
  return E_INVALIDARG;
}

}  // namespace Graphics
}  // namespace Malvor
