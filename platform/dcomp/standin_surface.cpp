/*
 * Lets a client draw into a surface whose pixels live in memory, by way of bitmaps on the
 * rendering device. BeginDraw fills a scratch bitmap from the image and hands it out, and EndDraw
 * copies the result through a CPU-readable bitmap back into the image. The state runs from idle to
 * drawing, with suspended as a detour, and Scroll, Resize and Trim need it idle. Surfaces of one
 * DeviceCore share its drawingSurface pointer, which lets only one of them be in the drawing state
 * at a time.
 */
#include "platform/dcomp/standin_surface.h"

#include "platform/dcomp/rects.h"

#include <d3d11.h>

#include <algorithm>
#include <new>
#include <vector>

namespace Malvor {
namespace Platform {

namespace {

// Where the update rectangle sits in the scratch bitmap: away from (0, 0),
// so that a client that ignores the offset BeginDraw returns draws in the
// wrong place here just as it would on the platform.
constexpr uint32 kUpdateMargin = 16;

// The platform's limits: a virtual surface up to 2^24 pixels a side, a
// fixed one up to the largest texture.
constexpr UINT kMaxVirtualSide = 1u << 24;
constexpr UINT kMaxFixedSide = 16384;

// The casts to unsigned are sound because left >= 0 and left < right already make right positive,
// and likewise for bottom. Empty rectangles fail: on a surface 100 wide, {90, 0, 110, 50} fails as
// well, since 110 > 100.
bool insideSurface(const RECT& r, uint32 width, uint32 height) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && uint32(r.right) <= width &&
         uint32(r.bottom) <= height;
}

}  // namespace

HRESULT StandInSurface::create(std::shared_ptr<DeviceCore> device, std::shared_ptr<RenderingDevice> rendering,
                               UINT width, UINT height, DXGI_FORMAT format, DXGI_ALPHA_MODE alphaMode,
                               bool isVirtual, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!rendering) return E_INVALIDARG;
  // These two formats get E_NOTIMPL, as valid but not made here; other formats except B8G8R8A8
  // count as wrong arguments.
  if (format == DXGI_FORMAT_R8G8B8A8_UNORM || format == DXGI_FORMAT_R16G16B16A16_FLOAT) return E_NOTIMPL;
  if (format != DXGI_FORMAT_B8G8R8A8_UNORM) return E_INVALIDARG;
  if (alphaMode != DXGI_ALPHA_MODE_PREMULTIPLIED && alphaMode != DXGI_ALPHA_MODE_IGNORE) return E_INVALIDARG;
  UINT limit = isVirtual ? kMaxVirtualSide : kMaxFixedSide;
  if (width > limit || height > limit) return E_INVALIDARG;
  // Only a virtual surface may start out empty, to be given its size by Resize later.
  if (!isVirtual && (width == 0 || height == 0)) return E_INVALIDARG;
  auto* surface = new (std::nothrow)
      StandInSurface(std::move(device), std::move(rendering), width, height, alphaMode == DXGI_ALPHA_MODE_IGNORE,
                     isVirtual);
  if (!surface) return E_OUTOFMEMORY;
  // Callers pass a typed pointer as void**, so what is stored must be exactly the interface they
  // expect.
  if (isVirtual)
    *out = static_cast<IDCompositionVirtualSurface*>(surface);
  else
    *out = static_cast<IDCompositionSurface*>(surface);
  return S_OK;
}

StandInSurface::StandInSurface(std::shared_ptr<DeviceCore> device, std::shared_ptr<RenderingDevice> rendering,
                               UINT width, UINT height, bool ignoreAlpha, bool isVirtual)
    : device_(std::move(device)),
      rendering_(std::move(rendering)),
      image_(width, height),
      ignoreAlpha_(ignoreAlpha),
      virtual_(isVirtual) {}

// A surface released in mid-drawing must clear the shared pointer, or the other surfaces of the
// device would be refused from then on. The context is ended only in the drawing state, because
// SuspendDraw has already ended it otherwise.
StandInSurface::~StandInSurface() {
  if (device_->drawingSurface == this) device_->drawingSurface = nullptr;
  if (context_ && state_ == State::drawing) context_->EndDraw();
}

HRESULT StandInSurface::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == __uuidof(IUnknown) || iid == __uuidof(IDCompositionSurface))
    return answerInterface(static_cast<IDCompositionSurface*>(this), out);
  // The class always derives from the virtual interface, but a fixed surface must not admit to it;
  // this also keeps Resize and Trim out of its clients' reach.
  if (iid == __uuidof(IDCompositionVirtualSurface) && virtual_)
    return answerInterface(static_cast<IDCompositionVirtualSurface*>(this), out);
  if (iid == __uuidof(IStandInObject)) return answerInterface(static_cast<IStandInObject*>(this), out);
  return E_NOINTERFACE;
}

ULONG StandInSurface::Release() {
  ULONG left = count_.release();
  if (left == 0) delete this;
  return left;
}

