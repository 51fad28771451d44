// The stand-in's composition swap chain: flip-model buffers on the caller's
// Direct3D device, shown through a visual whose content it is. Buffer 0 is
// always the back buffer; a present rotates the buffers' contents as the
// flip model does (with two buffers: buffer 1 then holds the picture just
// presented, buffer 0 the one before it) and keeps a copy of the presented
// picture for the compositor.
#pragma once

#include "platform/dcomp/standin_object.h"
#include "platform/dcomp/tiled_image.h"

#include <d3d11.h>
#include <dxgi1_2.h>

#include <map>
#include <vector>

namespace Malvor {
namespace Platform {

class StandInSwapChain final : public IDXGISwapChain1, public IStandInObject {
 public:
  static constexpr StandInKind kKind = StandInKind::swapChain;

  // Checks `desc` as the platform does for composition swap chains.
  static HRESULT create(IDXGIFactory2* factory, IUnknown* device, const DXGI_SWAP_CHAIN_DESC1* desc,
                        IDXGISwapChain1** out);

  const TiledImage& presentedImage() const { return presented_; }
  bool ignoresAlpha() const { return desc_.AlphaMode != DXGI_ALPHA_MODE_PREMULTIPLIED; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return count_.addRef(); }
  ULONG STDMETHODCALLTYPE Release() override;
  StandInKind STDMETHODCALLTYPE standInKind() override { return kKind; }

  // IDXGIObject
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT size, const void* data) override;
  HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown* object) override;
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* size, void* data) override;
  HRESULT STDMETHODCALLTYPE GetParent(REFIID iid, void** parent) override;
  // IDXGIDeviceSubObject
  HRESULT STDMETHODCALLTYPE GetDevice(REFIID iid, void** device) override;
  // IDXGISwapChain
  HRESULT STDMETHODCALLTYPE Present(UINT syncInterval, UINT flags) override;
  HRESULT STDMETHODCALLTYPE GetBuffer(UINT index, REFIID iid, void** surface) override;
  HRESULT STDMETHODCALLTYPE SetFullscreenState(WINBOOL fullscreen, IDXGIOutput* target) override;
  HRESULT STDMETHODCALLTYPE GetFullscreenState(WINBOOL* fullscreen, IDXGIOutput** target) override;
  HRESULT STDMETHODCALLTYPE GetDesc(DXGI_SWAP_CHAIN_DESC* desc) override;
  HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format,
                                          UINT flags) override;
  HRESULT STDMETHODCALLTYPE ResizeTarget(const DXGI_MODE_DESC* mode) override;
  HRESULT STDMETHODCALLTYPE GetContainingOutput(IDXGIOutput** output) override;
  HRESULT STDMETHODCALLTYPE GetFrameStatistics(DXGI_FRAME_STATISTICS* statistics) override;
  HRESULT STDMETHODCALLTYPE GetLastPresentCount(UINT* count) override;
  // IDXGISwapChain1
  HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) override;
  HRESULT STDMETHODCALLTYPE GetFullscreenDesc(DXGI_SWAP_CHAIN_FULLSCREEN_DESC* desc) override;
  HRESULT STDMETHODCALLTYPE GetHwnd(HWND* window) override;
  HRESULT STDMETHODCALLTYPE GetCoreWindow(REFIID iid, void** window) override;
  HRESULT STDMETHODCALLTYPE Present1(UINT syncInterval, UINT flags,
                                     const DXGI_PRESENT_PARAMETERS* parameters) override;
  WINBOOL STDMETHODCALLTYPE IsTemporaryMonoSupported() override { return FALSE; }
  HRESULT STDMETHODCALLTYPE GetRestrictToOutput(IDXGIOutput** output) override;
  HRESULT STDMETHODCALLTYPE SetBackgroundColor(const DXGI_RGBA* color) override;
  HRESULT STDMETHODCALLTYPE GetBackgroundColor(DXGI_RGBA* color) override;
  HRESULT STDMETHODCALLTYPE SetRotation(DXGI_MODE_ROTATION rotation) override;
  HRESULT STDMETHODCALLTYPE GetRotation(DXGI_MODE_ROTATION* rotation) override;

 private:
  StandInSwapChain(IDXGIFactory2* factory, ID3D11Device* device, const DXGI_SWAP_CHAIN_DESC1& desc);
  ~StandInSwapChain() = default;
  HRESULT makeBuffers(UINT count, UINT width, UINT height);
  HRESULT keepPresented(ID3D11Texture2D* buffer);

  ComReferenceCount count_;
  ComPtr<IDXGIFactory2> factory_;
  ComPtr<ID3D11Device> device_;
  ComPtr<ID3D11DeviceContext> context_;
  DXGI_SWAP_CHAIN_DESC1 desc_;
  std::vector<ComPtr<ID3D11Texture2D>> buffers_;
  ComPtr<ID3D11Texture2D> spare_;    // holds a buffer's content while the contents rotate
  ComPtr<ID3D11Texture2D> staging_;  // reads the presented picture back
  TiledImage presented_;
  UINT presentCount_ = 0;
  DXGI_RGBA background_ = {0, 0, 0, 0};
  DXGI_MODE_ROTATION rotation_ = DXGI_MODE_ROTATION_IDENTITY;
  std::map<GUID, std::vector<uint8>, bool (*)(const GUID&, const GUID&)> privateData_{
      [](const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof(GUID)) < 0; }};
  std::map<GUID, ComPtr<IUnknown>, bool (*)(const GUID&, const GUID&)> privateInterfaces_{
      [](const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof(GUID)) < 0; }};
};

}  // namespace Platform
}  // namespace Malvor
