/*
 * Draws a region of a one- or two-plane YCbCr texture as a quad into a new B8G8R8A8 texture on a
 * Direct3D 11 device. An object leaves create() only after build() has made the shaders, the
 * sampler and both constant buffers, so convert() uses them without checking. For each call
 * convert() validates its arguments, makes the views and the target and works out texture
 * coordinates; then it uploads both buffers and calls draw(). The buffers are shared by successive
 * conversions, so upload and draw have to stay together under one lock.
 */
#include "platform/ycbcr_stand_in.h"

#include "graphics/color/ycbcr_shader_code.h"

#include <d3d10.h>

#include <new>

namespace Malvor {
namespace Platform {

using Microsoft::WRL::ComPtr;

namespace {


// Normalised texture coordinates of the region in each plane.
struct Geometry {
  // Left, top, right, bottom as fractions of the plane: columns 480 to 960 of a 1920 wide plane
  // give 0.25 and 0.5.
  float lumaRect[4];
  // Same order; with a single plane it equals lumaRect, because convert() then uses the luma
  // description for both.
  float chromaRect[4];
};
// Direct3D 11 wants constant buffer sizes in multiples of 16 bytes, and this struct is uploaded
// byte for byte, so a new field must respect both the size and the layout.
static_assert(sizeof(Geometry) == 32);

// The buffer starts without defined contents; convert() fills it with UpdateSubresource before
// each draw, which default usage allows.
HRESULT makeConstantBuffer(ID3D11Device* device, UINT size, ID3D11Buffer** out) {
  D3D11_BUFFER_DESC desc = {};
  desc.ByteWidth = size;
  desc.Usage = D3D11_USAGE_DEFAULT;
  desc.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
  return device->CreateBuffer(&desc, nullptr, out);
}

D3D11_TEXTURE2D_DESC describe(ID3D11Texture2D* texture) {
  D3D11_TEXTURE2D_DESC desc = {};
  texture->GetDesc(&desc);
  return desc;
}

// Holds the immediate context's multithread lock for one conversion.
class MultithreadLock {
 public:
  // When the context does not offer the interface, lock stays null and the conversion goes on
  // without locking.
  explicit MultithreadLock(ID3D11DeviceContext* context) {
    if (SUCCEEDED(context->QueryInterface(__uuidof(ID3D10Multithread), reinterpret_cast<void**>(lock.GetAddressOf()))))
      lock->Enter();
  }
  // lock is set only if the constructor entered, so Enter and Leave stay paired on every way out
  // of the scope.
  ~MultithreadLock() {
    if (lock)
      lock->Leave();
  }

