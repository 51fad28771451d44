/*
 * Runs GpuContext against the system's real graphics stack. create builds the factories, the
 * adapter and the device chain; releaseDevices and createDevices replace only the devices, and the
 * swap chains are made on whichever device is current. The swap-chain tests read back what the
 * system really made and compare its device with the context's. The COM tests each run on a new
 * thread, because COM initialisation is counted per thread and would otherwise carry over from one
 * test to the next.
 */
#include "graphics/d2d/gpu_context.h"

#include "tests/support/wine_detect.h"
#include "platform/com_adopt.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <cwchar>
#include <memory>
#include <thread>

using namespace Malvor;
using namespace Malvor::Graphics;
using Microsoft::WRL::ComPtr;

namespace {

// A hidden window of a class of the test's own.
class HiddenWindow {
 public:
  // The window is created without WS_VISIBLE and never shown, yet it has a real client size that a
  // swap chain can take over.
  HiddenWindow(int width, int height) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = L"drawlithgpucontexttest";
    // The result is not looked at: for a second window in the same process the class already
    // exists, registration fails, and CreateWindowExW uses the class registered before.
    RegisterClassExW(&windowClass);
    handle = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                             nullptr, nullptr);
  }
  ~HiddenWindow() {
    // DestroyWindow works only on the thread that created the window, so a HiddenWindow has to die
    // on the thread that made it.
    if (handle) DestroyWindow(handle);
  }
  HWND handle = nullptr;
};

// Counts this thread's top-level windows of the context's test class, so windows of other threads
// and processes do not disturb the result.
int testWindowsOfThisThread() {
  int count = 0;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM counter) -> BOOL {
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (std::wcscmp(name, GpuContext::kTestWindowClass) == 0) ++*reinterpret_cast<int*>(counter);
        // Returning TRUE keeps the enumeration going; FALSE would stop it at the first window.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

// Runs `body` on a thread of its own, so that its COM state starts clean.
template <class Body>
void onFreshThread(Body body) {
  // The join makes the call return only after the body has finished, so a body may capture the
  // caller's locals by reference.
  std::thread(body).join();
}

}  // namespace

TEST(GpuContext, HoldsTheFactoriesAndTheWholeDeviceChain) {
  std::unique_ptr<GpuContext> context = GpuContext::create();
  ASSERT_NE(nullptr, context);
  EXPECT_NE(nullptr, context->d2dFactory());
  EXPECT_NE(nullptr, context->dwriteFactory());
  EXPECT_NE(nullptr, context->wicFactory());
  EXPECT_NE(nullptr, context->adapter());
  EXPECT_NE(nullptr, context->d3dDevice());
  EXPECT_NE(nullptr, context->d3dContext());
  EXPECT_NE(nullptr, context->dxgiDevice());
  EXPECT_NE(nullptr, context->d2dDevice());
  EXPECT_NE(nullptr, context->dxgiFactory());
  EXPECT_NE(nullptr, context->dcompDevice());
  EXPECT_NE(nullptr, context->dcompDesktopDevice());

  // The Direct2D factory serves several threads.
  ComPtr<ID2D1Multithread> multithread;
  ASSERT_EQ(S_OK, context->d2dFactory()->QueryInterface(IID_PPV_ARGS(&multithread)));
  EXPECT_TRUE(multithread->GetMultithreadProtected());
}

TEST(GpuContext, TwoContextsInOneProcessBothFindAnAdapter) {
  std::unique_ptr<GpuContext> first = GpuContext::create();
  // The test window's class is registered by now and stays so.
  WNDCLASSEXW found{sizeof(found)};
  EXPECT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), GpuContext::kTestWindowClass, &found));
  // The first context is still alive here, so the second one has to cope with the registered class
  // and with another device in the process.
  std::unique_ptr<GpuContext> second = GpuContext::create();
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_NE(nullptr, first->adapter());
  EXPECT_NE(nullptr, second->adapter());
  // Each context owns a device of its own; only then can one be released without touching the
  // other.
  EXPECT_NE(first->d3dDevice(), second->d3dDevice());
  // Neither leaves its test window behind (on this thread, which made them:
  // other test processes share the screen).
  EXPECT_EQ(0, testWindowsOfThisThread());
}

namespace {

// Compares field by field, so a failure names the field that differs.
void expectSwapChainDescription(const DXGI_SWAP_CHAIN_DESC1& expected, const DXGI_SWAP_CHAIN_DESC1& desc) {
  EXPECT_EQ(expected.Width, desc.Width);
  EXPECT_EQ(expected.Height, desc.Height);
  EXPECT_EQ(expected.Format, desc.Format);
  EXPECT_EQ(expected.Stereo, desc.Stereo);
  EXPECT_EQ(expected.SampleDesc.Count, desc.SampleDesc.Count);
  EXPECT_EQ(expected.SampleDesc.Quality, desc.SampleDesc.Quality);
  EXPECT_EQ(expected.BufferUsage, desc.BufferUsage);
  EXPECT_EQ(expected.BufferCount, desc.BufferCount);
  EXPECT_EQ(expected.Scaling, desc.Scaling);
  EXPECT_EQ(expected.SwapEffect, desc.SwapEffect);
  EXPECT_EQ(expected.AlphaMode, desc.AlphaMode);
  EXPECT_EQ(expected.Flags, desc.Flags);
}

}  // namespace

