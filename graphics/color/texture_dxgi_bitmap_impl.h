// A GPU texture of one or two Direct3D 11 textures (one per plane) that
// clients fill or read through mapped planes and that Direct2D draws through
// bitmaps over the planes or an image source.
#pragma once

#include "foundation/funknown.h"
#include "graphics/color/texture_formats.h"
#include "graphics/d2d/d2d_native_interfaces.h"
#include "graphics/interfaces/colorspace.h"
#include "graphics/interfaces/texture.h"

#include <d2d1_1.h>
#include <d3d11.h>
#include <wrl/client.h>

namespace Malvor {
namespace Graphics {

// Usage of a texture's storage.
enum TextureUsage : uint32 {
  kTextureGpu = 0,       // drawn into by Direct2D, no CPU access
  kTextureCpuRead = 1,   // a staging texture the CPU reads
  kTextureCpuWrite = 2,  // a dynamic texture the CPU writes and Direct2D draws
};

// The reserved slots of the texture and Direct3D image interfaces share a
// name and a signature but give different answers, so each interface gets
// its own in a part of its own.
class TextureReservedSlots : public IDrawDeviceTextureV2::ITexture2 {
 public:
  ResultCode reservedSlot3() final { return E_NOTIMPL; }
  ResultCode reservedSlot4() final { return E_NOTIMPL; }
};
class ImageReservedSlots : public ID3D11Image {
 public:
  int32 reservedSlot3() final { return 1; }
  int32 reservedSlot5() final { return 1; }
};

// Used by one thread at a time; mapping and unmapping hold the Direct3D
// multithread lock of the device's immediate context.
class TextureDXGIBitmapImpl
    : public FUnknownImpl::ImplementsImpl<
          QueryInterfaceEnd<RefCounted>,
          Directly<TextureReservedSlots, IColorspace, ID2DDXGIImageSource, ID2DDXGIBitmap, ImageReservedSlots>,
          Indirectly<IDrawDeviceTextureV2::ITexture>> {
 public:
  // A new texture (one reference, in *out) of the storage format on device.
  // E_INVALIDARG (and *out null) for a null device or out, a code that is no
  // storage format, a width or height that is not a multiple of the format's
  // chroma alignment (an odd width of a 4:2:0 texture), or a texture the
  // device refuses. A negative width or height makes the size 0 x 0.
  static ResultCode create(ID3D11Device* device, const int32 size[2], uint32 storageFormat, uint32 usage,
                           IDrawDeviceTextureV2::ITexture** out);
  // The description of a texture of the public format code, its width and
  // height rounded down to the format's chroma alignment. E_INVALIDARG for a
  // code that is not accepted, a plane format the device cannot sample and
  // render to, or a null device or out. usage is not consulted.
  static ResultCode checkFormatSupport(ID3D11Device* device, uint32 width, uint32 height, uint32 publicFormat,
                                       uint32 usage, TextureDescription* out);
  // S_OK when the context's Direct2D supports plane 0 of the storage format;
  // S_FALSE when not or for a code that is no storage format; E_INVALIDARG
  // for a null context.
  static ResultCode isFormatSupported(ID2D1DeviceContext* context, uint32 storageFormat);

  // ITexture
  ResultCode getDescription(TextureDescription* out) override;
  uint16 getPlaneCount() override { return format.planeCount; }
  ResultCode lock(PlaneData* planes, int32 count, bool write) override;
  ResultCode unlock() override;

  // ITexture2
  ResultCode writePlanes(const PlaneData* planes, int32 count, const int32 rect[4]) override;
  ResultCode readPlanes(PlaneData* planes, int32 count, const int32 rect[4]) override;
  ResultCode setPixelLayout(const uint8 layout[4]) override;
  ResultCode getPixelLayout(uint32* out) override;

  // IColorspace
  ResultCode getColorspace(ColorSpaceDescriptor* out) override;
  ResultCode setColorspace(const ColorSpaceDescriptor* descriptor) override;

  // ID2DDXGIImageSource
  ID2D1ImageSource* getImageSource(ID2D1DeviceContext2* context) override;

  // ID2DDXGIBitmap
  uint32 getUsage() override { return usage; }
  uint32 acquireD2DBitmaps(ID2D1DeviceContext* context, bool write, ID2D1Bitmap1** out, uint32 capacity) override;
  ResultCode releaseD2DBitmaps() override;

  // ID3D11Image
  ID3D11Texture2D* getTexture(uint32 plane) override;
  ResultCode getResourceView(uint32 plane, bool unorderedAccess, void** out) override;

  // The default colour space of video rows (BT.709, limited range) and of
  // the others (BT.709 primaries, sRGB transfer, full range).
  static constexpr ColorSpaceDescriptor kVideoColorspace = 0x01010101;
  static constexpr ColorSpaceDescriptor kRgbColorspace = 0x00010D01;

 private:
  template <class T>
  using ComPtr = Microsoft::WRL::ComPtr<T>;

  TextureDXGIBitmapImpl(const TextureFormat& format, uint32 width, uint32 height, uint32 usage);
  ~TextureDXGIBitmapImpl() override;

  // Makes the plane textures; false when the device refuses one.
  bool createTexture(ID3D11Device* device);
  // The immediate context of the textures' device and its multithread lock.
  bool multithreadLock(ComPtr<ID3D11DeviceContext>& context, ComPtr<ID3D10Multithread>& lock);
  // Validates a rectangle and plane records for writePlanes / readPlanes and
  // gives the rectangle rounded to the chroma alignment.
  ResultCode validateCopy(const PlaneData* planes, int32 count, const int32 rect[4], bool write, uint32 out[4]);

  ComPtr<ID3D11Texture2D> textures[2];
  ComPtr<ID3D11UnorderedAccessView> unorderedViews[2];
  ComPtr<ID3D11ShaderResourceView> resourceViews[2];
  ComPtr<ID2D1ImageSource> imageSource;
  ComPtr<ID2D1Bitmap1> d2dBitmaps[2];
  ColorSpaceDescriptor colorspace;
  bool imageSourceDirty = false;
  bool bitmapsDirty = false;
  bool busy = false;
  bool busyForWrite = false;
  // Kept so that unlock unmaps what lock mapped, even if the client's records
  // were changed in between.
  bool mapped = false;
  TextureFormat format;
  TextureDescription description;
  uint32 usage;
};

}  // namespace Graphics
}  // namespace Malvor