 private:
  ComPtr<ID3D10Multithread> lock;
};

}  // namespace

std::unique_ptr<YCbCrStandIn> YCbCrStandIn::create(ID3D11Device* device) {
  if (!device)
    return nullptr;
  // The constructor is private, so the object is made here with new; nothrow turns lack of memory
  // into a null result. If build() fails halfway, the unique_ptr destroys the object and its
  // ComPtr members release what was already made.
  std::unique_ptr<YCbCrStandIn> standIn(new (std::nothrow) YCbCrStandIn);
  if (!standIn || FAILED(standIn->build(device)))
    return nullptr;
  return standIn;
}

HRESULT YCbCrStandIn::build(ID3D11Device* device) {
  device_ = device;
  HRESULT result = device->CreateVertexShader(Graphics::ShaderCode::standInVertex,
                                              sizeof Graphics::ShaderCode::standInVertex, nullptr, &vertexShader);
  struct Blob {
    const BYTE* bytes;
    SIZE_T size;
  };
  using namespace Graphics::ShaderCode;
  // The row is the plane count less one, the column the variant that draw() picks: 0 SDR, 1 HLG, 2
  // PQ. Reordering either means changing draw() as well. The sizes come from sizeof, which works
  // only while the shader names are arrays and not pointers.
  const Blob blobs[2][3] = {
      {{packedSdr, sizeof packedSdr}, {packedHlg, sizeof packedHlg}, {packedPq, sizeof packedPq}},
      {{planarSdr, sizeof planarSdr}, {planarHlg, sizeof planarHlg}, {planarPq, sizeof planarPq}},
  };
  // Both loop conditions also test the vertex shader's result, so the first failure ends all
  // creation and is the one returned.
  for (int inputs = 0; inputs < 2 && SUCCEEDED(result); ++inputs) {
    for (int mode = 0; mode < 3 && SUCCEEDED(result); ++mode)
      result = device->CreatePixelShader(blobs[inputs][mode].bytes, blobs[inputs][mode].size, nullptr,
                                         &pixelShaders[inputs][mode]);
  }
  if (FAILED(result))
    return result;

  D3D11_SAMPLER_DESC samplerDesc = {};
  samplerDesc.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
  // Clamping keeps linear filtering at one edge of a plane from mixing in texels of the opposite
  // edge.
  samplerDesc.AddressU = samplerDesc.AddressV = samplerDesc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
  samplerDesc.ComparisonFunc = D3D11_COMPARISON_NEVER;
  samplerDesc.MaxLOD = D3D11_FLOAT32_MAX;
  if (FAILED(result = device->CreateSamplerState(&samplerDesc, &sampler)))
    return result;
  if (FAILED(result = makeConstantBuffer(device, sizeof(Geometry), &geometryBuffer)))
    return result;
  if (FAILED(result = makeConstantBuffer(device, sizeof(Graphics::YCbCrConstants::Buffer), &constantBuffer)))
    return result;

  // A state object of our own where the device offers them; without one the
  // conversion binds its pipeline on the context's current state.
  ComPtr<ID3D11Device1> device1;
  if (SUCCEEDED(device->QueryInterface(__uuidof(ID3D11Device1), reinterpret_cast<void**>(device1.GetAddressOf())))) {
    D3D_FEATURE_LEVEL level = device->GetFeatureLevel();
    // A failure here is not passed on: build() still succeeds, and the empty ownState tells
    // convert() to skip the swap.
    if (FAILED(device1->CreateDeviceContextState(0, &level, 1, D3D11_SDK_VERSION, __uuidof(ID3D11Device1), nullptr,
                                                 &ownState)))
      ownState.Reset();
  }
  return S_OK;
}

HRESULT YCbCrStandIn::convert(ID3D11Texture2D* const planes[2], uint32 planeCount, const D3D11_RECT& region,
                              const Graphics::YCbCrConstants::Buffer& constants, ID3D11Texture2D** out) {
  if (!out)
    return E_INVALIDARG;
  *out = nullptr;
  // The second entry is looked at only for two planes, so a caller with one plane may leave it
  // null.
  if (!planes || (planeCount != 1 && planeCount != 2) || !planes[0] || (planeCount == 2 && !planes[1]))
    return E_INVALIDARG;
  D3D11_TEXTURE2D_DESC luma = describe(planes[0]);
  // The signs are tested before the casts to UINT, which would turn a negative edge into a huge
  // number. The right and bottom edges are exclusive: on a 1920 wide plane 1920 passes and 1921 is
  // refused.
  if (region.left < 0 || region.top < 0 || region.right <= region.left || region.bottom <= region.top ||
      UINT(region.right) > luma.Width || UINT(region.bottom) > luma.Height)
    return E_INVALIDARG;
  D3D11_TEXTURE2D_DESC chroma = planeCount == 2 ? describe(planes[1]) : luma;
  if (chroma.Width == 0 || chroma.Height == 0)
    return E_INVALIDARG;

  ComPtr<ID3D11ShaderResourceView> views[2];
  HRESULT result = S_OK;
  // A null description makes a view of the whole resource in its own format. With one plane,
  // views[1] stays null.
  for (uint32 i = 0; i < planeCount && SUCCEEDED(result); ++i)
    result = device_->CreateShaderResourceView(planes[i], nullptr, &views[i]);
  if (FAILED(result))
    return E_INVALIDARG;  // not a shader resource of this device

  D3D11_TEXTURE2D_DESC targetDesc = {};
  // The target has one pixel for each luma pixel of the region, so luma is not scaled.
  targetDesc.Width = UINT(region.right - region.left);
  targetDesc.Height = UINT(region.bottom - region.top);
  targetDesc.MipLevels = 1;
  targetDesc.ArraySize = 1;
  targetDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  targetDesc.SampleDesc.Count = 1;
  targetDesc.Usage = D3D11_USAGE_DEFAULT;
  targetDesc.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
  ComPtr<ID3D11Texture2D> target;
  ComPtr<ID3D11RenderTargetView> targetView;
  if (FAILED(result = device_->CreateTexture2D(&targetDesc, nullptr, &target)))
    return result;
  if (FAILED(result = device_->CreateRenderTargetView(target.Get(), nullptr, &targetView)))
    return result;

  // The chroma plane covers the luma plane's area at its own resolution.
  float chromaWidth = float(chroma.Width) * (chroma.Width < luma.Width ? 2.0f : 1.0f);
  // Chroma size is counted in luma pixels, by doubling a dimension smaller than luma's. A 1921
  // wide luma plane with 961 chroma columns gives 1922, so a right edge of 1921 maps to 1921/1922,
  // half a chroma texel short of the plane's end.
  float chromaHeight = float(chroma.Height) * (chroma.Height < luma.Height ? 2.0f : 1.0f);
  Geometry geometry = {
      {float(region.left) / float(luma.Width), float(region.top) / float(luma.Height),
       float(region.right) / float(luma.Width), float(region.bottom) / float(luma.Height)},
      {float(region.left) / chromaWidth, float(region.top) / chromaHeight, float(region.right) / chromaWidth,
       float(region.bottom) / chromaHeight},
  };

  ComPtr<ID3D11DeviceContext> context;
  device_->GetImmediateContext(&context);
  D3D11_VIEWPORT viewport = {0.0f, 0.0f, float(targetDesc.Width), float(targetDesc.Height), 0.0f, 1.0f};
  {
    // Held from before the state swap until after the restore, so that other users of the lock see
    // neither the swapped state nor half-updated buffers.
    MultithreadLock lock(context.Get());
    ComPtr<ID3D11DeviceContext1> context1;
    ComPtr<ID3DDeviceContextState> previous;
    // previous is filled only by a swap that took place, and the restore below depends on that.
    if (ownState && SUCCEEDED(context.As(&context1)))
      context1->SwapDeviceContextState(ownState.Get(), &previous);
    context->UpdateSubresource(geometryBuffer.Get(), 0, nullptr, &geometry, 0, 0);
    context->UpdateSubresource(constantBuffer.Get(), 0, nullptr, &constants, 0, 0);
    // Borrowed pointers: the ComPtrs in views keep them alive until convert() returns.
    ID3D11ShaderResourceView* rawViews[2] = {views[0].Get(), views[1].Get()};
    draw(context.Get(), targetView.Get(), rawViews, planeCount, constants.mode, viewport);
    if (previous)
      context1->SwapDeviceContextState(previous.Get(), nullptr);
  }
  *out = target.Detach();
  return S_OK;
}

void YCbCrStandIn::draw(ID3D11DeviceContext* context, ID3D11RenderTargetView* target,
                        ID3D11ShaderResourceView* const* views, uint32 planeCount, uint32 mode,
                        const D3D11_VIEWPORT& viewport) {
  // Any mode other than HLG or PQ takes the SDR shader, so an unknown value still draws.
  uint32 variant = mode == Graphics::YCbCrConstants::kModeHlg  ? 1
                   : mode == Graphics::YCbCrConstants::kModePq ? 2
                                                               : 0;
  ID3D11Buffer* geometry = geometryBuffer.Get();
  ID3D11Buffer* constants = constantBuffer.Get();
  ID3D11SamplerState* samplers[2] = {sampler.Get(), sampler.Get()};
  ID3D11ShaderResourceView* const noViews[2] = {nullptr, nullptr};
  ID3D11RenderTargetView* noTarget = nullptr;

  // No layout and no vertex buffer: the four vertices carry no attributes, so the vertex shader
  // can place the corners only from the vertex index and the geometry buffer.
  context->IASetInputLayout(nullptr);
  context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
  context->VSSetShader(vertexShader.Get(), nullptr, 0);
  context->VSSetConstantBuffers(0, 1, &geometry);
  // Set explicitly because, without ownState, a geometry shader bound by another user of the
  // context would still be active.
  context->GSSetShader(nullptr, nullptr, 0);
  context->PSSetShader(pixelShaders[planeCount == 2 ? 1 : 0][variant].Get(), nullptr, 0);
  context->PSSetConstantBuffers(0, 1, &constants);
  context->PSSetShaderResources(0, planeCount, views);
  context->PSSetSamplers(0, 2, samplers);
  context->RSSetState(nullptr);
  context->RSSetViewports(1, &viewport);
  // The default blend state overwrites the target, whose contents are undefined until this draw.
  context->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
  context->OMSetDepthStencilState(nullptr, 0);
  context->OMSetRenderTargets(1, &target, nullptr);
  context->Draw(4, 0);
  // Unbinds the target and both view slots, even if only one was used. Left bound, they would keep
  // the textures referenced by the context state, and the output could not be read as a shader
  // resource while still bound as target.
  context->OMSetRenderTargets(1, &noTarget, nullptr);
  context->PSSetShaderResources(0, 2, noViews);
}

}  // namespace Platform
}  // namespace Malvor