// Makes the pair of bitmaps, or keeps it if it is large enough. Each side only grows: with 116 x
// 66 at hand, a request for 50 x 100 gives 116 x 100, so alternating shapes do not cause a new
// pair every time.
HRESULT StandInSurface::prepareScratch(ID2D1DeviceContext* context, uint32 width, uint32 height) {
  if (scratch_ && scratchWidth_ >= width && scratchHeight_ >= height) return S_OK;
  width = std::max(width, scratchWidth_);
  height = std::max(height, scratchHeight_);
  scratch_.Reset();
  readback_.Reset();
  D2D1_BITMAP_PROPERTIES1 target = {};
  target.pixelFormat = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
  target.dpiX = target.dpiY = 96;
  target.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  HRESULT hr = context->CreateBitmap(D2D1::SizeU(width, height), nullptr, 0, &target, &scratch_);
  if (FAILED(hr)) return hr;
  D2D1_BITMAP_PROPERTIES1 cpu = target;
  cpu.bitmapOptions = D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW;
  hr = context->CreateBitmap(D2D1::SizeU(width, height), nullptr, 0, &cpu, &readback_);
  if (FAILED(hr)) {
    // Both bitmaps or neither: the test at the top looks only at scratch_, and the recorded sizes
    // may still be those of an earlier pair.
    scratch_.Reset();
    return hr;
  }
  scratchWidth_ = width;
  scratchHeight_ = height;
  return S_OK;
}

// Checks everything and prepares the bitmaps before it changes the state, so a failure leaves the
// surface idle and the shared pointer untouched. A null updateRect means the whole surface, which
// fails if that is empty or larger than the device's biggest bitmap.
HRESULT StandInSurface::BeginDraw(const RECT* updateRect, REFIID iid, void** updateObject, POINT* updateOffset) {
  if (!updateObject || !updateOffset) return E_INVALIDARG;
  *updateObject = nullptr;
  if (state_ != State::idle || otherSurfaceDrawing()) return DCOMPOSITION_ERROR_SURFACE_BEING_RENDERED;
  RECT area = updateRect ? *updateRect : RECT{0, 0, LONG(image_.width()), LONG(image_.height())};
  if (!insideSurface(area, image_.width(), image_.height())) return E_INVALIDARG;
  bool direct2D = iid == __uuidof(ID2D1DeviceContext);
  if (!direct2D && iid != __uuidof(IDXGISurface) && iid != __uuidof(IDXGISurface1) &&
      iid != __uuidof(ID3D11Texture2D) && iid != __uuidof(ID3D11Resource))
    return E_NOINTERFACE;

  ComPtr<ID2D1Device> device;
  HRESULT hr = rendering_->direct2DDevice(device);
  if (FAILED(hr)) return hr;
  ComPtr<ID2D1DeviceContext> context;
  hr = device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context);
  if (FAILED(hr)) return hr;

  uint32 width = uint32(area.right - area.left), height = uint32(area.bottom - area.top);
  uint32 largest = context->GetMaximumBitmapSize();
  if (width > largest || height > largest) return E_INVALIDARG;
  // The margin is dropped when it would not fit. An update of 100 x 50 normally gets 16, so the
  // scratch needs 116 x 66 and the update covers {16, 16, 116, 66}; with a limit of 16384, a width
  // of 16380 gets 0.
  uint32 margin = (width + kUpdateMargin <= largest && height + kUpdateMargin <= largest) ? kUpdateMargin : 0;
  hr = prepareScratch(context.Get(), width + margin, height + margin);
  if (FAILED(hr)) return hr;

  // The update rectangle starts with what the surface shows there, so that
  // drawing over part of it blends as the client expects.
  try {
    std::vector<uint32> current(size_t(width) * height);
    image_.read(area, current.data(), width);
    D2D1_RECT_U destination = {margin, margin, margin + width, margin + height};
    hr = scratch_->CopyFromMemory(&destination, current.data(), width * sizeof(uint32));
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  if (FAILED(hr)) return hr;

  if (direct2D) {
    context->SetTarget(scratch_.Get());
    context->SetDpi(96, 96);
    context->BeginDraw();
    // The member takes its own reference and Detach gives the local one to the caller. On the DXGI
    // path context_ stays null, which is how the other methods know that there is no Direct2D
    // drawing to end or begin.
    context_ = context;
    *updateObject = context.Detach();
  } else {
    ComPtr<IDXGISurface> surface;
    hr = scratch_->GetSurface(&surface);
    if (FAILED(hr)) return hr;
    hr = surface->QueryInterface(iid, updateObject);
    if (FAILED(hr)) return hr;
  }
  update_ = area;
  margin_ = margin;
  *updateOffset = {LONG(margin), LONG(margin)};
  state_ = State::drawing;
  device_->drawingSurface = this;
  return S_OK;
}

