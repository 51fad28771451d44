// Every platform object a Direct2D factory needs: the Direct2D, DirectWrite
// and WIC factories, the chosen adapter and the device chain on it.
#pragma once

#include "foundation/ftypes.h"

#include <d2d1_1.h>
#include <d3d11_1.h>
#include <dcomp.h>
#include <dwrite.h>
#include <dxgi1_2.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <memory>

namespace Malvor {
namespace Graphics {

// Built on the thread that makes the owning factory. The Direct2D factory is
// multi-threaded; the device chain is rebuilt only by swap-chain creation,
// which the client does not run on one factory from two threads at once.
// The accessors return borrowed pointers; the device pointers change when
// the chain is rebuilt.
class GpuContext {
 public:
  // A context with its devices, or null when the Direct2D, DirectWrite or WIC
  // factory could not be made. A failure while choosing the adapter or
  // building the devices ends the process (fatalGraphicsError).
  static std::unique_ptr<GpuContext> create();

  ~GpuContext();
  GpuContext(const GpuContext&) = delete;
  GpuContext& operator=(const GpuContext&) = delete;

  // A flip-model swap chain for the window, one reference for the caller.
  // A lost device is rebuilt and the creation tried again (at most
  // kMaxDeviceRebuilds times); null when the window is no window or the
  // platform refuses the request as invalid; any other failure ends the
  // process.
  IDXGISwapChain1* createSwapChainForHwnd(HWND window);
  // A premultiplied swap chain for composition of the given size, one
  // reference for the caller; failures as for createSwapChainForHwnd (a zero
  // size gives null).
  IDXGISwapChain1* createSwapChainForComposition(uint32 width, uint32 height);

  // Drop and rebuild the device chain (Direct3D, DXGI, Direct2D and
  // composition devices) on the chosen adapter; the factories and the
  // adapter stay.
  void releaseDevices();
  void createDevices();

  ID2D1Factory1* d2dFactory() const { return d2dFactory_.Get(); }
  IDWriteFactory* dwriteFactory() const { return dwriteFactory_.Get(); }
  IWICImagingFactory* wicFactory() const { return wicFactory_.Get(); }
  IDXGIAdapter* adapter() const { return adapter_.Get(); }
  ID3D11Device1* d3dDevice() const { return d3dDevice_.Get(); }
  ID3D11DeviceContext1* d3dContext() const { return d3dContext_.Get(); }
  IDXGIDevice* dxgiDevice() const { return dxgiDevice_.Get(); }
  ID2D1Device* d2dDevice() const { return d2dDevice_.Get(); }
  IDXGIFactory2* dxgiFactory() const { return dxgiFactory_.Get(); }
  IDCompositionDevice* dcompDevice() const { return dcompDevice_.Get(); }
  IDCompositionDesktopDevice* dcompDesktopDevice() const { return dcompDesktopDevice_.Get(); }

  // What createSwapChainForHwnd asks for: the window's own size, two
  // B8G8R8A8 buffers, flip-sequential without scaling.
  static DXGI_SWAP_CHAIN_DESC1 windowSwapChainDescription();
  // What createSwapChainForComposition asks for: the given size, two
  // premultiplied B8G8R8A8 buffers, flip-sequential, stretched.
  static DXGI_SWAP_CHAIN_DESC1 compositionSwapChainDescription(uint32 width, uint32 height);

  // How often one swap-chain creation may rebuild a lost device chain.
  static constexpr int kMaxDeviceRebuilds = 3;
  // The class of the hidden window the adapter search tests swap chains on.
  static constexpr const wchar_t* kTestWindowClass = L"libdrawlithtestwindow";

 private:
  GpuContext() = default;
  bool init();
  void selectAdapter();
  template <class MakeSwapChain>
  IDXGISwapChain1* createSwapChainRebuildingLostDevices(MakeSwapChain make);

  template <class T>
  using ComPtr = Microsoft::WRL::ComPtr<T>;

  ComPtr<ID2D1Factory1> d2dFactory_;
  ComPtr<IDWriteFactory> dwriteFactory_;
  ComPtr<IWICImagingFactory> wicFactory_;
  ComPtr<IDXGIAdapter> adapter_;
  ComPtr<ID3D11Device1> d3dDevice_;
  ComPtr<ID3D11DeviceContext1> d3dContext_;
  ComPtr<IDXGIDevice> dxgiDevice_;
  ComPtr<ID2D1Device> d2dDevice_;
  ComPtr<IDXGIFactory2> dxgiFactory_;
  ComPtr<IDCompositionDevice> dcompDevice_;
  ComPtr<IDCompositionDesktopDevice> dcompDesktopDevice_;

  // CoUninitialize balances only an initialisation of ours, and only on the
  // thread it applies to.
  bool comInitialized = false;
  DWORD creatingThread = 0;
};

}  // namespace Graphics
}  // namespace Malvor
