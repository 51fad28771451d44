/*
 * Describes how GPU textures are stored and how their mapped memory is laid out, driven by one
 * constant table. A public format code is first folded onto a storage code, which then picks a row
 * of the table. Each row carries its own layout function, so a caller holding a row can fill the
 * plane records of a mapped texture without switching on the format.
 */
#include "graphics/color/texture_formats.h"

#include <iterator>

namespace Malvor {
namespace Graphics {

namespace {

constexpr TextureFormat kFormats[] = {
    {3, {DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_FORMAT_UNKNOWN}, TextureFormat::kNoChroma, 0, 0, 1, {4, 0}, false,
     describeSinglePlane},
    {15, {DXGI_FORMAT_R16G16B16A16_UNORM, DXGI_FORMAT_UNKNOWN}, TextureFormat::kNoChroma, 0, 0, 1, {8, 0}, false,
     describeSinglePlane},
    {16, {DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_UNKNOWN}, TextureFormat::kNoChroma, 0, 0, 1, {8, 0}, false,
     describeSinglePlane},
    {6, {DXGI_FORMAT_R8_UNORM, DXGI_FORMAT_R8G8_UNORM}, TextureFormat::kChroma420, 1, 1, 2, {1, 2}, true,
     describeTwoPlanes},
    {10, {DXGI_FORMAT_R8_UNORM, DXGI_FORMAT_R8G8_UNORM}, TextureFormat::kChroma422, 1, 0, 2, {1, 2}, true,
     describeTwoPlanes},
    {11, {DXGI_FORMAT_R8_UNORM, DXGI_FORMAT_R8G8_UNORM}, TextureFormat::kChroma444, 0, 0, 2, {1, 2}, true,
     describeTwoPlanes},
    {14, {DXGI_FORMAT_R10G10B10A2_UNORM, DXGI_FORMAT_UNKNOWN}, TextureFormat::kNoChroma, 0, 0, 1, {4, 0}, true,
     describeSinglePlane},
    {17, {DXGI_FORMAT_R16G16B16A16_UNORM, DXGI_FORMAT_UNKNOWN}, TextureFormat::kNoChroma, 0, 0, 1, {8, 0}, true,
     describeSinglePlane},
};

// Answers 0 for a code that is not accepted, which is unambiguous because no table row has code 0;
// public code 0 itself maps to 3. Public 17 lands on storage 14, so row 17 is found only when
// findTextureFormat is given 17 directly.
uint32 storageCodeForPublicCode(uint32 code) {
  switch (code) {
    case 0: case 1: case 2: case 3:
      return 3;
    case 4: case 5: case 8: case 10: case 36:
      return 10;
    case 6: case 7:
      return 6;
    case 9: case 11:
      return 11;
    case 14: case 17: case 18: case 19: case 20: case 34: case 35:
      return 14;
    case 15:
      return 15;
    case 16:
      return 16;
    default:
      return code >= 37 && code <= 54 ? 14 : 0;
  }
}

bool describePlane(const TextureFormat& format, uint32 plane, const D3D11_MAPPED_SUBRESOURCE& mapped, uint32 width,
                   uint32 height, PlaneData& out) {
  out.plane = plane;
  out.bytesPerPixel = format.bytesPerPixel[plane];
  out.rowPitch = mapped.RowPitch;
  out.data = static_cast<uint8*>(mapped.pData);
  out.width = width >> format.planeShiftX(plane);
  out.height = height >> format.planeShiftY(plane);
  // Multiplied in 64 bits so that a huge width cannot wrap; the record is filled in even when this
  // is false. A 4:2:0 texture of 1920 by 1080 has a 960 by 540 chroma plane at 2 bytes per pixel,
  // so that plane needs a pitch of at least 1920.
  return uint64(out.bytesPerPixel) * out.width <= out.rowPitch;
}

}  // namespace

const TextureFormat* findTextureFormat(uint32 storageCode) {
  for (const TextureFormat& format : kFormats)
    if (format.code == storageCode) return &format;
  return nullptr;
}

const TextureFormat* storageFormatForPublicCode(uint32 publicCode) {
  uint32 storage = storageCodeForPublicCode(publicCode);
  return storage ? findTextureFormat(storage) : nullptr;
}

bool describeSinglePlane(const TextureFormat& format, const D3D11_MAPPED_SUBRESOURCE* mapped, uint32 width,
                         uint32 height, PlaneData* out) {
  return describePlane(format, 0, mapped[0], width, height, out[0]);
}

bool describeTwoPlanes(const TextureFormat& format, const D3D11_MAPPED_SUBRESOURCE* mapped, uint32 width,
                       uint32 height, PlaneData* out) {
  // Both calls run before the results are joined, so out[1] is filled even when the luma rows do
  // not fit.
  bool luma = describePlane(format, 0, mapped[0], width, height, out[0]);
  bool chroma = describePlane(format, 1, mapped[1], width, height, out[1]);
  return luma && chroma;
}

uint32 announcedRowPitch(const TextureFormat& format, uint32 width) {
  // 100 pixels of 4 bytes give (400 + 63) / 64 * 64 = 448. A width of 0x40000000 at 4 bytes needs
  // 2^32, which does not fit, and gives 0.
  uint64 pitch = (uint64(format.bytesPerPixel[0]) * width + 63) / 64 * 64;
  return pitch > 0xFFFFFFFFu ? 0 : uint32(pitch);
}

}  // namespace Graphics
}  // namespace Malvor
