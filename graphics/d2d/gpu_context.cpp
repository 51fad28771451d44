/*
 * Sets up the Direct3D, Direct2D, DirectWrite, WIC and composition objects and makes swap chains
 * with them. init creates the factories, picks an adapter by a trial swap chain, then builds the
 * devices on it. When a device is lost during swap chain creation, the devices are dropped and
 * rebuilt, while the adapter and the Direct2D, DirectWrite and WIC factories stay. Driver failures
 * on the way end the process through fatalGraphicsError; a failed factory makes create return
 * null.
 */
#include "graphics/d2d/gpu_context.h"

#include "graphics/color/ycbcr_effect.h"
#include "graphics/d2d/d2d_device_bitmap_registry.h"
#include "graphics/d2d/fatal_graphics_error.h"
#include "graphics/d2d/lost_device_retry.h"
#include "platform/dcomp/composition_platform.h"

#include <dxgi1_3.h>

#include <new>

namespace Malvor {
namespace Graphics {

using Microsoft::WRL::ComPtr;

namespace {

const CLSID kWicImagingFactoryClass = {0xcacaf262, 0x9370, 0x4615, {0xa1, 0x3b, 0x9f, 0x55, 0x39, 0xda, 0x4c, 0x0a}};

// Ordered from highest to lowest, because Direct3D takes the first level the adapter supports.
const D3D_FEATURE_LEVEL kFeatureLevels[] = {
    D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
    D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,  D3D_FEATURE_LEVEL_9_1,
};

HRESULT createD3DDevice(IDXGIAdapter* adapter, ID3D11Device** device, ID3D11DeviceContext** context) {
  D3D_FEATURE_LEVEL reached{};
  // Direct3D refuses an explicit adapter combined with a hardware driver type, so the type must be
  // unknown when one is given. BGRA support is needed for Direct2D to draw on the device.
  return D3D11CreateDevice(adapter, adapter ? D3D_DRIVER_TYPE_UNKNOWN : D3D_DRIVER_TYPE_HARDWARE, nullptr,
                           D3D11_CREATE_DEVICE_BGRA_SUPPORT, kFeatureLevels, ARRAYSIZE(kFeatureLevels),
                           D3D11_SDK_VERSION, device, &reached, context);
}

HRESULT createWindowSwapChain(IDXGIFactory2* factory, IUnknown* device, HWND window, IDXGISwapChain1** swapChain) {
  DXGI_SWAP_CHAIN_DESC1 desc = GpuContext::windowSwapChainDescription();
  HRESULT hr = factory->CreateSwapChainForHwnd(device, window, &desc, nullptr, nullptr, swapChain);
  // Stops DXGI from switching the window to full screen on Alt+Enter. The result returned is that
  // of the swap chain alone.
  factory->MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER);
  return hr;
}

void registerTestWindowClass() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.lpszClassName = GpuContext::kTestWindowClass;
  // A second context finds the class registered already; that is fine.
  RegisterClassExW(&windowClass);
}

// Whether a flip-model swap chain for a window can be made on the adapter.
bool adapterCanPresent(IDXGIFactory2* factory, IDXGIAdapter* adapter, HWND window) {
  // The trial objects are locals, so they are released before the next adapter is tried. A window
  // can carry only one flip-model swap chain at a time, and all adapters are tried on the same
  // window.
  ComPtr<ID3D11Device> device;
  ComPtr<ID3D11DeviceContext> context;
  if (FAILED(createD3DDevice(adapter, &device, &context))) return false;
  ComPtr<ID3D11Device1> device1;
  if (FAILED(device.As(&device1))) return false;
  ComPtr<IDXGISwapChain1> swapChain;
  return SUCCEEDED(createWindowSwapChain(factory, device1.Get(), window, &swapChain));
}

}  // namespace

DXGI_SWAP_CHAIN_DESC1 GpuContext::windowSwapChainDescription() {
  DXGI_SWAP_CHAIN_DESC1 desc{};
  desc.Width = 0;  // the window's own size
  desc.Height = 0;
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.Stereo = FALSE;
  desc.SampleDesc = {1, 0};
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  // Flip-model chains need at least two buffers and do not allow multisampling, hence the sample
  // count of 1 above.
  desc.BufferCount = 2;
  desc.Scaling = DXGI_SCALING_NONE;
  desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
  desc.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
  desc.Flags = 0;
  return desc;
}

