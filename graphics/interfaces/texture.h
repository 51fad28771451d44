// GPU textures: their description and plane records, the texture interfaces
// (declared inside IDrawDeviceTextureV2), the draw-device extension that
// draws and makes them (Direct2D devices), and the draw device that renders
// into them (IFactoryDirect2DTextures::createTextureDrawDevice).
//
// Texture format codes: a texture holds one of the storage formats 3
// (B8G8R8A8), 15 (R16G16B16A16 UNORM), 16 (R16G16B16A16 FLOAT), 6 (two
// planes, Y'CbCr 4:2:0), 10 (4:2:2), 11 (4:4:4), 14 (R10G10B10A2 video) and
// 17 (R16G16B16A16 video); checkTextureFormat maps the public codes it
// accepts onto these and rejects the others.
// Results are ResultCode unless another type is given.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/forward.h"
#include "graphics/interfaces/geometry.h"

#include <d3d11.h>

namespace Malvor {
namespace Graphics {

// The description of a GPU texture, filled by checkTextureFormat and read by
// createTexture.
struct TextureDescription {
  uint32 width = 0;
  uint32 height = 0;
  uint32 rowPitch = 0;
  uint32 pitchAlignment = 0;  // always 64
  uint32 format = 0;          // storage format code
  uint8 flags = 0;            // always 1
  float scaleX = 1.0f;
  float scaleY = 1.0f;
};

// One plane of a texture: plane 0 is the luma or only plane, plane 1 the
// interleaved chroma plane of a two-plane format.
struct PlaneData {
  uint32 plane = 0;
  uint32 bytesPerPixel = 0;
  uint32 rowPitch = 0;
  uint8* data = nullptr;  // first byte of the plane
  uint32 width = 0;       // in pixels of the plane, at most 0x7FFFFFFF
  uint32 height = 0;
};

// Texture drawing (Direct2D devices).
class IDrawDeviceTextureV2 : public FUnknown {
 public:
  // A GPU texture of one or two planes.
  class ITexture : public FUnknown {
   public:
    // Slots 3 and 4: reserved; answer E_NOTIMPL.
    virtual ResultCode reservedSlot3() = 0;
    virtual ResultCode reservedSlot4() = 0;
    // Slot 5: writes the texture's description into out; E_INVALIDARG for
    // a null out.
    virtual ResultCode getDescription(TextureDescription* out) = 0;
    // Slot 6: the number of planes, 1 or 2.
    virtual uint16 getPlaneCount() = 0;
    // Slot 7: maps the planes for the CPU and fills count plane records;
    // write selects writing. The records are valid until unlock. A write
    // lock discards the texture's previous contents. E_NOTIMPL unless the
    // texture is CPU-writable (write) resp. CPU-readable (read); S_FALSE
    // while locked or lent to Direct2D; E_INVALIDARG when count is not the
    // plane count; a lost device answers DXGI_ERROR_DEVICE_REMOVED or
    // DXGI_ERROR_DEVICE_RESET. Nothing stays mapped after a failure.
    virtual ResultCode lock(PlaneData* planes, int32 count, bool write) = 0;
    // Slot 8: ends what lock began; E_UNEXPECTED when not locked.
    virtual ResultCode unlock() = 0;

    MALVOR_DECLARE_IID("{E521B72B-8967-447C-A14B-5B97E90C7123}");
  };

  // A texture with copy-in and copy-out of pixel rectangles.
  class ITexture2 : public ITexture {
   public:
    // Slot 9: copies the planes' pixels into the rectangle rect (x, y,
    // width, height in luma pixels, rounded down to the chroma alignment) of
    // a CPU-writable texture, each record's rows taken from its first byte.
    // The texture is mapped with discard: whatever a write does not cover
    // (the rest of a plane, or a plane without a record) becomes undefined,
    // so write whole frames, or use lock to fill several rectangles.
    // Each record names its plane once, has that plane's bytes per pixel and
    // can hold the rectangle's right and bottom edge (scaled to its plane).
    // E_INVALIDARG for a record that breaks this, a rectangle with a negative
    // value, a width or height that is zero (also after the rounding) or
    // beyond the texture, or count outside 1 to the plane count; E_NOTIMPL
    // for a texture that is not CPU-writable; a lock's failure (S_FALSE
    // while locked) otherwise. Nothing is copied on failure.
    virtual ResultCode writePlanes(const PlaneData* planes, int32 count, const int32 rect[4]) = 0;
    // Slot 10: copies the rectangle of a CPU-readable texture into the
    // planes, at the rectangle's place in each record; answers as writePlanes
    // (E_NOTIMPL for a texture that is not CPU-readable).
    virtual ResultCode readPlanes(PlaneData* planes, int32 count, const int32 rect[4]) = 0;
    // Slot 11: only the layout bytes {0, 1, 1, 1} are accepted (S_OK); any
    // other gives E_INVALIDARG.
    virtual ResultCode setPixelLayout(const uint8 layout[4]) = 0;
    // Slot 12: writes 0x01010100 (the bytes 0, 1, 1, 1) into out.
    virtual ResultCode getPixelLayout(uint32* out) = 0;

    MALVOR_DECLARE_IID("{6202B4D2-7414-4D3D-9235-6575598A7993}");
  };

