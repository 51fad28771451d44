/*
 * Keeps one Direct3D 11 texture per plane and opens the same pixels to the CPU through mapped
 * planes, to Direct2D through bitmaps or an image source, and to Direct3D through views. The usage
 * fixed in create decides which of these ways are open. lock and acquireD2DBitmaps share one busy
 * flag, so each must be ended by its own partner, unlock or releaseD2DBitmaps, before either can
 * start again. Writes set dirty flags, and the cached Direct2D objects are rebuilt at the next
 * request. writePlanes and readPlanes wrap a checked rectangle copy in lock and unlock.
 */
#include "graphics/color/texture_dxgi_bitmap_impl.h"

#include <cstring>
#include <new>

namespace Malvor {
namespace Graphics {

namespace {

constexpr UINT kSampleAndRenderSupport =
    D3D11_FORMAT_SUPPORT_TEXTURE2D | D3D11_FORMAT_SUPPORT_SHADER_SAMPLE | D3D11_FORMAT_SUPPORT_RENDER_TARGET;
// The same four bytes as kAcceptedPixelLayout, read as one little-endian word: 00 01 01 01 in
// memory.
constexpr uint32 kPixelLayout = 0x01010100;
constexpr uint8 kAcceptedPixelLayout[4] = {0, 1, 1, 1};

// Usage, bind and CPU flags must agree or Direct3D refuses the texture: a staging texture may have
// no bind flags, and a dynamic one needs a bind flag but cannot be a render target. lock depends
// on the same pairing, since it maps staging textures for reading and dynamic ones with discard.
D3D11_TEXTURE2D_DESC planeDescription(uint32 width, uint32 height, DXGI_FORMAT format, uint32 usage) {
  D3D11_TEXTURE2D_DESC desc{};
  desc.Width = width;
  desc.Height = height;
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.Format = format;
  desc.SampleDesc.Count = 1;
  switch (usage) {
    case kTextureCpuRead:
      desc.Usage = D3D11_USAGE_STAGING;
      desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
      break;
    case kTextureCpuWrite:
      desc.Usage = D3D11_USAGE_DYNAMIC;
      desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
      desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
      break;
    default:
      desc.Usage = D3D11_USAGE_DEFAULT;
      desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
      break;
  }
  return desc;
}

// Whether the device can write the format through an unordered-access view.
bool allowsUnorderedAccess(ID3D11Device* device, DXGI_FORMAT format) {
  // A failed query counts as no support, so the texture is still created, only without that
  // binding.
  UINT support = 0;
  return SUCCEEDED(device->CheckFormatSupport(format, &support)) &&
         (support & D3D11_FORMAT_SUPPORT_TYPED_UNORDERED_ACCESS_VIEW) != 0;
}

// Mirrors the bind flags of planeDescription: only the default usage has the render-target binding
// that a Direct2D target needs, and a CPU-readable bitmap must also be marked as not drawable.
D2D1_BITMAP_OPTIONS bitmapOptionsForUsage(uint32 usage) {
  switch (usage) {
    case kTextureCpuRead:
      return D2D1_BITMAP_OPTIONS_CANNOT_DRAW | D2D1_BITMAP_OPTIONS_CPU_READ;
    case kTextureCpuWrite:
      return D2D1_BITMAP_OPTIONS_NONE;
    default:
      return D2D1_BITMAP_OPTIONS_TARGET;
  }
}

}  // namespace

// Only records the format and size; the textures come later from createTexture, which reads
// description and so relies on it being filled here.
TextureDXGIBitmapImpl::TextureDXGIBitmapImpl(const TextureFormat& format, uint32 width, uint32 height, uint32 usage)
    : colorspace(format.video ? kVideoColorspace : kRgbColorspace), format(format), usage(usage) {
  description.width = width;
  description.height = height;
  description.rowPitch = announcedRowPitch(format, width);
  description.pitchAlignment = 64;
  description.format = format.code;
  description.flags = 1;
  description.scaleX = 1.0f;
  description.scaleY = 1.0f;
}

TextureDXGIBitmapImpl::~TextureDXGIBitmapImpl() {
  // Members are destroyed after this body, so the textures still exist when a mapping left open is
  // ended here.
  if (mapped) unlock();
}

ResultCode TextureDXGIBitmapImpl::create(ID3D11Device* device, const int32 size[2], uint32 storageFormat,
                                         uint32 usage, IDrawDeviceTextureV2::ITexture** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  const TextureFormat* format = findTextureFormat(storageFormat);
  if (!device || !size || !format) return E_INVALIDARG;
  // One negative value zeroes both sides, so {-1, 480} becomes 0 x 0. Zero passes the alignment
  // and pitch tests below, which leaves the answer to the device.
  uint32 width = size[0] < 0 || size[1] < 0 ? 0 : uint32(size[0]);
  uint32 height = size[0] < 0 || size[1] < 0 ? 0 : uint32(size[1]);
  if (width % format->alignX() != 0 || height % format->alignY() != 0) return E_INVALIDARG;
  if (announcedRowPitch(*format, width) == 0 && width != 0) return E_INVALIDARG;

  // Every usage but the two CPU ones is a GPU texture, and says so.
  if (usage != kTextureCpuRead && usage != kTextureCpuWrite) usage = kTextureGpu;
  IPtr<TextureDXGIBitmapImpl> texture(new (std::nothrow) TextureDXGIBitmapImpl(*format, width, height, usage));
  // If a later plane fails, the smart pointer drops the object together with the planes already
  // made. Running out of memory gives the same code as a refused texture.
  if (!texture || !texture->createTexture(device)) return E_INVALIDARG;

  ComPtr<ID3D11DeviceContext> context;
  device->GetImmediateContext(&context);
  ComPtr<ID3D10Multithread> multithread;
  // Enter and Leave in lock and unlock only exclude other threads once this protection is on. A
  // context without the interface does not fail create, but lock will then answer E_NOINTERFACE.
  if (context && SUCCEEDED(context.As(&multithread))) multithread->SetMultithreadProtected(TRUE);

  *out = static_cast<IDrawDeviceTextureV2::ITexture*>(static_cast<TextureReservedSlots*>(texture.detach()));
  return S_OK;
}

bool TextureDXGIBitmapImpl::createTexture(ID3D11Device* device) {
  for (uint32 plane = 0; plane < format.planeCount; ++plane) {
    // Subsampled planes shrink by a shift: with shifts of 1, a 1920 x 1080 texture gets a 960 x
    // 540 chroma plane. create has already refused sizes that are not multiples of the alignment.
    uint32 planeWidth = description.width >> format.planeShiftX(plane);
    uint32 planeHeight = description.height >> format.planeShiftY(plane);
    D3D11_TEXTURE2D_DESC desc = planeDescription(planeWidth, planeHeight, format.planeFormats[plane], usage);
    // GPU textures also take unordered-access views where the format allows.
    if (desc.Usage == D3D11_USAGE_DEFAULT && allowsUnorderedAccess(device, desc.Format))
      desc.BindFlags |= D3D11_BIND_UNORDERED_ACCESS;
    if (FAILED(device->CreateTexture2D(&desc, nullptr, &textures[plane]))) return false;
  }
  return true;
}

ResultCode TextureDXGIBitmapImpl::checkFormatSupport(ID3D11Device* device, uint32 width, uint32 height,
                                                     uint32 publicFormat, uint32 usage, TextureDescription* out) {
  // The public code is mapped to a storage format first, and the description returns that format's
  // own code, which may differ from publicFormat.
  const TextureFormat* format = storageFormatForPublicCode(publicFormat);
  if (!format || !device || !out) return E_INVALIDARG;
  UINT support = 0;
  // All three support bits must be present, hence the comparison with the whole mask and not just
  // with zero. Only plane 0 is asked about.
  if (FAILED(device->CheckFormatSupport(format->planeFormats[0], &support)) ||
      (support & kSampleAndRenderSupport) != kSampleAndRenderSupport)
    return E_INVALIDARG;
  // The mask works because the alignment is a power of two: with an alignment of 2, a width of 641
  // becomes 640. Unlike create, which refuses such a width, this rounds it.
  uint32 alignedWidth = width & ~(format->alignX() - 1);
  uint32 alignedHeight = height & ~(format->alignY() - 1);
  uint32 rowPitch = announcedRowPitch(*format, alignedWidth);
  if (rowPitch == 0 && alignedWidth != 0) return E_INVALIDARG;
  *out = TextureDescription{};
  out->width = alignedWidth;
  out->height = alignedHeight;
  out->rowPitch = rowPitch;
  out->pitchAlignment = 64;
  out->format = format->code;
  out->flags = 1;
  out->scaleX = 1.0f;
  out->scaleY = 1.0f;
  return S_OK;
}

ResultCode TextureDXGIBitmapImpl::isFormatSupported(ID2D1DeviceContext* context, uint32 storageFormat) {
  if (!context) return E_INVALIDARG;
  const TextureFormat* format = findTextureFormat(storageFormat);
  if (!format) return S_FALSE;
  return context->IsDxgiFormatSupported(format->planeFormats[0]) ? S_OK : S_FALSE;
}

ResultCode TextureDXGIBitmapImpl::getDescription(TextureDescription* out) {
  if (!out) return E_INVALIDARG;
  *out = description;
  return S_OK;
}

// Asks plane 0 for its device each time, so the object stores neither device nor context. Returns
// false when the device, the context or the lock interface cannot be had; callers must not call
// Enter then.
bool TextureDXGIBitmapImpl::multithreadLock(ComPtr<ID3D11DeviceContext>& context,
                                            ComPtr<ID3D10Multithread>& lock) {
  ComPtr<ID3D11Device> device;
  textures[0]->GetDevice(&device);
  if (!device) return false;
  device->GetImmediateContext(&context);
  return context && SUCCEEDED(context.As(&lock));
}

ResultCode TextureDXGIBitmapImpl::lock(PlaneData* planes, int32 count, bool write) {
  // The direction must match the usage exactly, so a GPU texture can never be locked.
  if (usage != (write ? kTextureCpuWrite : kTextureCpuRead)) return E_NOTIMPL;
  // S_FALSE passes a SUCCEEDED test although nothing was mapped, so callers have to compare with
  // S_OK, as writePlanes and readPlanes do.
  if (busy) return S_FALSE;
  if (!planes || count != format.planeCount) return E_INVALIDARG;
  ComPtr<ID3D11DeviceContext> context;
  ComPtr<ID3D10Multithread> multithread;
  if (!multithreadLock(context, multithread)) return E_NOINTERFACE;

  multithread->Enter();
  if (write) {
    // Set before mapping, so a failed Map also leaves the caches marked; that costs one rebuild
    // and nothing more.
    imageSourceDirty = true;
    bitmapsDirty = true;
  }
  D3D11_MAPPED_SUBRESOURCE maps[2]{};
  for (uint32 plane = 0; plane < format.planeCount; ++plane) {
    HRESULT result = context->Map(textures[plane].Get(), 0, write ? D3D11_MAP_WRITE_DISCARD : D3D11_MAP_READ, 0,
                                  &maps[plane]);
    if (FAILED(result)) {
      // Undoes just the planes mapped so far: if plane 1 fails, plane 0 is unmapped. busy and
      // mapped are still false, so the texture can be locked again.
      for (uint32 done = 0; done < plane; ++done) context->Unmap(textures[done].Get(), 0);
      multithread->Leave();
      return result;  // a lost device answers its own code for the caller's recovery
    }
  }
  if (!format.describePlanes(format, maps, description.width, description.height, planes)) {
    for (uint32 plane = 0; plane < format.planeCount; ++plane) context->Unmap(textures[plane].Get(), 0);
    multithread->Leave();
    return E_INVALIDARG;
  }
  // Set only once every plane is mapped and described, so that mapped being true means unlock has
  // all planes to unmap.
  busy = true;
  busyForWrite = write;
  mapped = true;
  multithread->Leave();
  return S_OK;
}

ResultCode TextureDXGIBitmapImpl::unlock() {
  // Tests mapped and not busy, because busy may also belong to acquired Direct2D bitmaps, which
  // have nothing to unmap.
  if (!mapped) return E_UNEXPECTED;
  ComPtr<ID3D11DeviceContext> context;
  ComPtr<ID3D10Multithread> multithread;
  if (!multithreadLock(context, multithread)) return E_NOINTERFACE;
  multithread->Enter();
  for (uint32 plane = 0; plane < format.planeCount; ++plane) context->Unmap(textures[plane].Get(), 0);
  mapped = false;
  busy = false;
  busyForWrite = false;
  multithread->Leave();
  return S_OK;
}

// Checks everything before any plane is mapped, so a refused copy touches neither the texture nor
// the client's memory. The rectangle is x, y, width, height. Records may cover a subset of the
// planes in any order, but each plane at most once.
ResultCode TextureDXGIBitmapImpl::validateCopy(const PlaneData* planes, int32 count, const int32 rect[4], bool write,
                                               uint32 out[4]) {
  if (usage != (write ? kTextureCpuWrite : kTextureCpuRead)) return E_NOTIMPL;
  if (!planes || !rect || count < 1 || count > format.planeCount) return E_INVALIDARG;
  // One negative value clears the whole rectangle, which the test for an empty size then refuses.
  bool anyNegative = rect[0] < 0 || rect[1] < 0 || rect[2] < 0 || rect[3] < 0;
  uint32 x = anyNegative ? 0 : uint32(rect[0]);
  uint32 y = anyNegative ? 0 : uint32(rect[1]);
  uint32 width = anyNegative ? 0 : uint32(rect[2]);
  uint32 height = anyNegative ? 0 : uint32(rect[3]);
  // Position and size are rounded down separately. With an alignment of 2 both ways, {3, 5, 7, 9}
  // becomes {2, 4, 6, 8}, so the right edge moves from 10 to 8.
  x &= ~(format.alignX() - 1);
  width &= ~(format.alignX() - 1);
  y &= ~(format.alignY() - 1);
  height &= ~(format.alignY() - 1);
  // Also after rounding: a chroma plane would be left with no pixel to copy.
  if (width == 0 || height == 0) return E_INVALIDARG;
  // 64-bit sums: no 32-bit rectangle can wrap around the checks.
  uint64 right = uint64(x) + width;
  uint64 bottom = uint64(y) + height;
  if (right > description.width || bottom > description.height) return E_INVALIDARG;

  bool seen[2] = {false, false};
  for (int32 i = 0; i < count; ++i) {
    const PlaneData& record = planes[i];
    // The range test must come first, because record.plane indexes seen and the format's per-plane
    // tables.
    if (record.plane >= format.planeCount || seen[record.plane]) return E_INVALIDARG;
    seen[record.plane] = true;
    if (record.bytesPerPixel != format.bytesPerPixel[record.plane] || !record.data) return E_INVALIDARG;
    // The product is taken in 64 bits so that a huge width cannot wrap to a small number and pass
    // as fitting the pitch.
    if (uint64(record.bytesPerPixel) * record.width > record.rowPitch) return E_INVALIDARG;
    // Edges are compared in the plane's own pixels: a right edge of 8 with a shift of 1 needs a
    // record at least 4 pixels wide.
    if ((right >> format.planeShiftX(record.plane)) > record.width ||
        (bottom >> format.planeShiftY(record.plane)) > record.height)
      return E_INVALIDARG;
  }
  out[0] = x;
  out[1] = y;
  out[2] = width;
  out[3] = height;
  return S_OK;
}

ResultCode TextureDXGIBitmapImpl::writePlanes(const PlaneData* planes, int32 count, const int32 rect[4]) {
  uint32 area[4];
  ResultCode valid = validateCopy(planes, count, rect, true, area);
  if (valid != S_OK) return valid;
  PlaneData mappedPlanes[2];
  // Maps all planes even when fewer records are given, since lock insists on the full count; the
  // loop then picks the mapped plane by source.plane, not by record order.
  ResultCode locked = lock(mappedPlanes, format.planeCount, true);
  if (locked != S_OK) return locked;
  for (int32 i = 0; i < count; ++i) {
    const PlaneData& source = planes[i];
    const PlaneData& target = mappedPlanes[source.plane];
    uint32 shiftX = format.planeShiftX(source.plane);
    uint32 shiftY = format.planeShiftY(source.plane);
    size_t rowBytes = size_t(area[2] >> shiftX) * source.bytesPerPixel;
    // Source rows start at the beginning of the record's data; only the target gets the
    // rectangle's offset. readPlanes applies the offset on both sides.
    const uint8* from = source.data;
    uint8* to = target.data + size_t(area[1] >> shiftY) * target.rowPitch +
                size_t(area[0] >> shiftX) * target.bytesPerPixel;
    for (uint32 row = 0; row < (area[3] >> shiftY); ++row) {
      std::memcpy(to, from, rowBytes);
      // The two sides advance by their own pitches, because the driver's row pitch need not equal
      // the client's.
      from += source.rowPitch;
      to += target.rowPitch;
    }
  }
  return unlock();
}

ResultCode TextureDXGIBitmapImpl::readPlanes(PlaneData* planes, int32 count, const int32 rect[4]) {
  uint32 area[4];
  ResultCode valid = validateCopy(planes, count, rect, false, area);
  if (valid != S_OK) return valid;
  PlaneData mappedPlanes[2];
  ResultCode locked = lock(mappedPlanes, format.planeCount, false);
  if (locked != S_OK) return locked;
  for (int32 i = 0; i < count; ++i) {
    const PlaneData& target = planes[i];
    const PlaneData& source = mappedPlanes[target.plane];
    uint32 shiftX = format.planeShiftX(target.plane);
    uint32 shiftY = format.planeShiftY(target.plane);
    size_t rowBytes = size_t(area[2] >> shiftX) * target.bytesPerPixel;
    // One offset serves both sides, as validateCopy has made sure that the record's pixel size
    // equals the format's.
    size_t rowOffset = size_t(area[0] >> shiftX) * target.bytesPerPixel;
    const uint8* from = source.data + size_t(area[1] >> shiftY) * source.rowPitch + rowOffset;
    uint8* to = target.data + size_t(area[1] >> shiftY) * target.rowPitch + rowOffset;
    for (uint32 row = 0; row < (area[3] >> shiftY); ++row) {
      std::memcpy(to, from, rowBytes);
      from += source.rowPitch;
      to += target.rowPitch;
    }
  }
  return unlock();
}

ResultCode TextureDXGIBitmapImpl::setPixelLayout(const uint8 layout[4]) {
  // Only the one fixed layout is accepted, and nothing is stored, so getPixelLayout can answer
  // with a constant.
  if (!layout || std::memcmp(layout, kAcceptedPixelLayout, 4) != 0) return E_INVALIDARG;
  return S_OK;
}

ResultCode TextureDXGIBitmapImpl::getPixelLayout(uint32* out) {
  if (!out) return E_INVALIDARG;
  *out = kPixelLayout;
  return S_OK;
}

ResultCode TextureDXGIBitmapImpl::getColorspace(ColorSpaceDescriptor* out) {
  if (!out) return E_INVALIDARG;
  *out = colorspace;
  return S_OK;
}

ResultCode TextureDXGIBitmapImpl::setColorspace(const ColorSpaceDescriptor* descriptor) {
  if (!descriptor) return E_INVALIDARG;
  // Stored unchecked. No cache is marked dirty, because neither the bitmaps nor the image source
  // is built from this value.
  colorspace = *descriptor;
  return S_OK;
}

// The returned pointer is borrowed: the texture keeps the reference and drops it at the next
// rebuild. A current source is returned before context is looked at, so even a null context gets
// it.
ID2D1ImageSource* TextureDXGIBitmapImpl::getImageSource(ID2D1DeviceContext2* context) {
  if (imageSource && !imageSourceDirty) return imageSource.Get();
  imageSource.Reset();
  // Clearing the flag ahead of the work is harmless: on failure imageSource stays empty, and that
  // alone makes the next call try again.
  imageSourceDirty = false;
  if (!context) return nullptr;
  ComPtr<IDXGISurface> surfaces[2];
  if (FAILED(textures[0].As(&surfaces[0]))) return nullptr;
  if (format.planeCount > 1 && FAILED(textures[1].As(&surfaces[1]))) return nullptr;
  IDXGISurface* list[2] = {surfaces[0].Get(), surfaces[1].Get()};
  if (FAILED(context->CreateImageSourceFromDxgi(list, format.planeCount, DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709,
                                                D2D1_IMAGE_SOURCE_FROM_DXGI_OPTIONS_NONE, &imageSource)))
    return nullptr;
  return imageSource.Get();
}

// Returns the plane count on success and 0 when busy or on failure; after 0 there is nothing to
// release. The pointers in out carry no reference of their own.
uint32 TextureDXGIBitmapImpl::acquireD2DBitmaps(ID2D1DeviceContext* context, bool write, ID2D1Bitmap1** out,
                                                uint32 capacity) {
  if (busy || !context) return 0;
  if (!d2dBitmaps[0] || bitmapsDirty) {
    for (ComPtr<ID2D1Bitmap1>& bitmap : d2dBitmaps) bitmap.Reset();
    for (uint32 plane = 0; plane < format.planeCount; ++plane) {
      ComPtr<IDXGISurface> surface;
      if (FAILED(textures[plane].As(&surface))) return 0;
      // A readable texture is only ever a copy target: it is acquired as a
      // CPU-readable bitmap that cannot be drawn, whatever the format.
      bool explicitProperties = format.video || usage == kTextureCpuRead;
      D2D1_BITMAP_PROPERTIES1 properties{};
      properties.pixelFormat.format = format.planeFormats[plane];
      properties.pixelFormat.alphaMode = format.video ? D2D1_ALPHA_MODE_IGNORE : D2D1_ALPHA_MODE_PREMULTIPLIED;
      properties.bitmapOptions = bitmapOptionsForUsage(usage);
      // With null properties Direct2D derives format and options from the surface, so the values
      // filled in above count only for video and CPU-readable textures.
      HRESULT result = context->CreateBitmapFromDxgiSurface(surface.Get(), explicitProperties ? &properties : nullptr,
                                                            &d2dBitmaps[plane]);
      if (FAILED(result)) {
        // The cache test above looks at plane 0 alone, so a failure on plane 1 must not leave
        // plane 0 behind as if the set were complete.
        for (ComPtr<ID2D1Bitmap1>& bitmap : d2dBitmaps) bitmap.Reset();
        return 0;
      }
    }
    bitmapsDirty = false;
  }
  busy = true;
  busyForWrite = write;
  // A null out or a small capacity limits what is copied, not what is acquired: the texture is
  // busy either way, and the full count is returned.
  for (uint32 plane = 0; out && plane < capacity && plane < format.planeCount; ++plane)
    out[plane] = d2dBitmaps[plane].Get();
  return format.planeCount;
}

ResultCode TextureDXGIBitmapImpl::releaseD2DBitmaps() {
  // While mapped, the busy flag belongs to lock, and only unlock may clear it.
  if (!busy || mapped) return E_FAIL;
  // Direct2D may have drawn new pixels since the image source was made. The bitmaps themselves
  // stay valid, as they lie directly over the textures.
  if (busyForWrite) imageSourceDirty = true;
  busy = false;
  busyForWrite = false;
  return S_OK;
}

ID3D11Texture2D* TextureDXGIBitmapImpl::getTexture(uint32 plane) {
  return plane < format.planeCount ? textures[plane].Get() : nullptr;
}

// Views are made on first request and kept for the texture's life; the caller gets a borrowed
// pointer. Only GPU textures give views, even though CPU-written ones also carry the
// shader-resource binding.
ResultCode TextureDXGIBitmapImpl::getResourceView(uint32 plane, bool unorderedAccess, void** out) {
  if (plane >= format.planeCount || !out) return E_INVALIDARG;
  *out = nullptr;
  if (usage != kTextureGpu) return E_NOTIMPL;
  ComPtr<ID3D11Device> device;
  textures[plane]->GetDevice(&device);
  if (unorderedAccess) {
    if (!unorderedViews[plane]) {
      D3D11_TEXTURE2D_DESC desc = {};
      textures[plane]->GetDesc(&desc);
      // The texture's own description tells whether createTexture added this binding, so no
      // separate flag has to be kept per plane.
      if (!(desc.BindFlags & D3D11_BIND_UNORDERED_ACCESS)) return E_NOTIMPL;
      if (!device) return E_NOINTERFACE;
      if (FAILED(device->CreateUnorderedAccessView(textures[plane].Get(), nullptr, &unorderedViews[plane])))
        return E_OUTOFMEMORY;
    }
    *out = unorderedViews[plane].Get();
  } else {
    // A null view description makes the view take the texture's own format and cover the whole
    // resource.
    if (!resourceViews[plane]) {
      if (!device) return E_NOINTERFACE;
      if (FAILED(device->CreateShaderResourceView(textures[plane].Get(), nullptr, &resourceViews[plane])))
        return E_OUTOFMEMORY;
    }
    *out = resourceViews[plane].Get();
  }
  return S_OK;
}

}  // namespace Graphics
}  // namespace Malvor