// Composition has no window to take a size from, so both dimensions must be given and not be zero.
// It also requires stretch scaling, and the premultiplied alpha lets the content be blended with
// what lies behind it.
DXGI_SWAP_CHAIN_DESC1 GpuContext::compositionSwapChainDescription(uint32 width, uint32 height) {
  DXGI_SWAP_CHAIN_DESC1 desc{};
  desc.Width = width;
  desc.Height = height;
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.Stereo = FALSE;
  desc.SampleDesc = {1, 0};
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = 2;
  desc.Scaling = DXGI_SCALING_STRETCH;
  desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
  desc.AlphaMode = DXGI_ALPHA_MODE_PREMULTIPLIED;
  desc.Flags = 0;
  return desc;
}

// Returns null when memory runs out or init fails; the unique_ptr then destroys the partly built
// context.
std::unique_ptr<GpuContext> GpuContext::create() {
  std::unique_ptr<GpuContext> context(new (std::nothrow) GpuContext);
  if (!context || !context->init()) return nullptr;
  return context;
}

bool GpuContext::init() {
  // A thread already in the multi-threaded apartment answers
  // RPC_E_CHANGED_MODE: it keeps its COM state and owes us nothing.
  HRESULT hr = CoInitialize(nullptr);
  // S_FALSE means COM was already initialised on this thread, but the call still counts and must
  // be balanced by CoUninitialize like S_OK.
  comInitialized = hr == S_OK || hr == S_FALSE;
  creatingThread = GetCurrentThreadId();

  if (FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory1), nullptr,
                               reinterpret_cast<void**>(d2dFactory_.ReleaseAndGetAddressOf()))))
    return false;
  if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                 reinterpret_cast<IUnknown**>(dwriteFactory_.ReleaseAndGetAddressOf()))))
    return false;
  // Needs COM to be initialised on the thread, so it cannot move above CoInitialize.
  if (FAILED(CoCreateInstance(kWicImagingFactoryClass, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWICImagingFactory),
                              reinterpret_cast<void**>(wicFactory_.ReleaseAndGetAddressOf()))))
    return false;

  // The adapter must be known before the devices, which are all built on it.
  selectAdapter();
  createDevices();
  return d3dDevice_ && d3dContext_ && dxgiDevice_ && d2dDevice_ && dxgiFactory_;
}

void GpuContext::selectAdapter() {
  if (adapter_) return;

  ComPtr<IDXGIFactory2> factory;
  HRESULT hr = CreateDXGIFactory2(0, __uuidof(IDXGIFactory2), reinterpret_cast<void**>(factory.GetAddressOf()));
  if (FAILED(hr)) fatalGraphicsError(hr);

  registerTestWindowClass();
  // The trial needs a real window handle. Without WS_VISIBLE the window is never shown.
  HWND window = CreateWindowExW(WS_EX_APPWINDOW, kTestWindowClass, nullptr, 0, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);

  for (UINT index = 0;; ++index) {
    ComPtr<IDXGIAdapter> candidate;
    // Enumeration fails past the last adapter, which ends the loop. The first adapter that can
    // present wins, so DXGI's order decides between several.
    if (FAILED(factory->EnumAdapters(index, &candidate))) break;
    if (adapterCanPresent(factory.Get(), candidate.Get(), window)) {
      adapter_ = candidate;
      break;
    }
  }

  // Destroyed before the test below, which may not return.
  if (window) DestroyWindow(window);
  if (!adapter_) fatalGraphicsError(2);
}

// Each object is obtained from an earlier one: the Direct3D device gives the DXGI device, that
// gives the Direct2D device, and the composition devices are made from these two. The steps must
// keep this order. Needs adapter_ and d2dFactory_ to be set.
void GpuContext::createDevices() {
  ComPtr<ID3D11Device> device;
  ComPtr<ID3D11DeviceContext> context;
  HRESULT hr = createD3DDevice(adapter_.Get(), &device, &context);
  if (FAILED(hr)) fatalGraphicsError(hr);
  if (FAILED(hr = device.As(&d3dDevice_))) fatalGraphicsError(hr);
  if (FAILED(hr = context.As(&d3dContext_))) fatalGraphicsError(hr);
  if (FAILED(hr = d3dDevice_.As(&dxgiDevice_))) fatalGraphicsError(hr);
  if (FAILED(hr = d2dFactory_->CreateDevice(dxgiDevice_.Get(), d2dDevice_.ReleaseAndGetAddressOf())))
    fatalGraphicsError(hr);
  // Taken from the adapter because swap chains must be made by the DXGI factory the device belongs
  // to, not by an unrelated new one.
  if (FAILED(hr = adapter_->GetParent(__uuidof(IDXGIFactory2),
                                      reinterpret_cast<void**>(dxgiFactory_.ReleaseAndGetAddressOf()))))
    fatalGraphicsError(hr);
  // The system's DirectComposition where it has one, else our stand-in.
  if (FAILED(hr = Platform::createCompositionDevice(dxgiDevice_.Get(), __uuidof(IDCompositionDevice),
                                                    reinterpret_cast<void**>(dcompDevice_.ReleaseAndGetAddressOf()))))
    fatalGraphicsError(hr);
  if (FAILED(hr = Platform::createCompositionDesktopDevice(
                 d2dDevice_.Get(), __uuidof(IDCompositionDesktopDevice),
                 reinterpret_cast<void**>(dcompDesktopDevice_.ReleaseAndGetAddressOf()))))
    fatalGraphicsError(hr);
  // Registered on the Direct2D factory, which survives a rebuild; releaseDevices therefore
  // unregisters the effects before this runs again.
  if (FAILED(hr = YCbCrEffect::registerEffects(d2dFactory_.Get())))
    fatalGraphicsError(hr);
}