  // Called once, after the drawing pass that used the texture has ended,
  // when the texture may be reused.
  using TextureReleaseCallback = void (*)(ITexture* texture, void* userData);

  // Slot 3: the region sourceRect (texture pixels) of the texture stretched
  // into destRect at opacity alpha, converted to RGB where the texture holds
  // Y'CbCr (from the texture's colour space to the device's). The texture is
  // borrowed; the device keeps it alive until the pass that draws it has
  // ended, then calls callback (which may be null) once with it and
  // userData. E_FAIL when the device does not draw on a Direct2D device
  // context; E_INVALIDARG for a null texture, one whose description cannot
  // be read or has a format code above 54, or one with neither Direct2D
  // bitmaps nor an image source behind it;
  // E_NOINTERFACE while the texture is locked or in use by Direct2D, or when
  // Direct2D cannot take it. Nothing is queued on these failures.
  // E_INVALIDARG, with the callback queued, for rectangles or an alpha that
  // are not finite or leave the float range (destRect under the transform).
  // S_OK
  // otherwise, also when nothing can be drawn (an empty rectangle, a plane
  // count the format does not draw, a conversion the platform cannot run);
  // the callback is queued then too.
  virtual ResultCode drawTexture(ITexture* texture, const Geometry::VRect<double>& sourceRect,
                                 const Geometry::VRect<double>& destRect, double alpha,
                                 TextureReleaseCallback callback, void* userData) = 0;
  // Slot 4: S_OK and a filled description (the width and height rounded down
  // to the format's chroma alignment, the storage format code) when this
  // device can create such a texture. E_INVALIDARG for a null out, a format
  // code that is not accepted, a format the GPU cannot sample and render to,
  // or a device without a Direct3D device behind its target. usage (0 GPU,
  // 1 CPU-readable, 2 CPU-writable) does not change the answer.
  virtual ResultCode checkTextureFormat(uint32 width, uint32 height, uint32 textureFormat, uint32 usage,
                                        TextureDescription* out) = 0;
  // Slot 5: a new texture (one reference for the caller, in *out) on this
  // device's GPU of the description's width, height and format, always
  // CPU-writable. E_INVALIDARG, with *out null, for a null description or
  // out, a device without a Direct3D device behind its target, a format that
  // is no storage format, a width or height that is not a multiple of the
  // format's chroma alignment, or a size the GPU refuses.
  virtual ResultCode createTexture(const TextureDescription* description, ITexture** out) = 0;

  MALVOR_DECLARE_IID("{E10BD6A9-B2E7-49E6-9B58-CE4F6474872C}");
};

// A draw device that renders into GPU textures and lends its Direct3D
// context between passes. It is idle, drawing (beginDraw to endDraw) or
// locked (lock to unlock). Destroying it while drawing ends the pass;
// destroying it while locked leaves the Direct3D lock.
class ID2DTextureDrawDevice : public FUnknown {
 public:
  // Slot 3: the device to draw with (borrowed, valid as long as this
  // device); null while locked.
  virtual IDrawDevice* getDrawDevice() = 0;
  // Slot 4: starts drawing into the texture, or into the device's own texture
  // (of the device's size and format, made on first use) when target is
  // null. The target is held until endDraw. S_FALSE unless idle;
  // E_OUTOFMEMORY when the own texture cannot be made; E_INVALIDARG for a
  // target that is not a one-plane GPU texture (usage 0) of this back end,
  // or that is in use.
  virtual ResultCode beginDraw(IDrawDeviceTextureV2::ITexture* target) = 0;
  // Slot 5: ends drawing and, with a copy target (borrowed) other than the
  // target, copies the rectangle of the copy target's size from (0, 0) of
  // the target into it; a CPU-readable texture (usage 1) can be a copy
  // target and then be locked for reading. S_FALSE unless drawing;
  // kRecreateTarget when the GPU target was lost (nothing is copied; make a
  // new device); E_INVALIDARG for a copy target that is not a one-plane
  // texture of this back end or is locked or in use; the copy's failure.
  // The target is let go in every case.
  virtual ResultCode endDraw(IDrawDeviceTextureV2::ITexture* copyTarget) = 0;
  // Slot 6: a new texture (one reference for the caller) of the device's own
  // format and the size; usage 1 makes it CPU-readable, 2 CPU-writable, any
  // other value a GPU texture to draw into. Null for a null size, a size the
  // GPU refuses, or a negative width or height.
  virtual IDrawDeviceTextureV2::ITexture* createTexture(const Geometry::VSize<int32>* size, uint8 usage) = 0;
  // Slot 7: enters the Direct3D multithread lock and hands out the immediate
  // Direct3D context (borrowed) for the caller's own GPU work, until unlock.
  // E_NOINTERFACE unless idle; E_INVALIDARG for a null out.
  virtual ResultCode lock(ID3D11DeviceContext** out) = 0;
  // Slot 8: leaves the lock that lock entered; S_FALSE when not locked.
  virtual ResultCode unlock() = 0;

  MALVOR_DECLARE_IID("{85F6E8D0-653E-4AE4-B11C-1D56F7CE7BA1}");
};

}  // namespace Graphics
}  // namespace Malvor
