/*
 * Implements a swap chain without a window, on ordinary Direct3D 11 textures. create() validates
 * the description and makeBuffers() allocates the back buffers, a spare texture and a CPU-readable
 * staging texture. Each real present rotates the picture contents through the buffers, copies the
 * shown picture into presented_ and then asks the window presenter to redraw the windows that show
 * this chain. The presenter must run last, since it works from what the earlier steps left behind.
 * ResizeBuffers() goes back through makeBuffers(), which replaces the textures and the size in
 * desc_ together.
 */
#include "platform/dcomp/standin_swap_chain.h"

#include "platform/dcomp/composition_hooks.h"
#include "platform/dcomp/window_presenter.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Malvor {
namespace Platform {

namespace {

constexpr UINT kMaxBuffers = 16;
constexpr UINT kMaxSide = D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION;
// 4 is the value DXGI gives to its flip-discard effect. create() accepts it beside
// flip-sequential, and presents treat both alike.
constexpr DXGI_SWAP_EFFECT kFlipDiscard = DXGI_SWAP_EFFECT(4);

// The signed checks come first: with left and top at least 0 and the far edges no smaller, the
// casts to UINT cannot wrap a negative number. Right and bottom are exclusive, so in an 800x600
// buffer {0, 0, 800, 600} passes and {0, 0, 801, 600} fails. Empty rectangles pass.
bool insideBuffer(const RECT& r, const DXGI_SWAP_CHAIN_DESC1& desc) {
  return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom && UINT(r.right) <= desc.Width &&
         UINT(r.bottom) <= desc.Height;
}

}  // namespace

// On success the caller receives the reference the new object was born with, so there is no AddRef
// here. On every failure after the null check of out, *out is null.
HRESULT StandInSwapChain::create(IDXGIFactory2* factory, IUnknown* device, const DXGI_SWAP_CHAIN_DESC1* desc,
                                 IDXGISwapChain1** out) {
  if (!out) return DXGI_ERROR_INVALID_CALL;
  *out = nullptr;
  if (!factory || !device || !desc) return DXGI_ERROR_INVALID_CALL;
  ComPtr<ID3D11Device> direct3D;
  // The device must be a Direct3D 11 one; anything that does not answer for ID3D11Device is
  // refused.
  if (FAILED(device->QueryInterface(IID_PPV_ARGS(&direct3D)))) return DXGI_ERROR_INVALID_CALL;
  // The flip model also takes these two formats, but the buffers here are BGRA only. They get
  // E_NOTIMPL, so a caller can tell them from formats that are invalid for a flip chain.
  if (desc->Format == DXGI_FORMAT_R8G8B8A8_UNORM || desc->Format == DXGI_FORMAT_R16G16B16A16_FLOAT) return E_NOTIMPL;
  // Straight alpha is the one alpha mode named as refused. A flip chain needs at least two buffers
  // and no multisampling, and composition chains must use stretch scaling.
  bool valid = desc->Width > 0 && desc->Height > 0 && desc->Width <= kMaxSide && desc->Height <= kMaxSide &&
               desc->Format == DXGI_FORMAT_B8G8R8A8_UNORM && !desc->Stereo && desc->SampleDesc.Count == 1 &&
               desc->SampleDesc.Quality == 0 && desc->BufferCount >= 2 && desc->BufferCount <= kMaxBuffers &&
               desc->Scaling == DXGI_SCALING_STRETCH &&
               (desc->SwapEffect == DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL || desc->SwapEffect == kFlipDiscard) &&
               desc->AlphaMode != DXGI_ALPHA_MODE_STRAIGHT;
  if (!valid) return DXGI_ERROR_INVALID_CALL;
  auto* swapChain = new (std::nothrow) StandInSwapChain(factory, direct3D.Get(), *desc);
  if (!swapChain) return E_OUTOFMEMORY;
  // Allocation can fail, which a constructor could only report by throwing, so it is a separate
  // step that must succeed before the object is handed out.
  HRESULT hr = swapChain->makeBuffers(desc->BufferCount, desc->Width, desc->Height);
  if (FAILED(hr)) {
    // Drops the only reference, which deletes the half-built chain and lets its members release
    // the factory, device and context.
    swapChain->Release();
    return hr;
  }
  *out = swapChain;
  return S_OK;
}

StandInSwapChain::StandInSwapChain(IDXGIFactory2* factory, ID3D11Device* device, const DXGI_SWAP_CHAIN_DESC1& desc)
    : factory_(factory), device_(device), desc_(desc) {
  device_->GetImmediateContext(&context_);
}

// Builds everything in locals and stores it only when every texture exists. A failed resize
// therefore leaves the old buffers, size and count in place and usable.
HRESULT StandInSwapChain::makeBuffers(UINT count, UINT width, UINT height) {
  D3D11_TEXTURE2D_DESC texture = {};
  texture.Width = width;
  texture.Height = height;
  texture.MipLevels = 1;
  texture.ArraySize = 1;
  texture.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  texture.SampleDesc = {1, 0};
  texture.Usage = D3D11_USAGE_DEFAULT;
  texture.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
  // Direct3D 11 leaves a texture without initial data undefined, so the buffers start from zeros,
  // which is transparent black in this format.
  std::vector<uint32> zeros;
  try {
    zeros.assign(size_t(width) * height, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The second value is the row pitch in bytes: a width of 800 gives 3200. The third is the slice
  // pitch, which matters only for 3-D textures.
  D3D11_SUBRESOURCE_DATA initial = {zeros.data(), width * UINT(sizeof(uint32)), 0};
  std::vector<ComPtr<ID3D11Texture2D>> buffers(count);
  for (auto& buffer : buffers) {
    HRESULT hr = device_->CreateTexture2D(&texture, &initial, &buffer);
    if (FAILED(hr)) return hr;
  }
  ComPtr<ID3D11Texture2D> spare, staging;
  // The spare is only a copy source and target, so it needs no bind flags. It keeps the buffers'
  // size and format because CopyResource requires them to match.
  texture.BindFlags = 0;
  HRESULT hr = device_->CreateTexture2D(&texture, nullptr, &spare);
  if (FAILED(hr)) return hr;
  // A staging texture is the kind the CPU can map for reading. It must have no bind flags, which
  // were cleared above for the spare.
  texture.Usage = D3D11_USAGE_STAGING;
  texture.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  hr = device_->CreateTexture2D(&texture, nullptr, &staging);
  if (FAILED(hr)) return hr;
  // Nothing from here on can fail, so textures and description change together.
  buffers_ = std::move(buffers);
  spare_ = spare;
  staging_ = staging;
  desc_.BufferCount = count;
  desc_.Width = width;
  desc_.Height = height;
  return S_OK;
}

HRESULT StandInSwapChain::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == __uuidof(IUnknown) || iid == __uuidof(IDXGIObject) || iid == __uuidof(IDXGIDeviceSubObject) ||
      iid == __uuidof(IDXGISwapChain) || iid == __uuidof(IDXGISwapChain1))
    return answerInterface(static_cast<IDXGISwapChain1*>(this), out);
  if (iid == __uuidof(IStandInObject)) return answerInterface(static_cast<IStandInObject*>(this), out);
  return E_NOINTERFACE;
}

// The count is copied to a local because the object may be gone by the time the value is returned.
ULONG StandInSwapChain::Release() {
  ULONG left = count_.release();
  if (left == 0) delete this;
  return left;
}

// A GUID names either bytes or an interface, never both: each setter erases the other map's entry
// for it. Zero size or null data removes the entry altogether.
HRESULT StandInSwapChain::SetPrivateData(REFGUID guid, UINT size, const void* data) {
  privateInterfaces_.erase(guid);
  if (!size || !data) {
    privateData_.erase(guid);
    return S_OK;
  }
  const auto* bytes = static_cast<const uint8*>(data);
  privateData_[guid].assign(bytes, bytes + size);
  return S_OK;
}

HRESULT StandInSwapChain::SetPrivateDataInterface(REFGUID guid, const IUnknown* object) {
  privateData_.erase(guid);
  if (!object) {
    privateInterfaces_.erase(guid);
    return S_OK;
  }
  // The map's ComPtr takes its own reference, released when the entry is replaced, erased or
  // destroyed with the chain.
  privateInterfaces_[guid] = const_cast<IUnknown*>(object);
  return S_OK;
}

// With null data this only reports the size needed, so a caller can ask first and fetch second.
// Interfaces are looked up before bytes.
HRESULT StandInSwapChain::GetPrivateData(REFGUID guid, UINT* size, void* data) {
  if (!size) return E_INVALIDARG;
  auto object = privateInterfaces_.find(guid);
  if (object != privateInterfaces_.end()) {
    UINT needed = sizeof(IUnknown*);
    if (!data) {
      *size = needed;
      return S_OK;
    }
    if (*size < needed) return DXGI_ERROR_MORE_DATA;
    // The caller gets a reference of its own and must release it. The size query above hands out
    // no pointer and so adds none.
    object->second->AddRef();
    *static_cast<IUnknown**>(data) = object->second.Get();
    *size = needed;
    return S_OK;
  }
  auto bytes = privateData_.find(guid);
  if (bytes == privateData_.end()) {
    *size = 0;
    return DXGI_ERROR_NOT_FOUND;
  }
  UINT needed = UINT(bytes->second.size());
  if (data) {
    if (*size < needed) return DXGI_ERROR_MORE_DATA;
    std::memcpy(data, bytes->second.data(), needed);
  }
  *size = needed;
  return S_OK;
}

// The parent is the factory given to create(), which the chain keeps alive.
HRESULT StandInSwapChain::GetParent(REFIID iid, void** parent) {
  if (!parent) return E_INVALIDARG;
  *parent = nullptr;
  return factory_->QueryInterface(iid, parent);
}

HRESULT StandInSwapChain::GetDevice(REFIID iid, void** device) {
  if (!device) return E_INVALIDARG;
  return device_->QueryInterface(iid, device);
}

// Zeroed parameters mean no dirty rectangles and no scroll, that is, a full present.
HRESULT StandInSwapChain::Present(UINT syncInterval, UINT flags) {
  DXGI_PRESENT_PARAMETERS whole = {};
  return Present1(syncInterval, flags, &whole);
}

// Reads the picture back to the CPU: the copy into staging_ is queued on the GPU, and Map without
// the do-not-wait flag blocks until it is done.
HRESULT StandInSwapChain::keepPresented(ID3D11Texture2D* buffer) {
  context_->CopyResource(staging_.Get(), buffer);
  D3D11_MAPPED_SUBRESOURCE mapped;
  HRESULT hr = context_->Map(staging_.Get(), 0, D3D11_MAP_READ, 0, &mapped);
  if (FAILED(hr)) return hr;
  try {
    presented_.clear();
    presented_.resize(desc_.Width, desc_.Height);
    RECT whole = {0, 0, LONG(desc_.Width), LONG(desc_.Height)};
    // The driver may pad rows, so the stride comes from RowPitch and not from the width. It is in
    // bytes and write() is given pixels: a pitch of 512 bytes gives a stride of 128, even if the
    // picture is only 100 wide.
    presented_.write(whole, static_cast<const uint32*>(mapped.pData), mapped.RowPitch / sizeof(uint32));
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  // Reached after a caught allocation failure too, so the staging texture never stays mapped for
  // the next present's copy.
  context_->Unmap(staging_.Get(), 0);
  return hr;
}

// Arguments and device state are checked before anything moves, so a refused present leaves the
// buffers as they were.
HRESULT StandInSwapChain::Present1(UINT syncInterval, UINT flags, const DXGI_PRESENT_PARAMETERS* parameters) {
  // DXGI allows sync intervals 0 to 4. The value is checked here but does not delay the present.
  if (syncInterval > 4) return DXGI_ERROR_INVALID_CALL;
  if (parameters) {
    if (parameters->DirtyRectsCount && !parameters->pDirtyRects) return DXGI_ERROR_INVALID_CALL;
    for (UINT i = 0; i < parameters->DirtyRectsCount; ++i)
      if (!insideBuffer(parameters->pDirtyRects[i], desc_)) return DXGI_ERROR_INVALID_CALL;
    if (parameters->pScrollRect && !insideBuffer(*parameters->pScrollRect, desc_)) return DXGI_ERROR_INVALID_CALL;
  }
  HRESULT removed = device_->GetDeviceRemovedReason();
  if (FAILED(removed)) return removed;
  // A test present stops after the checks: no rotation, no count, no redraw.
  if (flags & DXGI_PRESENT_TEST) return S_OK;

  // The whole back buffer is shown, dirty rectangles or not (they only tell
  // the platform what it may skip).
  UINT last = UINT(buffers_.size()) - 1;
  // With contents A, B, C in buffers 0, 1, 2, the spare takes A, then 0 gets B, 1 gets C and 2
  // gets A. Going upwards reads each buffer before it is overwritten; only A needs saving.
  context_->CopyResource(spare_.Get(), buffers_[0].Get());
  for (UINT i = 0; i < last; ++i) context_->CopyResource(buffers_[i].Get(), buffers_[i + 1].Get());
  context_->CopyResource(buffers_[last].Get(), spare_.Get());
  // The spare still holds the picture that was in buffer 0, so it serves as the source for the
  // read-back.
  HRESULT hr = keepPresented(spare_.Get());
  if (FAILED(hr)) return hr;
  // Counts only presents whose picture was kept; GetLastPresentCount() reports it.
  ++presentCount_;
  WindowPresenter::instance().presentWindowsShowing(this, compositionTime());
  return S_OK;
}

// The texture objects never change places, only their contents do, so a pointer to buffer 0 stays
// the back buffer across presents until a resize.
HRESULT StandInSwapChain::GetBuffer(UINT index, REFIID iid, void** surface) {
  if (!surface) return DXGI_ERROR_INVALID_CALL;
  *surface = nullptr;
  if (index >= buffers_.size()) return DXGI_ERROR_INVALID_CALL;
  return buffers_[index]->QueryInterface(iid, surface);
}

HRESULT StandInSwapChain::SetFullscreenState(WINBOOL, IDXGIOutput*) { return DXGI_ERROR_INVALID_CALL; }

HRESULT StandInSwapChain::GetFullscreenState(WINBOOL* fullscreen, IDXGIOutput** target) {
  if (fullscreen) *fullscreen = FALSE;
  if (target) *target = nullptr;
  return S_OK;
}

// Fills the older description from desc_. There is no output window, the chain always counts as
// windowed, and the refresh rate stays zero.
HRESULT StandInSwapChain::GetDesc(DXGI_SWAP_CHAIN_DESC* desc) {
  if (!desc) return DXGI_ERROR_INVALID_CALL;
  *desc = {};
  desc->BufferDesc.Width = desc_.Width;
  desc->BufferDesc.Height = desc_.Height;
  desc->BufferDesc.Format = desc_.Format;
  desc->BufferDesc.Scaling = DXGI_MODE_SCALING_UNSPECIFIED;
  desc->SampleDesc = desc_.SampleDesc;
  desc->BufferUsage = desc_.BufferUsage;
  desc->BufferCount = desc_.BufferCount;
  desc->OutputWindow = nullptr;
  desc->Windowed = TRUE;
  desc->SwapEffect = desc_.SwapEffect;
  desc->Flags = desc_.Flags;
  return S_OK;
}

// A zero count or unknown format keeps the current one, but a zero width or height is refused.
HRESULT StandInSwapChain::ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT flags) {
  if (count == 0) count = desc_.BufferCount;
  if (format == DXGI_FORMAT_UNKNOWN) format = desc_.Format;
  // A composition swap chain has no window to take a size from.
  if (count < 2 || count > kMaxBuffers || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
      format != DXGI_FORMAT_B8G8R8A8_UNORM)
    return DXGI_ERROR_INVALID_CALL;
  // As on the platform, buffers still referenced elsewhere block the resize.
  for (auto& buffer : buffers_) {
    // Release returns the references left after the temporary one is dropped. A result of 1 is the
    // chain's own; if a caller still holds buffer 0 it is 2 and the resize is refused.
    buffer->AddRef();
    if (buffer->Release() > 1) return DXGI_ERROR_INVALID_CALL;
  }
  HRESULT hr = makeBuffers(count, width, height);
  // Flags follow only a successful resize, in step with the size that makeBuffers() stored.
  if (SUCCEEDED(hr)) desc_.Flags = flags;
  return hr;
}

HRESULT StandInSwapChain::ResizeTarget(const DXGI_MODE_DESC*) { return DXGI_ERROR_INVALID_CALL; }
HRESULT StandInSwapChain::GetContainingOutput(IDXGIOutput** output) {
  if (output) *output = nullptr;
  return DXGI_ERROR_INVALID_CALL;
}
HRESULT StandInSwapChain::GetFrameStatistics(DXGI_FRAME_STATISTICS*) { return DXGI_ERROR_FRAME_STATISTICS_DISJOINT; }

HRESULT StandInSwapChain::GetLastPresentCount(UINT* count) {
  if (!count) return DXGI_ERROR_INVALID_CALL;
  *count = presentCount_;
  return S_OK;
}

HRESULT StandInSwapChain::GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) {
  if (!desc) return DXGI_ERROR_INVALID_CALL;
  *desc = desc_;
  return S_OK;
}

