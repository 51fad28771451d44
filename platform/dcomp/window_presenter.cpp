/*
 * Composes the trees attached to a window into a CPU buffer, then uploads that to the window's
 * swap chain and presents it. A window is known from its first attach until its last target is
 * detached, and presenting to an unknown one does nothing. The composed frame is stored before the
 * GPU is used, so it can be read back even if the device fails. The public calls on a presenter
 * share one recursive lock, and the device is created on first need.
 */
#include "platform/dcomp/window_presenter.h"

#include "platform/dcomp/standin_target.h"
#include "platform/dcomp/visual_compositor.h"

#include <new>
#include <vector>

namespace Malvor {
namespace Platform {

WindowPresenter& WindowPresenter::instance() {
  // Never deleted, so code that runs during static destruction can still call it.
  static WindowPresenter* presenter = new WindowPresenter;  // lives to the end of the process
  return *presenter;
}

bool WindowPresenter::attach(HWND handle, bool topmost, StandInTarget* target) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The lookup adds an entry for a new window. A refusal adds none, since a taken slot means the
  // entry was there before.
  Window& window = windows_[handle];
  if (window.targets[topmost]) return false;
  window.targets[topmost] = target;
  return true;
}

void WindowPresenter::detach(HWND handle, bool topmost, StandInTarget* target) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = windows_.find(handle);
  // The target has to match, so that one whose attach was refused cannot remove the holder of the
  // slot.
  if (it == windows_.end() || it->second.targets[topmost] != target) return;
  it->second.targets[topmost] = nullptr;
  // With no target left the window is free for another swap chain, and with
  // no window left the presenting device goes too.
  if (!it->second.targets[0] && !it->second.targets[1]) windows_.erase(it);
  if (windows_.empty()) {
    factory_.Reset();
    context_.Reset();
    device_.Reset();
  }
}

HRESULT WindowPresenter::ensureDevice() {
  if (device_) return S_OK;
  UINT flags = D3D11_CREATE_DEVICE_BGRA_SUPPORT;
  HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, flags, nullptr, 0, D3D11_SDK_VERSION,
                                 &device_, nullptr, &context_);
  if (FAILED(hr)) return hr;
  ComPtr<IDXGIDevice> dxgi;
  ComPtr<IDXGIAdapter> adapter;
  // The swap chain has to come from the factory behind the device's own adapter, hence the path
  // from device to adapter to factory.
  if (SUCCEEDED(hr)) hr = device_.As(&dxgi);
  if (SUCCEEDED(hr)) hr = dxgi->GetAdapter(&adapter);
  if (SUCCEEDED(hr)) hr = adapter->GetParent(IID_PPV_ARGS(&factory_));
  if (FAILED(hr)) {
    // A set device_ is what marks all three objects as ready. Left in place after a failure, it
    // would make the next call succeed without a factory.
    device_.Reset();
    context_.Reset();
  }
  return hr;
}

// Reuses the swap chain while its size still matches the client area. Otherwise the old one is
// released before a new one is made, because a window takes only one flip-model swap chain at a
// time.
HRESULT WindowPresenter::ensureSwapChain(HWND handle, Window& window, uint32 width, uint32 height) {
  if (window.swapChain) {
    DXGI_SWAP_CHAIN_DESC1 desc;
    if (SUCCEEDED(window.swapChain->GetDesc1(&desc)) && desc.Width == width && desc.Height == height) return S_OK;
    // A new swap chain rather than ResizeBuffers: under Wine the first
    // present after ResizeBuffers does not reach the screen.
    window.swapChain.Reset();
  }
  HRESULT hr = ensureDevice();
  if (FAILED(hr)) return hr;
  DXGI_SWAP_CHAIN_DESC1 desc = {};
  desc.Width = width;
  desc.Height = height;
  // Matches the composed pixels, whose lowest byte is blue and highest alpha, so they can be
  // uploaded without conversion.
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  // Flip-model swap chains allow no multisampling and need at least two buffers.
  desc.SampleDesc = {1, 0};
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = 2;
  desc.Scaling = DXGI_SCALING_STRETCH;
  desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
  desc.AlphaMode = DXGI_ALPHA_MODE_IGNORE;
  return factory_->CreateSwapChainForHwnd(device_.Get(), handle, &desc, nullptr, nullptr, &window.swapChain);
}

void WindowPresenter::present(HWND handle, double now) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = windows_.find(handle);
  if (it == windows_.end()) return;
  Window& window = it->second;
  RECT client = {};
  // A window that is gone counts as having size 0: it gets an empty frame and nothing is
  // presented.
  if (!IsWindow(handle) || !GetClientRect(handle, &client)) client = {};
  uint32 width = uint32(client.right - client.left), height = uint32(client.bottom - client.top);

  ComposedFrame frame;
  try {
    frame.width = width;
    frame.height = height;
    frame.pixels.assign(size_t(width) * height, 0);
  } catch (const std::bad_alloc&) {
    // Out of memory, the previous picture is dropped too, so no stale frame is kept as the latest.
    window.frame = ComposedFrame();
    return;
  }
  for (StandInTarget* target : window.targets)
    if (target && target->root()) composeVisualTree(target->root(), now, frame);
  // An unchanged picture is not presented again (a composition swap chain's
  // present and the commit after it compose the same frame).
  bool unchanged = window.composed && window.swapChain && frame.width == window.frame.width &&
                   frame.height == window.frame.height && frame.pixels == window.frame.pixels;
  window.frame = std::move(frame);
  window.composed = true;
  if (unchanged) return;

  if (width == 0 || height == 0 || FAILED(ensureSwapChain(handle, window, width, height))) return;
  ComPtr<ID3D11Texture2D> buffer;
  if (FAILED(window.swapChain->GetBuffer(0, IID_PPV_ARGS(&buffer)))) return;
  // The row pitch is in bytes. The frame and the buffer have the same size, as ensureSwapChain has
  // just seen to.
  context_->UpdateSubresource(buffer.Get(), 0, nullptr, window.frame.pixels.data(), width * sizeof(uint32), 0);
  window.swapChain->Present(0, 0);
}

namespace {

// Searches depth first and compares object identity, stopping at the first match.
bool treeShows(const StandInVisual* visual, const IStandInObject* content) {
  if (visual->content() == content) return true;
  for (const StandInVisual* child : visual->children())
    if (treeShows(child, content)) return true;
  return false;
}

}  // namespace

void WindowPresenter::presentWindowsShowing(IStandInObject* content, double now) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Handles are gathered first because presenting can re-enter this class and change the map
  // during the loop. A window removed meanwhile is simply not found by present. Windows never
  // composed are left out, so a swap chain alone does not bring up a tree before its first
  // present.
  std::vector<HWND> showing;
  for (auto& [handle, window] : windows_)
    for (StandInTarget* target : window.targets)
      if (window.composed && target && target->root() && treeShows(target->root(), content)) {
        showing.push_back(handle);
        // One match is enough; a window showing the content in both trees is presented once.
        break;
      }
  for (HWND handle : showing) present(handle, now);
}

bool WindowPresenter::readFrame(HWND handle, ComposedFrame& frame) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = windows_.find(handle);
  if (it == windows_.end() || !it->second.composed) return false;
  frame = it->second.frame;
  return true;
}

bool readComposedFrame(HWND window, ComposedFrame& frame) { return WindowPresenter::instance().readFrame(window, frame); }

}  // namespace Platform
}  // namespace Malvor
