// How a Direct2D draw device turns the planes of a GPU texture in Y'CbCr (or
// R'G'B' with colour management) into an image it can draw: through the
// registered YCbCr effect where the platform creates custom effects, else
// through the Direct3D 11 stand-in, which converts with the same shaders and
// constants into a B8G8R8A8 texture handed back as a Direct2D bitmap.
#pragma once

#include "foundation/ftypes.h"
#include "graphics/interfaces/colorspace.h"

#include <d2d1_1.h>
#include <d3d11.h>
#include <wrl/client.h>

#include <memory>

namespace Malvor {
namespace Platform {
class YCbCrStandIn;
}

namespace Graphics {

// One conversion request. Every pointer is borrowed for the call.
struct YCbCrSource {
  // One plane (packed pixels) or two (luma, then interleaved chroma).
  uint32 planeCount = 0;
  // The plane textures, on the device given to convert; the stand-in samples
  // them, so they must be shader resources (GPU or CPU-writable textures).
  ID3D11Texture2D* planeTextures[2] = {nullptr, nullptr};
  // Direct2D bitmaps of the planes, made on the context given to convert: the
  // effect's inputs. Without them only the stand-in can convert.
  ID2D1Bitmap1* planeBitmaps[2] = {nullptr, nullptr};
  // The region to draw, in pixels of plane 0.
  D2D1_RECT_F sourceRect = {0.0f, 0.0f, 0.0f, 0.0f};
  ColorSpaceDescriptor sourceColorspace = 0x01010102;
  ColorSpaceDescriptor targetColorspace = 0x01020202;
  float targetAlpha = 1.0f;
  // Significant bits per sample of the source format (8 to 32).
  uint32 sourceBits = 8;
};

// What to draw: image (one reference) from its sourceRect, at the drawing
// origin, with linear interpolation and source-over composition.
struct YCbCrImage {
  Microsoft::WRL::ComPtr<ID2D1Image> image;
  D2D1_RECT_F sourceRect = {0.0f, 0.0f, 0.0f, 0.0f};
};

// Kept by one draw device for its life (the cached effects and the
// stand-in's pipeline); used by one thread at a time.
class YCbCrConversion {
 public:
  YCbCrConversion();
  ~YCbCrConversion();
  YCbCrConversion(const YCbCrConversion&) = delete;
  YCbCrConversion& operator=(const YCbCrConversion&) = delete;

  // Converts source for drawing on context. S_OK with out.image set;
  // S_FALSE when neither the effect nor the stand-in can serve (nothing to
  // draw); E_INVALIDARG for a missing context, a plane count other than 1
  // or 2, missing planes, or an empty or inverted source rectangle.
  // The effect's image follows later writes to the planes until it is drawn;
  // the stand-in's is a copy made now (a new texture for every call, so that
  // several conversions in one drawing pass keep their own pixels).
  ResultCode convert(ID2D1DeviceContext* context, ID3D11Device* device, const YCbCrSource& source,
                     YCbCrImage& out);

 private:
  ResultCode convertWithEffect(ID2D1DeviceContext* context, const YCbCrSource& source, YCbCrImage& out);
  ResultCode convertWithStandIn(ID2D1DeviceContext* context, ID3D11Device* device, const YCbCrSource& source,
                                YCbCrImage& out);

  Microsoft::WRL::ComPtr<ID2D1Effect> planarEffect;
  Microsoft::WRL::ComPtr<ID2D1Effect> packedEffect;
  bool effectsAbsent = false;  // creating a custom effect answered that they are not offered
  std::unique_ptr<Platform::YCbCrStandIn> standIn;
};

}  // namespace Graphics
}  // namespace Malvor
