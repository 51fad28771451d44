// The YCbCr conversion where Direct2D creates no custom effects: the
// effect's own pixel shaders and constant buffer run through Direct3D 11 on
// a quad of ours, into a new premultiplied B8G8R8A8 texture.
#pragma once

#include "graphics/color/ycbcr_constants.h"

#include <d3d11_1.h>
#include <wrl/client.h>

#include <memory>

namespace Malvor {
namespace Platform {

class YCbCrStandIn {
 public:
  // The pipeline on device, or null when a shader, sampler or buffer cannot
  // be made there.
  static std::unique_ptr<YCbCrStandIn> create(ID3D11Device* device);

  ID3D11Device* device() const { return device_.Get(); }

  // Converts region (pixels of plane 0, left/top inclusive, right/bottom
  // exclusive) of one plane (packed) or two (luma, interleaved chroma) into a
  // new texture of the region's size (one reference in *out), bound as
  // render target and shader resource. The planes must be shader resources
  // of this device. E_INVALIDARG for missing planes, a plane count other
  // than 1 or 2, or a region that is empty or leaves plane 0; failures of
  // the device as it answers them.
  HRESULT convert(ID3D11Texture2D* const planes[2], uint32 planeCount, const D3D11_RECT& region,
                  const Graphics::YCbCrConstants::Buffer& constants, ID3D11Texture2D** out);

 private:
  YCbCrStandIn() = default;
  HRESULT build(ID3D11Device* device);
  void draw(ID3D11DeviceContext* context, ID3D11RenderTargetView* target, ID3D11ShaderResourceView* const* views,
            uint32 planeCount, uint32 mode, const D3D11_VIEWPORT& viewport);

  Microsoft::WRL::ComPtr<ID3D11Device> device_;
  Microsoft::WRL::ComPtr<ID3D11VertexShader> vertexShader;
  Microsoft::WRL::ComPtr<ID3D11PixelShader> pixelShaders[2][3];  // packed, planar; SDR, HLG, PQ
  Microsoft::WRL::ComPtr<ID3D11SamplerState> sampler;
  Microsoft::WRL::ComPtr<ID3D11Buffer> geometryBuffer;
  Microsoft::WRL::ComPtr<ID3D11Buffer> constantBuffer;
  // Our own pipeline state, swapped in for the draw so that whoever else
  // drives the immediate context (Direct2D) finds its state as it left it.
  Microsoft::WRL::ComPtr<ID3DDeviceContextState> ownState;
};

}  // namespace Platform
}  // namespace Malvor