HRESULT StandInSwapChain::GetFullscreenDesc(DXGI_SWAP_CHAIN_FULLSCREEN_DESC*) { return DXGI_ERROR_INVALID_CALL; }

HRESULT StandInSwapChain::GetHwnd(HWND* window) {
  if (window) *window = nullptr;
  return DXGI_ERROR_INVALID_CALL;
}

HRESULT StandInSwapChain::GetCoreWindow(REFIID, void** window) {
  if (window) *window = nullptr;
  return DXGI_ERROR_INVALID_CALL;
}

// Success with a null output means the chain is not restricted to any output.
HRESULT StandInSwapChain::GetRestrictToOutput(IDXGIOutput** output) {
  if (!output) return E_INVALIDARG;
  *output = nullptr;
  return S_OK;
}

HRESULT StandInSwapChain::SetBackgroundColor(const DXGI_RGBA* color) {
  if (!color) return E_INVALIDARG;
  background_ = *color;
  return S_OK;
}

HRESULT StandInSwapChain::GetBackgroundColor(DXGI_RGBA* color) {
  if (!color) return E_INVALIDARG;
  *color = background_;
  return S_OK;
}

// Only identity is accepted, so GetRotation() can report nothing else.
HRESULT StandInSwapChain::SetRotation(DXGI_MODE_ROTATION rotation) {
  if (rotation != DXGI_MODE_ROTATION_IDENTITY) return DXGI_ERROR_INVALID_CALL;
  rotation_ = rotation;
  return S_OK;
}

HRESULT StandInSwapChain::GetRotation(DXGI_MODE_ROTATION* rotation) {
  if (!rotation) return E_INVALIDARG;
  *rotation = rotation_;
  return S_OK;
}

}  // namespace Platform
}  // namespace Malvor
