#include "tests/platform/composition_fixture.h"

#include "platform/dcomp/standin_surface.h"

#include <cstdlib>

namespace Malvor {
namespace TestSupport {

bool GraphicsDevices::create() {
  // Direct2D can share a Direct3D device only if it was made with BGRA support.
  HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr,
                                 0, D3D11_SDK_VERSION, &direct3D, nullptr, &context);
  if (FAILED(hr)) return false;
  ComPtr<IDXGIAdapter> adapter;
  // The DXGI factory is reached through the device's own adapter, so swap chains made from it fit
  // this device.
  if (FAILED(direct3D.As(&dxgi)) || FAILED(dxgi->GetAdapter(&adapter)) ||
      FAILED(adapter->GetParent(IID_PPV_ARGS(&dxgiFactory))))
    return false;
  if (FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory1), nullptr,
                               reinterpret_cast<void**>(direct2DFactory.GetAddressOf()))))
    return false;
  if (FAILED(direct2DFactory->CreateDevice(dxgi.Get(), &direct2D))) return false;
  return SUCCEEDED(Platform::createCompositionDesktopDevice(direct2D.Get(), __uuidof(IDCompositionDesktopDevice),
                                                            reinterpret_cast<void**>(desktop.GetAddressOf())));
}

namespace {

const wchar_t kWindowClass[] = L"drawlith composition test window";

void registerWindowClass() {
  // The static is initialised once per process; registering the same class name a second time
  // would fail.
  static bool registered = [] {
    WNDCLASSEXW windowClass = {sizeof(windowClass)};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
}

}  // namespace

TestWindow::TestWindow(int x, int y, int width, int height) {
  registerWindowClass();
  // Without a redirection bitmap the window has no surface of its own, and what shows in it comes
  // from composition.
  window_ = CreateWindowExW(WS_EX_NOREDIRECTIONBITMAP, kWindowClass, L"", WS_POPUP | WS_VISIBLE, x, y, width, height,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  pumpMessages(50);
}

TestWindow::~TestWindow() {
  if (window_) DestroyWindow(window_);
}

HRESULT fillSurface(IDCompositionSurface* surface, const RECT* area, const D2D1_COLOR_F& color) {
  ComPtr<ID2D1DeviceContext> context;
  POINT offset = {};
  HRESULT hr = surface->BeginDraw(area, __uuidof(ID2D1DeviceContext),
                                  reinterpret_cast<void**>(context.GetAddressOf()), &offset);
  if (FAILED(hr)) return hr;
  RECT whole = {};
  if (!area) {
    Platform::StandInSurface* own = Platform::standInCast<Platform::StandInSurface>(surface);
    whole = {0, 0, own ? LONG(own->image().width()) : 0, own ? LONG(own->image().height()) : 0};
    area = &whole;
  }
  ComPtr<ID2D1SolidColorBrush> brush;
  hr = context->CreateSolidColorBrush(color, &brush);
  if (SUCCEEDED(hr)) {
    float left = float(offset.x), top = float(offset.y);
    context->FillRectangle(D2D1::RectF(left, top, left + float(area->right - area->left),
                                       top + float(area->bottom - area->top)),
                           brush.Get());
  }
  // Runs even when the brush failed, since the surface would otherwise stay open. The earlier
  // error is the one returned.
  HRESULT ended = surface->EndDraw();
  return FAILED(hr) ? hr : ended;
}

uint32 surfacePixel(IDCompositionSurface* surface, uint32 x, uint32 y) {
  Platform::StandInSurface* own = Platform::standInCast<Platform::StandInSurface>(surface);
  return own ? own->image().pixel(x, y) : 0;
}

uint32 windowPixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  COLORREF color = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  // COLORREF keeps red in the lowest byte, so pure red arrives as 0x000000FF and leaves as
  // 0x00FF0000.
  return (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
}

bool nearPixel(uint32 a, uint32 b, int tolerance) {
  // Channels are compared one by one: 0x00FF and 0x0100 differ by 1 as numbers, but by 255 in the
  // lowest channel.
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance) return false;
  return true;
}

}  // namespace TestSupport
}  // namespace Malvor