TEST(GpuContext, SwapChainDescriptionsAskForFlipModelBgraBuffers) {
  DXGI_SWAP_CHAIN_DESC1 window{};
  window.Width = 0;  // the window's own size
  window.Height = 0;
  window.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  window.Stereo = FALSE;
  // Flip-model swap chains cannot be multisampled, so the sample count has to be 1.
  window.SampleDesc = {1, 0};
  window.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  // The flip model needs at least two buffers.
  window.BufferCount = 2;
  window.Scaling = DXGI_SCALING_NONE;
  window.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
  window.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
  window.Flags = 0;
  expectSwapChainDescription(window, GpuContext::windowSwapChainDescription());

  // A composition chain differs from a window's in four fields only: width, height, scaling and
  // alpha mode.
  DXGI_SWAP_CHAIN_DESC1 composition = window;
  composition.Width = 300;
  composition.Height = 200;
  // DXGI accepts only stretch scaling for a composition swap chain.
  composition.Scaling = DXGI_SCALING_STRETCH;
  composition.AlphaMode = DXGI_ALPHA_MODE_PREMULTIPLIED;
  expectSwapChainDescription(composition, GpuContext::compositionSwapChainDescription(300, 200));
}

TEST(GpuContext, SwapChainForAHiddenWindowHasTheWindowDescription) {
  std::unique_ptr<GpuContext> context = GpuContext::create();
  ASSERT_NE(nullptr, context);
  HiddenWindow window(64, 48);
  ASSERT_NE(nullptr, window.handle);

  ComPtr<IDXGISwapChain1> swapChain;
  // The raw pointer already carries a reference, which adoptCom takes over; assigning it to the
  // ComPtr directly would add another and leak the swap chain.
  swapChain = adoptCom(context->createSwapChainForHwnd(window.handle));
  ASSERT_NE(nullptr, swapChain);
  DXGI_SWAP_CHAIN_DESC1 desc{};
  ASSERT_EQ(S_OK, swapChain->GetDesc1(&desc));
  EXPECT_EQ(64u, desc.Width);  // width and height 0 asked for the window's own size
  EXPECT_EQ(48u, desc.Height);
  EXPECT_EQ(DXGI_FORMAT_B8G8R8A8_UNORM, desc.Format);
  EXPECT_FALSE(desc.Stereo);
  EXPECT_EQ(1u, desc.SampleDesc.Count);
  EXPECT_EQ(0u, desc.SampleDesc.Quality);
  EXPECT_NE(0u, desc.BufferUsage & DXGI_USAGE_RENDER_TARGET_OUTPUT);
  EXPECT_EQ(2u, desc.BufferCount);
  EXPECT_EQ(DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL, desc.SwapEffect);
  EXPECT_EQ(0u, desc.Flags);

  HWND target = nullptr;
  ASSERT_EQ(S_OK, swapChain->GetHwnd(&target));
  EXPECT_EQ(window.handle, target);
  ComPtr<ID3D11Device> device;
  ASSERT_EQ(S_OK, swapChain->GetDevice(IID_PPV_ARGS(&device)));
  // Both sides are compared as ID3D11Device pointers, which shows that the chain was built on this
  // context's device.
  EXPECT_EQ(static_cast<ID3D11Device*>(context->d3dDevice()), device.Get());

  // The skip stands last, so all the checks above still run under Wine and only the scaling check
  // is left out.
  DRAWLITH_SKIP_UNDER_WINE("GetDesc1 reports scaling STRETCH and alpha mode IGNORE whatever was asked");
  EXPECT_EQ(DXGI_SCALING_NONE, desc.Scaling);
}

TEST(GpuContext, CompositionSwapChainHasTheGivenSizeAndPremultipliedBuffers) {
  std::unique_ptr<GpuContext> context = GpuContext::create();
  ASSERT_NE(nullptr, context);
  ComPtr<IDXGISwapChain1> swapChain;
  // There is no window to take a size from, so the size has to be given; a width or height of 0
  // yields null, as the test below shows.
  swapChain = adoptCom(context->createSwapChainForComposition(300, 200));
  ASSERT_NE(nullptr, swapChain);
  DXGI_SWAP_CHAIN_DESC1 desc{};
  ASSERT_EQ(S_OK, swapChain->GetDesc1(&desc));
  EXPECT_EQ(300u, desc.Width);
  EXPECT_EQ(200u, desc.Height);
  EXPECT_EQ(DXGI_FORMAT_B8G8R8A8_UNORM, desc.Format);
  EXPECT_EQ(2u, desc.BufferCount);
  EXPECT_EQ(DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL, desc.SwapEffect);
  EXPECT_EQ(DXGI_ALPHA_MODE_PREMULTIPLIED, desc.AlphaMode);
}

