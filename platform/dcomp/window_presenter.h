// The windows that stand-in targets compose into. For each window it keeps
// the targets (one of each kind), a flip-model swap chain of the window's
// client size on a Direct3D device of its own, and the frame last composed.
#pragma once

#include "platform/dcomp/composition_hooks.h"
#include "platform/dcomp/standin_object.h"

#include <d3d11.h>
#include <dxgi1_2.h>

#include <map>
#include <mutex>

namespace Malvor {
namespace Platform {

class StandInTarget;

class WindowPresenter {
 public:
  static WindowPresenter& instance();

  // False when the window has a target of that kind already.
  bool attach(HWND window, bool topmost, StandInTarget* target);
  void detach(HWND window, bool topmost, StandInTarget* target);

  // Composes the window's trees at time `now` and presents the frame.
  void present(HWND window, double now);

  // Presents again every window whose trees show `content` (a composition
  // swap chain that presented: its pictures reach the screen without a
  // commit, as on the platform).
  void presentWindowsShowing(IStandInObject* content, double now);

  bool readFrame(HWND window, ComposedFrame& frame);

 private:
  struct Window {
    StandInTarget* targets[2] = {nullptr, nullptr};  // [0] below, [1] topmost
    ComPtr<IDXGISwapChain1> swapChain;
    ComposedFrame frame;
    bool composed = false;
  };

  HRESULT ensureDevice();
  HRESULT ensureSwapChain(HWND handle, Window& window, uint32 width, uint32 height);

  // Recursive: creating or presenting a swap chain may send the window
  // messages whose handler commits again on this thread.
  std::recursive_mutex mutex_;
  std::map<HWND, Window> windows_;
  ComPtr<ID3D11Device> device_;
  ComPtr<ID3D11DeviceContext> context_;
  ComPtr<IDXGIFactory2> factory_;
};

}  // namespace Platform
}  // namespace Malvor
