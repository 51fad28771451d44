/*
 * Shows the scene in a real window, painted through a swap chain. Windows' repaint requests reach
 * the window procedure, which hands the area to the swap chain, and that calls back the painter
 * with a device to draw on. The state shared by the procedure and the message loop sits on the
 * stack of showSceneWindow and is attached to the window only once it is complete. The painter's
 * count and the last draw result then decide whether the showing succeeded.
 */
#include "examples/demo/demo_window.h"

#include "examples/demo/scene.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/presentation.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace DemoHost {

namespace {

// The host's own dirty-rectangle list: the areas Windows asks to repaint.
class HostDirtyRects : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IDirtyRectList>> {
 public:
  void addRect(const Geometry::VRect<double>& rect) override {
    // The first area is taken as it is; joining it with the initial bounds could stretch them to
    // an area nobody asked for.
    if (rects.empty()) {
      bounds = rect;
    } else {
      // The right and bottom edges have to be worked out before x and y change, since they depend
      // on the old origin. Adding {20, 5, 10, 10} to {0, 0, 10, 10} gives the edges 30 and 15 and
      // the bounds {0, 0, 30, 15}.
      double right = std::max(bounds.x + bounds.width, rect.x + rect.width);
      double bottom = std::max(bounds.y + bounds.height, rect.y + rect.height);
      bounds.x = std::min(bounds.x, rect.x);
      bounds.y = std::min(bounds.y, rect.y);
      bounds.width = right - bounds.x;
      bounds.height = bottom - bounds.y;
    }
    rects.push_back(rect);
  }
  int32 getCount() override { return int32(rects.size()); }
  Geometry::VRect<double>* getRect(Geometry::VRect<double>* result, uint32 index) override {
    *result = index < rects.size() ? rects[index] : Geometry::VRect<double>{};
    return result;
  }
  Geometry::VRect<double>* getBounds(Geometry::VRect<double>* result) override {
    *result = bounds;
    return result;
  }
  using IDirtyRectList::getBounds;
  using IDirtyRectList::getRect;

 private:
  std::vector<Geometry::VRect<double>> rects;
  Geometry::VRect<double> bounds;
};

// Draws the whole scene whatever was asked (it is cheap) and reports the
// requested areas as painted.
class ScenePainter
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IWindowSwapChainPaintCallback>> {
 public:
  explicit ScenePainter(SceneResources resources) : resources(std::move(resources)) {}
  ResultCode onPaint(IDrawDevice* device, IDirtyRectList* requested, IDirtyRectList* painted) override {
    drawScene(device, resources);
    for (int32 i = 0; i < requested->getCount(); ++i) painted->addRect(requested->getRect(uint32(i)));
    // Read after the window has closed, to tell whether anything was painted at all.
    ++paints;
    return S_OK;
  }
  int paints = 0;
  SceneResources resources;
};

struct WindowState {
  IPtr<IWindowSwapChain> swapChain;
  IPtr<ScenePainter> painter;
  ResultCode lastDraw = S_OK;
};

constexpr UINT_PTR kCloseTimer = 1;

LRESULT CALLBACK sceneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for the messages that arrive while the window is being created, before showSceneWindow
  // has stored the pointer, so each use tests it.
  auto* state = reinterpret_cast<WindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // BeginPaint and EndPaint run even without a swap chain, because they mark the area as
      // painted; otherwise Windows would keep sending WM_PAINT.
      BeginPaint(window, &paint);
      if (state && state->swapChain) {
        IPtr<HostDirtyRects> dirty(new HostDirtyRects);
        const RECT& r = paint.rcPaint;
        // Windows gives edges and the list wants sizes: left 10 and right 110 become x 10 and
        // width 100.
        dirty->addRect({double(r.left), double(r.top), double(r.right - r.left), double(r.bottom - r.top)});
        if (dirty->getBounds().width > 0 && dirty->getBounds().height > 0)
          state->lastDraw = state->swapChain->draw(state->painter, dirty);
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_SIZE:
      if (state && state->swapChain) {
        state->swapChain->update();
        // A changed size needs the whole picture again, not just the uncovered strip. FALSE leaves
        // the background unerased.
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    case WM_TIMER:
      // Destroying the window leads to WM_DESTROY, whose quit message ends the loop in
      // showSceneWindow, just as when the user closes it.
      if (wParam == kCloseTimer) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

HWND openWindow() {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = sceneWindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = L"DrawlithDemoWindow";
  RegisterClassW(&windowClass);
  RECT frame = {0, 0, kSceneWidth, kSceneHeight};
  // Grows the rectangle by borders and title so that the client area has the scene's size. Its
  // left and top may become negative, which is why the width and height below are differences.
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  return CreateWindowExW(0, windowClass.lpszClassName, L"drawlith demo", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                         CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                         windowClass.hInstance, nullptr);
}

}  // namespace

bool showSceneWindow(IFactory2* factory, unsigned seconds) {
  QueryPtr<IFactoryDirect2D> direct2D(factory);
  if (!direct2D) {
    std::printf("  window: this back end has no window swap chains\n");
    return false;
  }
  HWND window = openWindow();
  if (!window) {
    std::printf("  window: could not be opened (error %lu)\n", GetLastError());
    return false;
  }
  WindowState state;
  state.painter = IPtr<ScenePainter>(new ScenePainter(makeSceneResources(factory)));
  state.swapChain = IPtr<IWindowSwapChain>(direct2D->createWindowSwapChain(window));
  if (!state.swapChain) {
    std::printf("  window: no swap chain for it\n");
    DestroyWindow(window);
    return false;
  }
  // Must come after the swap chain is made and before the window is shown, so the first WM_PAINT
  // finds everything in place.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  state.swapChain->update();
  ShowWindow(window, SW_SHOWNORMAL);
  // Sends the pending WM_PAINT at once, ahead of the message loop.
  UpdateWindow(window);
  // With 0 seconds there is no timer, and the window stays until it is closed by hand.
  if (seconds > 0) SetTimer(window, kCloseTimer, seconds * 1000, nullptr);

  MSG message;
  // GetMessageW answers 0 for the quit message and -1 for an error, so testing for more than zero
  // stops on both.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // Only the swap chain is let go here; the painter stays alive in the state because its count is
  // read next.
  state.swapChain.reset();
  std::printf("  window: painted %d time(s) through the swap chain, last draw answered 0x%08lx\n",
              state.painter->paints, static_cast<unsigned long>(state.lastDraw));
  return state.painter->paints > 0 && state.lastDraw == S_OK;
}

}  // namespace DemoHost
