#include "graphics/color/ycbcr_conversion.h"

namespace Malvor {
namespace Graphics {

class YCbCrStandIn {};

YCbCrConversion::YCbCrConversion() = default;
YCbCrConversion::~YCbCrConversion() = default;

ResultCode YCbCrConversion::convert(ID2D1DeviceContext* context, ID3D11Device* device, const YCbCrSource& source,
                                    YCbCrImage& out) {
  return S_FALSE;
}

ResultCode YCbCrConversion::convertWithEffect(ID2D1DeviceContext* context, const YCbCrSource& source,
                                              YCbCrImage& out) {
  return S_FALSE;
}

}  // namespace Graphics
}  // namespace Malvor
