/*
 * Opens windows that the system paints through the class brush and reads single pixels back with
 * GDI.
 */
#include "tests/support/test_window.h"

#include "tests/support/message_pump.h"

namespace Malvor {
namespace TestSupport {

HWND openWhiteWindow(const wchar_t* className, int width, int height) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = className;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  // The result is ignored because a repeated class name fails here while the earlier registration
  // still serves CreateWindowExW.
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, className, L"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                                wc.hInstance, nullptr);
  // Gives the background time to be painted.
  if (window) pumpMessages(200);
  return window;
}

COLORREF windowColorRef(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return c;
}

}  // namespace TestSupport
}  // namespace Malvor