void GpuContext::releaseDevices() {
  // Bitmaps drawn on the dropped device let go of their copies: a rebuilt
  // device may come to the same address.
  if (d2dDevice_) D2DDeviceBitmapRegistry::deviceDestroyed(d2dDevice_.Get());
  YCbCrEffect::unregisterEffects(d2dFactory_.Get());
  // From here the objects go in the reverse order of their creation, dependants before what they
  // were built on.
  dcompDesktopDevice_.Reset();
  dcompDevice_.Reset();
  dxgiFactory_.Reset();
  d2dDevice_.Reset();
  dxgiDevice_.Reset();
  d3dContext_.Reset();
  d3dDevice_.Reset();
}

// Runs make, and when the devices were lost, rebuilds them and tries again, up to
// kMaxDeviceRebuilds times. make must read the device members when called, not copy them
// beforehand, or a retry would use the dropped devices. The caller owns the returned swap chain.
template <class MakeSwapChain>
IDXGISwapChain1* GpuContext::createSwapChainRebuildingLostDevices(MakeSwapChain make) {
  IDXGISwapChain1* swapChain = nullptr;
  HRESULT hr = retryAfterLostDevice(
      kMaxDeviceRebuilds,
      [&] {
        // Unbinds everything from the context, so that buffers of an earlier swap chain are not
        // held alive by it and keep their window occupied.
        d3dContext_->ClearState();
        return make(&swapChain);
      },
      [&] {
        releaseDevices();
        createDevices();
      });
  if (SUCCEEDED(hr)) return swapChain;
  // A request the platform refuses as invalid is the caller's fault, not the
  // driver's: no reason to end the process.
  if (hr == E_INVALIDARG || hr == DXGI_ERROR_INVALID_CALL) return nullptr;
  fatalGraphicsError(hr);
}

IDXGISwapChain1* GpuContext::createSwapChainForHwnd(HWND window) {
  if (!IsWindow(window)) return nullptr;
  return createSwapChainRebuildingLostDevices([&](IDXGISwapChain1** swapChain) {
    // The members are read inside the lambda, so each attempt sees the current factory and device.
    return createWindowSwapChain(dxgiFactory_.Get(), d3dDevice_.Get(), window, swapChain);
  });
}

IDXGISwapChain1* GpuContext::createSwapChainForComposition(uint32 width, uint32 height) {
  // Checked first, since composition cannot fill in a missing size.
  if (width == 0 || height == 0) return nullptr;
  return createSwapChainRebuildingLostDevices([&](IDXGISwapChain1** swapChain) {
    DXGI_SWAP_CHAIN_DESC1 desc = GpuContext::compositionSwapChainDescription(width, height);
    return Platform::createSwapChainForComposition(dxgiFactory_.Get(), dxgiDevice_.Get(), &desc, nullptr, swapChain);
  });
}

GpuContext::~GpuContext() {
  // Must come before d2dFactory_ is reset, because the effects are unregistered on it. The
  // explicit resets matter too: members would otherwise be released after this body, and so after
  // CoUninitialize.
  releaseDevices();
  adapter_.Reset();
  wicFactory_.Reset();
  dwriteFactory_.Reset();
  d2dFactory_.Reset();
  // A last release on another thread cannot undo the creating thread's
  // initialisation; leaving it unbalanced is the lesser harm.
  if (comInitialized && GetCurrentThreadId() == creatingThread) CoUninitialize();
}

}  // namespace Graphics
}  // namespace Malvor