// The scratch bitmap is a target and cannot be mapped, hence the detour through readback_. Only
// the update rectangle is copied, to the corner of readback_, so the margin falls away.
HRESULT StandInSurface::copyBack() {
  uint32 width = uint32(update_.right - update_.left), height = uint32(update_.bottom - update_.top);
  D2D1_POINT_2U origin = {0, 0};
  D2D1_RECT_U source = {margin_, margin_, margin_ + width, margin_ + height};
  HRESULT hr = readback_->CopyFromBitmap(&origin, scratch_.Get(), &source);
  if (FAILED(hr)) return hr;
  D2D1_MAPPED_RECT mapped;
  hr = readback_->Map(D2D1_MAP_OPTIONS_READ, &mapped);
  if (FAILED(hr)) return hr;
  try {
    // The pitch is in bytes and may exceed the width: 512 bytes make a stride of 128 pixels. The
    // exception is caught here so that Unmap still runs.
    image_.write(update_, reinterpret_cast<const uint32*>(mapped.bits), mapped.pitch / sizeof(uint32));
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  readback_->Unmap();
  return hr;
}

// Also ends a suspended drawing, whose context needs no second EndDraw. The surface becomes idle
// even if Direct2D reports an error; the image then keeps its old pixels, as copyBack is skipped.
HRESULT StandInSurface::EndDraw() {
  if (state_ == State::idle) return DCOMPOSITION_ERROR_SURFACE_NOT_BEING_RENDERED;
  HRESULT hr = S_OK;
  if (context_) {
    if (state_ == State::drawing) hr = context_->EndDraw();
    context_->SetTarget(nullptr);
    context_.Reset();
  }
  state_ = State::idle;
  if (device_->drawingSurface == this) device_->drawingSurface = nullptr;
  return SUCCEEDED(hr) ? copyBack() : hr;
}

// Keeps scratch, context and update rectangle for ResumeDraw, but frees the shared pointer so that
// another surface can be drawn meanwhile.
HRESULT StandInSurface::SuspendDraw() {
  if (state_ != State::drawing) return DCOMPOSITION_ERROR_SURFACE_NOT_BEING_RENDERED;
  if (context_) {
    HRESULT hr = context_->EndDraw();
    if (FAILED(hr)) return hr;
  }
  state_ = State::suspended;
  device_->drawingSurface = nullptr;
  return S_OK;
}

HRESULT StandInSurface::ResumeDraw() {
  if (state_ == State::idle) return DCOMPOSITION_ERROR_SURFACE_NOT_BEING_RENDERED;
  if (state_ == State::drawing || otherSurfaceDrawing()) return DCOMPOSITION_ERROR_SURFACE_BEING_RENDERED;
  if (context_) context_->BeginDraw();
  state_ = State::drawing;
  device_->drawingSurface = this;
  return S_OK;
}

// Works on the image alone, without the rendering device. The clip limits where pixels land, not
// where they come from.
HRESULT StandInSurface::Scroll(const RECT* scrollRect, const RECT* clipRect, int offsetX, int offsetY) {
  if (state_ != State::idle) return DCOMPOSITION_ERROR_SURFACE_BEING_RENDERED;
  RECT whole = {0, 0, LONG(image_.width()), LONG(image_.height())};
  RECT source = intersect(scrollRect ? *scrollRect : whole, whole);
  if (isEmpty(source)) return S_OK;
  // The surface is at most 2^24 wide: an offset that moves the source out
  // of it moves nothing, and none of this leaves 32 bits.
  const LONG limit = LONG(kMaxVirtualSide);
  if (offsetX <= -limit || offsetX >= limit || offsetY <= -limit || offsetY >= limit) return S_OK;
  RECT destination = {source.left + offsetX, source.top + offsetY, source.right + offsetX, source.bottom + offsetY};
  destination = intersect(intersect(destination, clipRect ? *clipRect : whole), whole);
  if (isEmpty(destination)) return S_OK;
  try {
    // Goes back from the clipped destination to its source. On a 100 x 100 surface with offset
    // (10, 0), the destination {10, 0, 110, 100} is cut to {10, 0, 100, 100}, so the source is {0,
    // 0, 90, 100}.
    RECT from = {destination.left - offsetX, destination.top - offsetY, destination.right - offsetX,
                 destination.bottom - offsetY};
    image_.copyWithin(from, destination);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT StandInSurface::Resize(UINT width, UINT height) {
  // update_ was checked against the present size, and copyBack writes there, so the size must not
  // change during a drawing, even a suspended one.
  if (state_ != State::idle) return DCOMPOSITION_ERROR_SURFACE_BEING_RENDERED;
  if (width > kMaxVirtualSide || height > kMaxVirtualSide) return E_INVALIDARG;
  image_.resize(width, height);
  return S_OK;
}

HRESULT StandInSurface::Trim(const RECT* rectangles, UINT count) {
  // A null pointer is accepted together with a count of zero.
  if (count && !rectangles) return E_INVALIDARG;
  if (state_ != State::idle) return DCOMPOSITION_ERROR_SURFACE_BEING_RENDERED;
  image_.keepOnly(rectangles, count);
  return S_OK;
}

}  // namespace Platform
}  // namespace Malvor
