// The storage formats a GPU texture can have, the public format codes that
// map onto them, and how a row lays out its mapped planes.
#pragma once

#include "graphics/interfaces/texture.h"

#include <d3d11.h>

namespace Malvor {
namespace Graphics {

struct TextureFormat;

// Fills one plane record per plane from the mapped subresources; false when
// a plane's rows do not fit its mapped row pitch.
using PlaneLayoutFunction = bool (*)(const TextureFormat& format, const D3D11_MAPPED_SUBRESOURCE* mapped,
                                     uint32 width, uint32 height, PlaneData* out);

// One storage format: its plane formats, its chroma subsampling (as shifts of
// the chroma plane's size) and whether it holds video.
struct TextureFormat {
  enum Chroma : uint8 { kNoChroma, kChroma420, kChroma422, kChroma444 };

  uint32 code;
  DXGI_FORMAT planeFormats[2];
  Chroma chroma;
  uint8 shiftX;
  uint8 shiftY;
  uint8 planeCount;
  uint8 bytesPerPixel[2];
  bool video;
  PlaneLayoutFunction describePlanes;

  // Shifts of plane `plane` against the luma plane (none for plane 0).
  uint8 planeShiftX(uint32 plane) const { return plane == 0 ? 0 : shiftX; }
  uint8 planeShiftY(uint32 plane) const { return plane == 0 ? 0 : shiftY; }
  // The multiples that widths, heights and rectangles keep.
  uint32 alignX() const { return 1u << shiftX; }
  uint32 alignY() const { return 1u << shiftY; }
};

// The row of a storage format code, or null for a code that is none.
const TextureFormat* findTextureFormat(uint32 storageCode);
// The storage format a public format code maps onto, or null for a code
// that is not accepted.
const TextureFormat* storageFormatForPublicCode(uint32 publicCode);

// The layout functions of one-plane and two-plane rows.
bool describeSinglePlane(const TextureFormat& format, const D3D11_MAPPED_SUBRESOURCE* mapped, uint32 width,
                         uint32 height, PlaneData* out);
bool describeTwoPlanes(const TextureFormat& format, const D3D11_MAPPED_SUBRESOURCE* mapped, uint32 width,
                       uint32 height, PlaneData* out);

// The row pitch a description announces: bytes per pixel of plane 0 times the
// width, rounded up to a multiple of 64; 0 when that does not fit 32 bits.
uint32 announcedRowPitch(const TextureFormat& format, uint32 width);

}  // namespace Graphics
}  // namespace Malvor
