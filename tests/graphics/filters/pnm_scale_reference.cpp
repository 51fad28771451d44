/*
 * Works out an area-averaged bitmap in plain integers, one source row and pixel at a time. Each
 * source row hands out a fixed number of units and each destination row collects a full scale of
 * them; the resulting row is then shared out across its pixels in the same way. finishRef turns
 * the sums of either pass back into bytes, so resizing both ways rounds twice. Destination pixels
 * that are never reached stay empty.
 */
#include "pnm_scale_reference.h"

#include <algorithm>

namespace Malvor {
namespace TestSupport {

namespace {

// Alpha has to be divided down before the last loop multiplies the colours by it. Sums reach about
// 255.5 * 4096, so their product with 255 is near 267 million and fits 32 bits.
RefPixel finishRef(RefPixel c, int32 scale) {
  if (c[3] != 0)
    for (int k = 0; k < 3; ++k) c[k] = (c[k] * 255 / c[3]) * scale;
  for (int k = 0; k < 4; ++k) c[k] = std::min(c[k] / scale, 255);
  for (int k = 0; k < 3; ++k) c[k] = c[k] * c[3] / 255;
  return c;
}

}  // namespace

RefResult referencePnmScale(const RefImage& src, int32 dw, int32 dh) {
  const int32 sh = int32(src.size()), sw = int32(src[0].size());
  int32 scale = 4096;
  if (sw <= 4096) {
    int32 d = 4096;
    while (d * sw > 4096) d /= 2;
    scale = d * sw;
  }
  // Starting every sum at half a unit makes the later division round to nearest.
  const int32 half = scale / 2;
  // yscale must be at least 1, or the row loop below would never use up rowFill.
  const int32 xscale = int32(double(dw) / sw * scale), yscale = int32(double(dh) / sh * scale);
  std::vector<RefPixel> acc(size_t(sw), RefPixel{half, half, half, half});
  int32 rowsRead = 0, rowLeft = yscale;
  bool needRow = true;
  const std::vector<RefPixel>* cur = nullptr;
  RefResult out(size_t(dh), std::vector<std::optional<RefPixel>>(size_t(dw), std::nullopt));
  for (int32 r = 0; r < dh; ++r) {
    std::vector<RefPixel> inter;
    if (dh == sh) {
      inter = src[size_t(rowsRead++)];
    } else {
      int32 rowFill = scale;
      while (rowLeft < rowFill) {
        // After the last row cur stays on it, so it supplies the units lost to truncation.
        if (needRow && rowsRead < sh) cur = &src[size_t(rowsRead++)];
        for (int32 i = 0; i < sw; ++i)
          for (int k = 0; k < 4; ++k) acc[size_t(i)][size_t(k)] += (*cur)[size_t(i)][size_t(k)] * rowLeft;
        rowFill -= rowLeft;
        rowLeft = yscale;
        needRow = true;
      }
      if (needRow && rowsRead < sh) {
        cur = &src[size_t(rowsRead++)];
        needRow = false;
      }
      for (int32 i = 0; i < sw; ++i) {
        RefPixel c;
        for (int k = 0; k < 4; ++k) c[size_t(k)] = acc[size_t(i)][size_t(k)] + (*cur)[size_t(i)][size_t(k)] * rowFill;
        inter.push_back(finishRef(c, scale));
        acc[size_t(i)] = RefPixel{half, half, half, half};
      }
      rowLeft -= rowFill;
      if (rowLeft == 0) {
        rowLeft = yscale;
        needRow = true;
      }
    }
    if (dw == sw) {
      for (int32 i = 0; i < sw; ++i) out[size_t(r)][size_t(i)] = inter[size_t(i)];
      continue;
    }
    int32 colFill = scale, at = 0;
    RefPixel a{half, half, half, half};
    // Moving on waits until units arrive for the next pixel, so at stays inside the row when the
    // last pixel fills exactly.
    bool needCol = false;
    for (int32 i = 0; i < sw; ++i) {
      const RefPixel& px = inter[size_t(i)];
      int32 colLeft = xscale;
      while (colLeft >= colFill) {
        if (needCol) {
          ++at;
          a = RefPixel{half, half, half, half};
        }
        for (int k = 0; k < 4; ++k) a[size_t(k)] += px[size_t(k)] * colFill;
        out[size_t(r)][size_t(at)] = finishRef(a, scale);
        colLeft -= colFill;
        colFill = scale;
        needCol = true;
      }
      if (colLeft > 0) {
        if (needCol) {
          ++at;
          a = RefPixel{half, half, half, half};
          needCol = false;
        }
        for (int k = 0; k < 4; ++k) a[size_t(k)] += px[size_t(k)] * colLeft;
        colFill -= colLeft;
      }
    }
    if (colFill > 0)
      for (int k = 0; k < 4; ++k) a[size_t(k)] += inter.back()[size_t(k)] * colFill;
    // With needCol set, the pixel at this position was already written.
    if (!needCol) out[size_t(r)][size_t(at)] = finishRef(a, scale);
  }
  return out;
}

}  // namespace TestSupport
}  // namespace Malvor