TEST(GpuContext, SwapChainRequestsThatCannotBeMetGiveNullAndTheProcessGoesOn) {
  std::unique_ptr<GpuContext> context = GpuContext::create();
  ASSERT_NE(nullptr, context);
  EXPECT_EQ(nullptr, context->createSwapChainForHwnd(nullptr));
  HWND gone;
  {
    HiddenWindow window(10, 10);
    // The handle value outlives the window: the scope's end destroys the window, so `gone` then
    // names none.
    gone = window.handle;
  }
  EXPECT_EQ(nullptr, context->createSwapChainForHwnd(gone));
  EXPECT_EQ(nullptr, context->createSwapChainForComposition(0, 10));
  EXPECT_EQ(nullptr, context->createSwapChainForComposition(10, 0));
}

TEST(GpuContext, RebuiltDevicesKeepTheFactoriesAndTheAdapter) {
  std::unique_ptr<GpuContext> context = GpuContext::create();
  ASSERT_NE(nullptr, context);
  // These pointers are borrowed and kept only for comparison; the context goes on owning the
  // objects.
  ID2D1Factory1* d2dFactory = context->d2dFactory();
  IDWriteFactory* dwriteFactory = context->dwriteFactory();
  IWICImagingFactory* wicFactory = context->wicFactory();
  IDXGIAdapter* adapter = context->adapter();

  context->releaseDevices();
  EXPECT_EQ(nullptr, context->d3dDevice());
  EXPECT_EQ(nullptr, context->d2dDevice());
  EXPECT_EQ(nullptr, context->dcompDevice());
  // Until this call the device getters give null, so it has to come before any new swap chain.
  context->createDevices();

  EXPECT_EQ(d2dFactory, context->d2dFactory());
  EXPECT_EQ(dwriteFactory, context->dwriteFactory());
  EXPECT_EQ(wicFactory, context->wicFactory());
  EXPECT_EQ(adapter, context->adapter());
  ASSERT_NE(nullptr, context->d3dDevice());
  EXPECT_NE(nullptr, context->dcompDesktopDevice());

  HiddenWindow window(32, 32);
  ComPtr<IDXGISwapChain1> swapChain;
  // A swap chain made after the rebuild shows that the new device works and that the context uses
  // it.
  swapChain = adoptCom(context->createSwapChainForHwnd(window.handle));
  ASSERT_NE(nullptr, swapChain);
  ComPtr<ID3D11Device> device;
  ASSERT_EQ(S_OK, swapChain->GetDevice(IID_PPV_ARGS(&device)));
  EXPECT_EQ(static_cast<ID3D11Device*>(context->d3dDevice()), device.Get());
}

TEST(GpuContextCom, FreshThreadIsLeftWithoutCom) {
  onFreshThread([] {
    // The context is made and destroyed at once, so whatever create did to this thread's COM state
    // has to be undone by now. An initialisation left behind would make the next call return
    // S_FALSE or RPC_E_CHANGED_MODE.
    GpuContext::create().reset();
    // Balanced: the thread can enter the multi-threaded mode afresh.
    EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    CoUninitialize();
  });
}

TEST(GpuContextCom, ThreadAlreadyMultiThreadedKeepsItsComState) {
  onFreshThread([] {
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    std::unique_ptr<GpuContext> context = GpuContext::create();
    EXPECT_NE(nullptr, context);
    context.reset();
    // Still in the multi-threaded mode and still initialised once.
    EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    // A call that returns S_FALSE counts too, so two calls are needed: one for it and one for the
    // initialisation at the top.
    CoUninitialize();
    CoUninitialize();
    // Entering the other mode works only when no initialisation is left; one too many would give
    // RPC_E_CHANGED_MODE.
    EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    CoUninitialize();
  });
}

TEST(GpuContextCom, LastReleaseOnAnotherThreadLeavesBothThreadsAlone) {
  onFreshThread([] {
    std::unique_ptr<GpuContext> context = GpuContext::create();
    ASSERT_NE(nullptr, context);
    onFreshThread([&] {
      // This thread has exactly one initialisation of its own. If destroying the context wrongly
      // undid one here, the count would fall to 0 and the check below would get S_OK instead of
      // S_FALSE.
      ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
      context.reset();
      // The destroying thread keeps its own initialisation.
      EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
      // One call for the check that returned S_FALSE and one for this thread's own initialisation.
      CoUninitialize();
      CoUninitialize();
    });
    // The creating thread's initialisation stays (it could not be undone
    // from the other thread).
    EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    // S_FALSE showed that create had put this thread into the apartment-threaded mode. The first
    // call undoes the check and the second undoes what create left behind.
    CoUninitialize();
    CoUninitialize();
  });
}
